#include "game/hud/FPSshower.h"

#include <cmath>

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
  // A run of zero-length frames has no rate to show.
  fps_txt->text = std::isfinite(fps) ? "FPS " + std::to_string(static_cast<long long>(fps))
                                     : std::string("FPS --");
}

void FPSshower::Describe(engine::TypeBuilder<FPSshower>& t) {
  t.Field("fps_txt", &FPSshower::fps_txt);
  t.Field("deltaTime", &FPSshower::deltaTime);
}
