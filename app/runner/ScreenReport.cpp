/*
 * Describes the texts and buttons a scene shows as JSON, with rectangles in window points. One fit
 * of the reference screen is computed for the window and its insets, and each element's rectangle
 * goes through it. The order of ShownElements is kept within each list, and elements of other
 * kinds are left out.
 */
#include "app/runner/ScreenReport.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/ReferenceScreen.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIScreen.h"

namespace arena {

nlohmann::json ScreenReport(const engine::Scene& scene, engine::Vec2 windowPoints,
                            const engine::ScreenInsets& insets) {
  const engine::ScreenFit fit = engine::FitReferenceScreen(windowPoints, insets);
  auto windowRect = [&](const engine::Rect& rect) {
    // The reference screen counts y up from the bottom, the window down from the top.
    const engine::Vec2 topLeft = fit.ToWindow(engine::Vec2(rect.min.x, rect.Max().y));
    // A size is a length, so it takes the scale but no offset: at scale 0.5, 200 by 100 becomes
    // 100 by 50. A top edge 700 points up in a window 800 high is then reported at y 100.
    const engine::Vec2 size = rect.size * fit.scale;
    return nlohmann::json::array({topLeft.x, windowPoints.y - topLeft.y, size.x, size.y});
  };
  // Both start as explicit arrays so that a scene without texts or buttons reports [] and not
  // null.
  nlohmann::json texts = nlohmann::json::array();
  nlohmann::json buttons = nlohmann::json::array();
  for (const engine::UIElement* element : engine::ShownElements(scene)) {
    if (const auto* text = dynamic_cast<const engine::Text*>(element)) {
      texts.push_back({{"object", text->Owner().name},
                       {"text", text->text},
                       {"rect", windowRect(text->ScreenRect())}});
    } else if (const auto* button = dynamic_cast<const engine::Button*>(element)) {
      buttons.push_back({{"object", button->Owner().name},
                         {"interactable", button->interactable},
                         {"rect", windowRect(button->ScreenRect())}});
    }
  }
  return {{"texts", std::move(texts)}, {"buttons", std::move(buttons)}};
}

}  // namespace arena
