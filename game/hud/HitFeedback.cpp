#include "game/hud/HitFeedback.h"

#include <cmath>

#include "engine/content/TypeBuilder.h"
#include "engine/core/Scene.h"
#include "game/character/Player.h"
#include "game/match/Game.h"

namespace {

constexpr float kTwoPi = 6.28318531f;

}  // namespace

void HitFeedback::Update() {
  const Game* game = Game::Instance();
  Player* player = game ? game->localPlayer() : nullptr;
  const bool knocked = player && player->state() == Player::State::Hitted;
  const bool dead = player && player->isDead();
  // A character met for the first time brings its state along: only a change is a blow.
  if (player != watched_.Get()) {
    watched_ = player;
  } else if (dead && !wasDead_) {
    Begin(killedFlashColor, killedShake);
  } else if (knocked && !wasKnocked_) {
    Begin(knockedFlashColor, knockedShake);
  }
  wasKnocked_ = knocked;
  wasDead_ = dead;

  const float dt = GetScene().time.deltaTime;
  flashLeft_ = std::max(0.0f, flashLeft_ - dt);
  shakeLeft_ = std::max(0.0f, shakeLeft_ - dt);
  ShowFlash();
  ShowShake();
}

void HitFeedback::OnDisable() {
  flashLeft_ = 0;
  shakeLeft_ = 0;
  ShowFlash();
  ShowShake();
}

void HitFeedback::Begin(engine::Color flash, float shake) {
  flash_ = flash;
  flashLeft_ = flashTime;
  shake_ = shake;
  shakeLeft_ = shakeTime;
}

void HitFeedback::ShowFlash() {
  if (!flash_img)
    return;
  const bool shown = flashLeft_ > 0 && flashTime > 0;
  if (shown) {
    const float left = flashLeft_ / flashTime;
    flash_img->color = flash_;
    flash_img->color.a = flash_.a * left * left;
  }
  // An image that shows nothing costs a screenful of blending: it is switched off instead.
  if (flash_img->Enabled() != shown)
    flash_img->SetEnabled(shown);
}

void HitFeedback::ShowShake() {
  if (!_cam)
    return;
  if (!(shakeLeft_ > 0 && shakeTime > 0)) {
    _cam->viewOffset = engine::Vec3(0);
    return;
  }
  // Two swings at unrelated rates across and up the view, dying down, never farther than the
  // amplitude; no random numbers, so the game's random source is untouched.
  const float left = shakeLeft_ / shakeTime;
  const float amplitude = shake_ * left * left;
  const float t = (shakeTime - shakeLeft_) * shakeFrequency * kTwoPi;
  _cam->viewOffset = engine::Vec3(0.82f * std::sin(t), 0.57f * std::cos(t * 1.37f), 0) * amplitude;
}

void HitFeedback::Describe(engine::TypeBuilder<HitFeedback>& t) {
  t.Field("flash_img", &HitFeedback::flash_img);
  t.Field("_cam", &HitFeedback::_cam);
  t.Field("knockedFlashColor", &HitFeedback::knockedFlashColor);
  t.Field("killedFlashColor", &HitFeedback::killedFlashColor);
  t.Field("flashTime", &HitFeedback::flashTime);
  t.Field("knockedShake", &HitFeedback::knockedShake);
  t.Field("killedShake", &HitFeedback::killedShake);
  t.Field("shakeTime", &HitFeedback::shakeTime);
  t.Field("shakeFrequency", &HitFeedback::shakeFrequency);
}
