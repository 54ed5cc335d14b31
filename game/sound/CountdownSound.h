#pragma once

#include <string>

#include "engine/core/Component.h"

namespace engine {
template <class T>
class TypeBuilder;
}

/// Sounds the countdown beside it: a cue for each number it shows, another for its final word.
/// It listens to the countdown's text, so the countdown itself knows nothing of sound.
class CountdownSound : public engine::Component {
 public:
  /// Cue of each number.
  std::string numberCue = "count";
  /// Cue of the final word ("GO").
  std::string finalCue = "go";

  static void Describe(engine::TypeBuilder<CountdownSound>& t);

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  // The text last sounded; cleared when the countdown is shown again, so it starts anew.
  std::string sounded_;
};
