/*
 * Turns the component's lifecycle calls into callback lists that can be filled from outside.
 * Creation, first frame and enabling each start their own wait through CallDelayed, while
 * disabling invokes its list directly.
 */
#include "game/util/EventsBaseCaller.h"

#include "engine/content/TypeBuilder.h"
#include "game/util/FrameCountedWait.h"

void EventsBaseCaller::Describe(engine::TypeBuilder<EventsBaseCaller>& t) {
  t.Field("onAwake_delay", &EventsBaseCaller::onAwake_delay).Seconds();
  t.Field("onStart_delay", &EventsBaseCaller::onStart_delay).Seconds();
  t.Field("onEnable_delay", &EventsBaseCaller::onEnable_delay).Seconds();
  t.Field("OnAwake_event", &EventsBaseCaller::OnAwake_event);
  t.Field("OnStart_event", &EventsBaseCaller::OnStart_event);
  t.Field("OnEnable_event", &EventsBaseCaller::OnEnable_event);
  t.Field("OnDisable_event", &EventsBaseCaller::OnDisable_event);
}

void EventsBaseCaller::Awake() {
  // With the default delay of 0 the list runs inside Awake itself, before StartRoutine returns.
  StartRoutine(CallDelayed([this] { OnAwake_event.Invoke(); }, onAwake_delay));
}

void EventsBaseCaller::Start() {
  StartRoutine(CallDelayed([this] { OnStart_event.Invoke(); }, onStart_delay));
}

void EventsBaseCaller::OnEnable() {
  StartRoutine(CallDelayed([this] { OnEnable_event.Invoke(); }, onEnable_delay));
}

void EventsBaseCaller::OnDisable() {
  OnDisable_event.Invoke();
}

engine::Routine EventsBaseCaller::CallDelayed(std::function<void()> action, float delay) {
  // The delay is passed by value, so changing the field later does not affect a wait already
  // started.
  return FrameCountedWait(this, delay, std::move(action));
}
