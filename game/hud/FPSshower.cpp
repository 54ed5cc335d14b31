#include "game/hud/FPSshower.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/content/TypeBuilder.h"
#include "engine/core/Scene.h"

void FPSshower::Start() {
  if (!fps_txt)
    fps_txt = Owner().GetComponent<engine::Text>();
}

void FPSshower::Update() {
  if (!fps_txt)
    return;
  deltaTime += (GetScene().time.deltaTime - deltaTime) * 0.1f;
  const float fps = std::ceil(1.0f / deltaTime);
  // The shown number changes far less often than frames come; formatting is the cost.
  if (fps == shownFps_ && fps_txt == shownText_)
    return;
  shownFps_ = fps;
  shownText_ = fps_txt;
  // A run of zero-length frames has no rate to show. The whole number is printed from the
  // float itself: a tiny frame's rate is beyond every integer type.
  if (!std::isfinite(fps)) {
    fps_txt->text = "FPS --";
    return;
  }
  char digits[64];
  std::snprintf(digits, sizeof digits, "%.0f", static_cast<double>(fps));
  fps_txt->text.assign("FPS ").append(digits);
}

void FPSshower::Describe(engine::TypeBuilder<FPSshower>& t) {
  t.Field("fps_txt", &FPSshower::fps_txt);
  t.Field("deltaTime", &FPSshower::deltaTime);
}
