#pragma once

#include "engine/core/Component.h"

namespace engine {

template <class T>
class TypeBuilder;

/// Base of everything that draws: a renderer draws while it is enabled and its object active.
class Renderer : public Component {
 public:
  /// Whether the renderer casts shadows on others.
  bool castShadows = true;
  /// Whether shadows fall on it.
  bool receiveShadows = true;

  static void Describe(TypeBuilder<Renderer>& t);
};

}  // namespace engine
