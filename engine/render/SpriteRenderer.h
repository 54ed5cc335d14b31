#pragma once

#include <memory>

#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace engine {

template <class T>
class TypeBuilder;

/// Draws a flat picture (signals, markers), unlit and blended by alpha. A renderer kind of its own:
/// code that treats meshes and lines alike can tell sprites apart by type. It draws `sprite` times
/// `color`; the inherited material is not used.
class SpriteRenderer : public Renderer {
 public:
  SpriteRenderer() : Renderer(RendererKind::Sprite) {}

  /// The picture (none: a plain rectangle of `color`).
  std::shared_ptr<Texture> sprite;
  /// Tint multiplied with the picture.
  Color color{1, 1, 1, 1};
  /// Width and height in world units, before the object's scale.
  Vec2 size{1, 1};
  /// Faces the camera, upright along the camera's up; otherwise lies in its object's local XY
  /// plane with the picture's up along local +Y, seen from both sides.
  bool billboard = false;

  static void Describe(TypeBuilder<SpriteRenderer>& t);
};

}  // namespace engine
