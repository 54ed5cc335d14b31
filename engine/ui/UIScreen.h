#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Scene;
class UIElement;
class Button;
class Canvas;

/// Storage that ShownElements and ButtonAt reuse from call to call, so a frame's look at the
/// screen allocates nothing once the lists have grown. Only `shown` holds anything after a call.
struct ShownElementsBuffer {
  std::vector<UIElement*> shown;
  std::vector<Canvas*> canvases;
  std::vector<UIElement*> found;
};

/// Every shown UI element in drawing order: canvases by increasing sortOrder (ties in scene
/// order), the elements of each canvas in hierarchy order, components of one object in order.
/// Later elements are drawn over earlier ones.
std::vector<UIElement*> ShownElements(const Scene& scene);
/// ShownElements into `buffer.shown`, which it returns.
const std::vector<UIElement*>& ShownElements(const Scene& scene, ShownElementsBuffer& buffer);

/// The topmost shown, interactable button whose screen rectangle contains `point` (reference
/// pixels), or none.
Button* ButtonAt(const Scene& scene, Vec2 point);
/// ButtonAt with the storage of `buffer`, left empty.
Button* ButtonAt(const Scene& scene, Vec2 point, ShownElementsBuffer& buffer);

}  // namespace engine
