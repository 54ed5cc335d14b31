#pragma once

#include <limits>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"

namespace engine {
template <class T>
class TypeBuilder;
}

/// Shows "FPS " and the frame rate from an exponential average of frame durations.
class FPSshower : public engine::Component {
 public:
  engine::Ref<engine::Text> fps_txt;
  /// The smoothed frame duration in seconds.
  float deltaTime = 0;

  static void Describe(engine::TypeBuilder<FPSshower>& t);

 protected:
  void Start() override;
  void Update() override;

 private:
  // What the text shows now (NaN: nothing yet), so it is written only when that changes.
  float shownFps_ = std::numeric_limits<float>::quiet_NaN();
  engine::Ref<engine::Text> shownText_;
};
