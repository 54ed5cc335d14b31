#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/UIScreen.h"

namespace engine {

template <class T>
class TypeBuilder;
class Button;

/// Turns the frame's touches into button clicks; one per scene is enough. A touch that begins
/// on a button and ends on the same button clicks it (at the end); a touch that ends elsewhere,
/// is cancelled or disappears clicks nothing. Touch positions are in reference pixels, as both
/// programs feed them.
class EventSystem : public Component {
 public:
  static void Describe(TypeBuilder<EventSystem>& t);

 protected:
  void Update() override;
  void OnDisable() override;

 private:
  struct Press {
    int fingerId;
    Ref<Button> button;
  };

  void Release(size_t index);

  std::vector<Press> presses_;
  ShownElementsBuffer screen_;  // storage of the button look-ups
};

}  // namespace engine
