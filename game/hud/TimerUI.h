#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"

namespace engine {
template <class T>
class TypeBuilder;
}

/// A countdown on the text of its own object (3, 2, 1, then a final word), hidden at the end.
class TimerUI : public engine::Component {
 public:
  float timeStep = 1;
  float time = 3;
  float finalTime = 1;
  std::string finalText = "GO";
  bool autoStart = true;
  bool disableOnEnd = true;

  bool isStarted() const { return isStarted_; }
  float timeLeft() const { return timeLeft_; }

  /// Starts the countdown unless one was started and not stopped since.
  void StartTimer();
  /// Clears the started flag and resets the count (a running countdown goes on from there).
  void StopTimer();

  static void Describe(engine::TypeBuilder<TimerUI>& t);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Routine Countdown();
  void Show(const std::string& text);

  bool isStarted_ = false;
  float timeLeft_ = 0;
  engine::Ref<engine::Text> _txt;
};
