/*
 * Runs the countdown as a routine that writes a number, waits timeStep, and after the final text
 * hides the object or resets itself. Awake makes sure there is a text, which OnEnable then looks
 * up before it may start the routine. The routine counts on timeLeft_ itself, so whatever resets
 * that member also changes a countdown under way.
 */
#include "game/hud/TimerUI.h"

#include <cmath>

#include "engine/content/TypeBuilder.h"
#include "engine/core/SceneObject.h"

void TimerUI::Awake() {
  // The countdown needs a text beside it; content normally authors one.
  if (!Owner().GetComponent<engine::Text>())
    Owner().AddComponent<engine::Text>();
}

void TimerUI::OnEnable() {
  _txt = Owner().GetComponent<engine::Text>();
  isStarted_ = false;
  timeLeft_ = time;
  if (autoStart)
    StartTimer();
}

void TimerUI::OnDisable() {
  isStarted_ = false;
  timeLeft_ = time;
}

void TimerUI::StartTimer() {
  if (isStarted_)
    return;
  isStarted_ = true;
  StartRoutine(Countdown());
}

void TimerUI::StopTimer() {
  isStarted_ = false;
  timeLeft_ = time;
}

void TimerUI::Show(const std::string& text) {
  if (_txt)
    _txt->text = text;
}

engine::Routine TimerUI::Countdown() {
  while (timeLeft_ > 0) {
    // The count is in steps, not seconds: time 3 with timeStep 0.5 shows 3, 2, 1 over 1.5 seconds,
    // while time 2.5 shows 2, 1, 0.
    Show(std::to_string(static_cast<int>(std::trunc(timeLeft_))));
    timeLeft_ -= 1;
    co_await engine::WaitSeconds{timeStep};
  }
  Show(finalText);
  co_await engine::WaitSeconds{finalTime};
  if (disableOnEnd) {
    Owner().SetActive(false);
  } else {
    isStarted_ = false;
    timeLeft_ = time;
  }
}

void TimerUI::Describe(engine::TypeBuilder<TimerUI>& t) {
  t.Field("timeStep", &TimerUI::timeStep);
  t.Field("time", &TimerUI::time);
  t.Field("finalTime", &TimerUI::finalTime);
  t.Field("finalText", &TimerUI::finalText);
  t.Field("autoStart", &TimerUI::autoStart);
  t.Field("disableOnEnd", &TimerUI::disableOnEnd);
  t.Method("StartTimer", &TimerUI::StartTimer);
  t.Method("StopTimer", &TimerUI::StopTimer);
}
