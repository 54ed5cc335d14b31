#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

template <class T>
class TypeBuilder;
class Canvas;

/// An axis-aligned rectangle in reference pixels.
struct Rect {
  /// Bottom-left corner.
  Vec2 min{0};
  Vec2 size{0};

  Vec2 Max() const { return min + size; }
  Vec2 Center() const { return min + size * 0.5f; }
  /// Whether `p` lies inside: left and bottom edges included, right and top excluded, so
  /// neighbouring rectangles never both contain a point.
  bool Contains(Vec2 p) const {
    return p.x >= min.x && p.y >= min.y && p.x < min.x + size.x && p.y < min.y + size.y;
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

/// Base of the elements of a Canvas: placed in reference pixels of the 1080×1920 portrait
/// screen (kReferenceScreenSize; x right, y up, origin bottom-left), scaled to the window.
///
/// Placement rule: `position` is measured from the bottom-left corner of the parent element's
/// screen rectangle. The parent element is the first UIElement on the nearest ancestor object
/// that carries one, looking no further up than the object of the element's Canvas; an element
/// without one is measured from the screen's bottom-left corner. Elements on the same object do
/// not move each other, and scene-object transforms play no part in UI placement.
class UIElement : public Component {
 public:
  /// Where the element's pivot sits, in reference pixels from the parent's corner.
  Vec2 position{0};
  /// Width and height in reference pixels.
  Vec2 size{100, 100};
  /// Which point of the element `position` names: (0, 0) bottom-left, (0.5, 0.5) centre.
  Vec2 pivot{0.5f, 0.5f};

  /// The element whose rectangle this one is placed in, or none (see the placement rule).
  UIElement* ParentElement() const;
  /// The nearest Canvas on this object or an ancestor, or none.
  Canvas* GetCanvas() const;
  /// The element's rectangle on the reference screen.
  Rect ScreenRect() const;
  /// Whether the element is drawn: enabled on an active object, under an enabled Canvas on an
  /// active object.
  bool IsShown() const;

  static void Describe(TypeBuilder<UIElement>& t);
};

}  // namespace engine
