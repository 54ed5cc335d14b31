#include "engine/ui/UIScreen.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"

namespace engine {

std::vector<UIElement*> ShownElements(const Scene& scene) {
  std::vector<Canvas*> canvases;
  for (Canvas* c : scene.FindAll<Canvas>()) {
    if (c->Enabled())
      canvases.push_back(c);
  }
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  std::vector<UIElement*> out;
  for (const Canvas* canvas : canvases) {
    for (UIElement* e : canvas->Owner().GetComponentsInChildren<UIElement>()) {
      // Elements of a canvas nested below belong to that canvas's turn.
      if (e->Enabled() && e->GetCanvas() == canvas)
        out.push_back(e);
    }
  }
  return out;
}

Button* ButtonAt(const Scene& scene, Vec2 point) {
  const std::vector<UIElement*> shown = ShownElements(scene);
  for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
    auto* button = dynamic_cast<Button*>(*it);
    if (button && button->interactable && button->ScreenRect().Contains(point))
      return button;
  }
  return nullptr;
}

}  // namespace engine
