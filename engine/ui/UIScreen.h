#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Scene;
class UIElement;
class Button;

/// Every shown UI element in drawing order: canvases by increasing sortOrder (ties in scene
/// order), the elements of each canvas in hierarchy order, components of one object in order.
/// Later elements are drawn over earlier ones.
std::vector<UIElement*> ShownElements(const Scene& scene);

/// The topmost shown, interactable button whose screen rectangle contains `point` (reference
/// pixels), or none.
Button* ButtonAt(const Scene& scene, Vec2 point);

}  // namespace engine
