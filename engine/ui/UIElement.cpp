/*
 * Places UI elements by walking up the object hierarchy: ScreenRect adds up the corners of the
 * parent elements, and IsShown depends on the nearest canvas.
 */
#include "engine/ui/UIElement.h"

#include "engine/content/TypeBuilder.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"

namespace engine {

UIElement* UIElement::ParentElement() const {
  for (const SceneObject* o = &Owner(); o; o = o->Parent()) {
    // The element's own object is skipped as a parent but still checked for a Canvas, which ends
    // the walk.
    if (o != &Owner()) {
      if (UIElement* e = o->GetComponent<UIElement>())
        return e;
    }
    if (o->GetComponent<Canvas>())
      return nullptr;
  }
  return nullptr;
}

Canvas* UIElement::GetCanvas() const {
  return Owner().GetComponentInParent<Canvas>();
}

Rect UIElement::ScreenRect() const {
  const UIElement* parent = ParentElement();
  const Vec2 origin = parent ? parent->ScreenRect().min : Vec2(0);
  // Position (100, 100), size (100, 50) and a centred pivot put the corner at (50, 75) from the
  // origin.
  return Rect{origin + position - pivot * size, size};
}

bool UIElement::IsShown() const {
  const Canvas* canvas = GetCanvas();
  return IsActiveAndEnabled() && canvas && canvas->IsActiveAndEnabled();
}

void UIElement::Describe(TypeBuilder<UIElement>& t) {
  t.Field("position", &UIElement::position);
  t.Field("size", &UIElement::size);
  t.Field("pivot", &UIElement::pivot);
}

}  // namespace engine
