#pragma once

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"
#include "engine/ui/ReferenceScreen.h"

namespace engine {
class Scene;
}

namespace arena {

/// The shown UI of a scene as a window `windowPoints` large shows it with its screens clear of
/// `insets` (points), from the same elements and rectangles the UI painter draws: `texts`
/// [{`object`, `text`, `rect`}] and `buttons` [{`object`, `interactable`, `rect`}] in drawing
/// order, each `rect` [x, y, width, height] in window points from the window's top-left corner
/// through the reference screen as it fits there.
nlohmann::json ScreenReport(const engine::Scene& scene, engine::Vec2 windowPoints,
                            const engine::ScreenInsets& insets = {});

}  // namespace arena
