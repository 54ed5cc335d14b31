#pragma once

#include "engine/core/Component.h"

namespace engine {

template <class T>
class TypeBuilder;

/// The root of a user interface drawn over the scene: the UI elements below it are drawn while
/// it is enabled and its object active, in hierarchy order (later ones on top).
class Canvas : public Component {
 public:
  /// Canvases are drawn in increasing order (ties in scene order); higher ones on top.
  int sortOrder = 0;

  static void Describe(TypeBuilder<Canvas>& t);
};

}  // namespace engine
