#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

template <class T>
class TypeBuilder;

/// Base of the elements of a Canvas: placed in reference pixels of a 1080×1920 portrait
/// screen (x right, y up, origin bottom-left), scaled to the window.
class UIElement : public Component {
 public:
  /// Where the element's pivot sits, in reference pixels.
  Vec2 position{0};
  /// Width and height in reference pixels.
  Vec2 size{100, 100};
  /// Which point of the element `position` names: (0, 0) bottom-left, (0.5, 0.5) centre.
  Vec2 pivot{0.5f, 0.5f};

  static void Describe(TypeBuilder<UIElement>& t);
};

}  // namespace engine
