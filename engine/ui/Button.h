#pragma once

#include "engine/core/Callbacks.h"
#include "engine/ui/UIElement.h"

namespace engine {

class EventSystem;

/// A pressable rectangle: a touch that begins and ends inside it (see EventSystem) invokes
/// `onClick`. It draws nothing itself; an Image or Text on the same object gives it its look.
class Button : public UIElement {
 public:
  /// The calls made when the button is clicked, in order.
  Callbacks<> onClick;
  /// A button that is not interactable ignores touches and clicks.
  bool interactable = true;

  /// Clicks the button: invokes `onClick` when it is interactable and shown.
  void Click();
  /// Whether a finger that began on the button is still down (for a pressed look).
  bool IsPressed() const { return pressCount_ > 0; }

  static void Describe(TypeBuilder<Button>& t);

 private:
  friend class EventSystem;
  int pressCount_ = 0;
};

}  // namespace engine
