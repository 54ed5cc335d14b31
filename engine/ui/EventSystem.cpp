/*
 * Matches the frame's touches, by finger id, to the presses kept from earlier frames. Adding a
 * press raises its button's pressCount_ and Release lowers it again, so presses must leave the
 * list only through Release. Clicks are gathered during the touch loop and run after it.
 */
#include "engine/ui/EventSystem.h"

#include "engine/content/TypeBuilder.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/UIScreen.h"

namespace engine {

// Drops the press even when its button is gone; later entries shift down by one, which is why
// Update's clean-up loop walks backwards.
void EventSystem::Release(size_t index) {
  if (Button* b = presses_[index].button.Get())
    --b->pressCount_;
  presses_.erase(presses_.begin() + static_cast<std::ptrdiff_t>(index));
}

void EventSystem::Update() {
  const Scene& scene = GetScene();
  const std::vector<Touch>& touches = scene.input.Touches();
  // Fingers that vanished without an end click nothing.
  for (size_t i = presses_.size(); i-- > 0;) {
    const int finger = presses_[i].fingerId;
    const bool present = std::any_of(touches.begin(), touches.end(),
                                     [finger](const Touch& t) { return t.fingerId == finger; });
    if (!present)
      Release(i);
  }
  std::vector<Ref<Button>> clicked;
  for (const Touch& touch : touches) {
    // An index equal to the list's size means this finger holds no press.
    size_t index = presses_.size();
    for (size_t i = 0; i < presses_.size(); ++i) {
      if (presses_[i].fingerId == touch.fingerId)
        index = i;
    }
    switch (touch.phase) {
      case TouchPhase::Began:
        // A finger that begins again while still held gives up its old press first, so it never
        // counts twice.
        if (index < presses_.size())
          Release(index);
        if (Button* b = ButtonAt(scene, touch.position, screen_)) {
          ++b->pressCount_;
          presses_.push_back({touch.fingerId, b});
        }
        break;
      case TouchPhase::Ended:
        if (index < presses_.size()) {
          // Copied out because Release erases the entry.
          const Ref<Button> pressed = presses_[index].button;
          Release(index);
          if (pressed && ButtonAt(scene, touch.position, screen_) == pressed.Get())
            clicked.push_back(pressed);
        }
        break;
      case TouchPhase::Canceled:
        if (index < presses_.size())
          Release(index);
        break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        break;
    }
  }
  // Clicks run last: their calls may change the UI or this component.
  for (const Ref<Button>& b : clicked) {
    // An earlier click may have destroyed this button, so the reference is tested again.
    if (b)
      b->Click();
  }
}

// Update no longer runs while disabled, so held buttons would otherwise stay pressed.
void EventSystem::OnDisable() {
  while (!presses_.empty())
    Release(presses_.size() - 1);
}

void EventSystem::Describe(TypeBuilder<EventSystem>&) {}

}  // namespace engine
