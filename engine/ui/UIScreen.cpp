/*
 * Builds the list of shown elements in drawing order and finds the button under a point by reading
 * that list backwards. Both look-ups come in two forms: one works in the caller's buffer, the
 * other makes a temporary buffer and forwards to it.
 */
#include "engine/ui/UIScreen.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"

namespace engine {

std::vector<UIElement*> ShownElements(const Scene& scene) {
  ShownElementsBuffer buffer;
  ShownElements(scene, buffer);
  // A member of a local is not moved implicitly, so without std::move the list would be copied.
  return std::move(buffer.shown);
}

const std::vector<UIElement*>& ShownElements(const Scene& scene, ShownElementsBuffer& buffer) {
  std::vector<Canvas*>& canvases = buffer.canvases;
  scene.FindAll(canvases);
  std::erase_if(canvases, [](const Canvas* c) { return !c->Enabled(); });
  // Stable by sort order; a screen has few canvases, so an insertion sort needs no scratch.
  for (size_t i = 1; i < canvases.size(); ++i) {
    // The strict comparison leaves equal sort orders in place: 2, 0, 0 becomes 0, 0, 2 with both
    // zeros in their first order.
    for (size_t j = i; j > 0 && canvases[j]->sortOrder < canvases[j - 1]->sortOrder; --j)
      std::swap(canvases[j], canvases[j - 1]);
  }
  std::vector<UIElement*>& out = buffer.shown;
  out.clear();
  for (const Canvas* canvas : canvases) {
    buffer.found.clear();
    canvas->Owner().CollectInChildren(buffer.found, false);
    for (UIElement* e : buffer.found) {
      // Elements of a canvas nested below belong to that canvas's turn.
      if (e->Enabled() && e->GetCanvas() == canvas)
        out.push_back(e);
    }
  }
  canvases.clear();
  buffer.found.clear();
  return out;
}

Button* ButtonAt(const Scene& scene, Vec2 point) {
  ShownElementsBuffer buffer;
  return ButtonAt(scene, point, buffer);
}

Button* ButtonAt(const Scene& scene, Vec2 point, ShownElementsBuffer& buffer) {
  const std::vector<UIElement*>& shown = ShownElements(scene, buffer);
  Button* found = nullptr;
  // Walking from the last drawn element makes the first hit the topmost. Elements that are not
  // buttons are passed over, so an image on top does not block a button.
  for (auto it = shown.rbegin(); it != shown.rend() && !found; ++it) {
    auto* button = ComponentCast<Button>(*it);
    if (button && button->interactable && button->ScreenRect().Contains(point))
      found = button;
  }
  buffer.shown.clear();
  return found;
}

}  // namespace engine
