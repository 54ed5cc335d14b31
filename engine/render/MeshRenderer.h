#pragma once

#include "engine/render/PrimitiveMesh.h"
#include "engine/render/Renderer.h"

namespace engine {

template <class T>
class TypeBuilder;

/// Draws a primitive shape (BuildPrimitiveMesh) with its object's world transform and its
/// material; without a material it draws plain white, lit.
class MeshRenderer : public Renderer {
 public:
  MeshRenderer() : Renderer(RendererKind::Mesh) {}

  /// The shape drawn.
  PrimitiveMesh mesh = PrimitiveMesh::Box;

  static void Describe(TypeBuilder<MeshRenderer>& t);
};

}  // namespace engine
