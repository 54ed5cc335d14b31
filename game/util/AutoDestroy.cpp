/*
 * Waits out the delay after each enabling, then hides or destroys the object.
 */
#include "game/util/AutoDestroy.h"

#include "engine/content/TypeBuilder.h"
#include "engine/core/Scene.h"
#include "game/util/FrameCountedWait.h"

void AutoDestroy::Describe(engine::TypeBuilder<AutoDestroy>& t) {
  t.Field("delay", &AutoDestroy::delay).Seconds();
  t.Field("disable", &AutoDestroy::disable);
}

void AutoDestroy::OnEnable() {
  StartRoutine(FrameCountedWait(this, delay, [this] {
    // Read when the wait ends, so a mode changed meanwhile still takes effect.
    if (disable) {
      Owner().SetActive(false);
    } else {
      GetScene().Destroy(Owner());
    }
  }));
}
