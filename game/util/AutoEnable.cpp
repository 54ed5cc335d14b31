/*
 * Waits out the delay after each enabling, then activates the referenced object.
 */
#include "game/util/AutoEnable.h"

#include "engine/content/TypeBuilder.h"
#include "game/util/FrameCountedWait.h"

void AutoEnable::Describe(engine::TypeBuilder<AutoEnable>& t) {
  t.Field("obj", &AutoEnable::obj);
  t.Field("delay", &AutoEnable::delay).Seconds();
}

void AutoEnable::OnEnable() {
  StartRoutine(EnableDelayed());
}

engine::Routine AutoEnable::EnableDelayed() {
  return FrameCountedWait(this, delay, [this] {
    // Tested only now, because the target may have been destroyed during the wait.
    if (obj)
      obj->SetActive(true);
  });
}
