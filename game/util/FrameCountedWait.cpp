#include "game/util/FrameCountedWait.h"

#include "engine/core/Scene.h"

engine::Routine FrameCountedWait(engine::Ref<engine::Component> component, float delay,
                                 std::function<void()> action) {
  float remaining = delay;
  while (remaining > 0) {
    remaining -= component->GetScene().time.deltaTime;
    co_await engine::NextFrame{};
    // The routine lives with the object; a component removed on its own must not be called.
    if (!component)
      co_return;
  }
  action();
}
