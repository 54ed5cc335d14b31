#include "app/runner/Autoplayer.h"

#include "app/runner/GameBridge.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ReferenceScreen.h"
#include "engine/ui/UIScreen.h"
#include "game/character/Player.h"
#include "game/hazards/WeaponCharge.h"
#include "game/match/Game.h"

namespace arena {

namespace {

using engine::Vec2;
using engine::Vec3;

// How far ahead a charge's path is judged, seconds, and how close it may pass, world units.
constexpr float kLookAhead = 1.6f;
constexpr float kSafeDistance = 1.3f;
// A finger travel long enough for the steering to take it (it ignores under 10 px).
constexpr float kDragStep = 40;
// Changes of heading smaller than this are not worth a new drag, degrees.
constexpr float kHeadingTolerance = 20;
// Where the arena keeps its edge: the player walks back toward the centre beyond this.
constexpr float kComfortRadius = 5.5f;

Vec2 Planar(Vec3 v) {
  return Vec2(v.x, v.z);
}

// The finger travel that walks the player along a world direction: screen right is +X, up +Z.
Vec2 ScreenDirection(Vec2 world) {
  return engine::SafeNormalize(world);
}

// A button bound to the match controller's FindGame, shown and pressable now.
const engine::Button* PlayButton(const engine::Scene& scene) {
  for (engine::UIElement* element : engine::ShownElements(scene)) {
    auto* button = dynamic_cast<engine::Button*>(element);
    if (!button || !button->interactable)
      continue;
    for (const engine::CallbackBinding& b : button->onClick.Bindings()) {
      if (b.description.size() >= 9 && b.description.ends_with(".FindGame"))
        return button;
    }
  }
  return nullptr;
}

}  // namespace

std::vector<engine::Touch> Autoplayer::NextFrame(engine::Scene& scene) {
  frame_.clear();
  if (tapAt_) {
    frame_.push_back(engine::Touch{7, engine::TouchPhase::Ended, *tapAt_});
    tapAt_.reset();
    return frame_;
  }
  const Game* game = Game::Instance();
  if (!game)
    return frame_;
  const bool ended = game->state() == GameState::EndGame;
  if (ended && !wasEnded_) {
    inEndDelay_ = true;
    endedBefore_ = GameBridge::MatchesEnded(scene);
  }
  wasEnded_ = ended;
  // Like a person, wait for the result screen before playing again.
  if (inEndDelay_ && GameBridge::MatchesEnded(scene) > endedBefore_)
    inEndDelay_ = false;
  switch (game->state()) {
    case GameState::Ready:
    case GameState::EndGame:
      Lift();
      if (!inEndDelay_)
        TapPlay(scene);
      break;
    case GameState::PrepareToStart:
    case GameState::Playing:
      menuWait_ = 0;
      Steer(scene);
      break;
    case GameState::WaitingPlayers:
      break;
  }
  return frame_;
}

void Autoplayer::TapPlay(engine::Scene& scene) {
  const engine::Button* play = PlayButton(scene);
  if (!play)
    return;
  // A person takes a moment to look at the menu before pressing Play.
  if (++menuWait_ < 45)
    return;
  menuWait_ = 0;
  const Vec2 centre = play->ScreenRect().Center();
  frame_.push_back(engine::Touch{7, engine::TouchPhase::Began, centre});
  tapAt_ = centre;
}

void Autoplayer::Steer(engine::Scene& scene) {
  const Game* game = Game::Instance();
  const Player* me = game ? game->localPlayer() : nullptr;
  if (!me || me->isDead()) {
    Lift();
    return;
  }
  const Vec2 here = Planar(me->Owner().Position());
  Vec2 escape(0);
  for (const WeaponCharge* charge : scene.FindAll<WeaponCharge>()) {
    const Vec2 at = Planar(charge->Owner().Position());
    const Vec2 velocity =
        charge->moving ? Planar(charge->moveDirection) * charge->moveSpeed : Vec2(0);
    const Vec2 offset = here - at;
    const float speed2 = glm::dot(velocity, velocity);
    // The moment of closest approach within the look-ahead, and how close it comes then.
    const float t =
        speed2 > 1e-6f ? std::clamp(glm::dot(offset, velocity) / speed2, 0.0f, kLookAhead) : 0.0f;
    const Vec2 closest = offset - velocity * t;
    const float distance = glm::length(closest);
    if (distance >= kSafeDistance)
      continue;
    // Step off the charge's line, the sooner the threat the harder.
    Vec2 away = distance > 1e-3f ? closest / distance
                                 : engine::SafeNormalize(Vec2(-velocity.y, velocity.x));
    if (away == Vec2(0))
      away = Vec2(1, 0);
    escape += away * ((kSafeDistance - distance) / kSafeDistance) * (1.0f + (kLookAhead - t));
  }
  // Keep off the walls, where the cannons stand.
  const float fromCentre = glm::length(here);
  if (fromCentre > kComfortRadius)
    escape += -here / fromCentre * ((fromCentre - kComfortRadius) * 0.5f);
  if (glm::length(escape) < 0.05f) {
    Lift();
    return;
  }
  Drag(ScreenDirection(escape));
}

void Autoplayer::Drag(Vec2 direction) {
  const Vec2 screen = engine::kReferenceScreenSize;
  if (!finger_) {
    finger_ = screen * 0.5f;
    heading_ = Vec2(0);
    frame_.push_back(engine::Touch{0, engine::TouchPhase::Began, *finger_});
    return;
  }
  if (heading_ != Vec2(0) && engine::AngleDegrees(heading_, direction) < kHeadingTolerance) {
    frame_.push_back(engine::Touch{0, engine::TouchPhase::Stationary, *finger_});
    return;
  }
  const Vec2 next = *finger_ + direction * kDragStep;
  // A finger near the screen's edge is lifted and put down again in the middle.
  if (next.x < 0 || next.y < 0 || next.x > screen.x || next.y > screen.y) {
    Lift();
    return;
  }
  finger_ = next;
  heading_ = direction;
  frame_.push_back(engine::Touch{0, engine::TouchPhase::Moved, *finger_});
}

void Autoplayer::Lift() {
  if (!finger_)
    return;
  frame_.push_back(engine::Touch{0, engine::TouchPhase::Ended, *finger_});
  finger_.reset();
  heading_ = Vec2(0);
}

}  // namespace arena
