#include "app/runner/Autoplayer.h"

#include "app/runner/GameBridge.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Button.h"
#include "engine/ui/ReferenceScreen.h"
#include "engine/ui/UIScreen.h"
#include "game/character/Player.h"
#include "game/hazards/Cannon.h"
#include "game/hazards/CannonSpawner.h"
#include "game/hazards/EventSpawner.h"
#include "game/hazards/WeaponCharge.h"
#include "game/match/Game.h"
#include "game/match/Level.h"

namespace arena {

namespace {

using engine::Vec2;
using engine::Vec3;

// A finger travel long enough for the steering to take it (it ignores under 10 px).
constexpr float kDragStep = 40;
// Changes of heading smaller than this are not worth a new drag, degrees.
constexpr float kHeadingTolerance = 20;
// A push weaker than this leaves the player standing.
constexpr float kPushToMove = 0.15f;
// Where the player likes to stand: within this of the middle, away from the cannons' walls.
constexpr float kComfortRadius = 4;
// How far round a warning marker the coming hazard may reach.
constexpr float kSignalReach = 2.6f;
// Room kept between the player and the edge of a charge's path.
constexpr float kClearance = 0.75f;
// How long ahead a small charge's path is watched, seconds; a beam's, in world units.
constexpr float kLookAheadSeconds = 1.6f;
constexpr float kBeamLookAhead = 12;
// How far down its line of fire an idle cannon is watched, and how wide the line is.
constexpr float kCannonReach = 8;
constexpr float kCannonLineHalfWidth = 0.2f;
// Room for the charges of a busy match, taken once.
constexpr size_t kExpectedCharges = 256;

Vec2 Planar(Vec3 v) {
  return Vec2(v.x, v.z);
}

// The finger travel that walks the player along a world direction: screen right is +X, up +Z.
Vec2 ScreenDirection(Vec2 world) {
  return engine::SafeNormalize(world);
}

// A push straight away from a point, stronger the closer it is within `reach`.
Vec2 Away(Vec2 offset, float reach) {
  const float d = glm::length(offset);
  if (d >= reach)
    return Vec2(0);
  return (d > 1e-3f ? offset / d : Vec2(1, 0)) * (reach - d);
}

// A push sideways out of a path `halfWidth` wide running from `from` along `direction`, when
// `at` stands on it within `ahead` (or just behind its start).
Vec2 OutOfLine(Vec2 at, Vec2 from, Vec2 direction, float halfWidth, float ahead) {
  if (glm::length(direction) < 1e-4f)
    return Vec2(0);
  const Vec2 d = glm::normalize(direction);
  const Vec2 offset = at - from;
  const float along = glm::dot(offset, d);
  if (along < -0.6f || along > ahead)
    return Vec2(0);
  const Vec2 side = offset - d * along;
  const float clear = halfWidth + kClearance;
  const float dist = glm::length(side);
  if (dist >= clear)
    return Vec2(0);
  return (dist > 1e-3f ? side / dist : Vec2(d.y, -d.x)) * (clear - dist) * 3.0f;
}

// The warning markers of the level being played are instances of its signal template.
std::string_view SignalName(const EventSpawner* events) {
  const engine::SceneObject* root =
      events && events->settings ? events->settings->signalPrefab.PrototypeRoot() : nullptr;
  return root ? std::string_view(root->name) : std::string_view();
}

// A button bound to the match controller's FindGame, shown and pressable now.
const engine::Button* PlayButton(const engine::Scene& scene, engine::ShownElementsBuffer& buffer) {
  const engine::Button* found = nullptr;
  for (engine::UIElement* element : engine::ShownElements(scene, buffer)) {
    auto* button = dynamic_cast<engine::Button*>(element);
    if (!button || !button->interactable)
      continue;
    for (const engine::CallbackBinding& b : button->onClick.Bindings()) {
      if (b.description.size() >= 9 && b.description.ends_with(".FindGame"))
        found = button;
    }
    if (found)
      break;
  }
  buffer.shown.clear();
  return found;
}

}  // namespace

Autoplayer::Autoplayer() {
  charges_.reserve(kExpectedCharges);
  launchToken_ = WeaponCharge::OnLaunchBullet.Subscribe([this](WeaponCharge* charge) {
    if (charge) {
      engine::SceneObject& o = charge->Owner();
      charges_.push_back(
          {engine::Ref<WeaponCharge>(charge),
           engine::Ref<engine::SphereCollider>(o.GetComponent<engine::SphereCollider>()),
           engine::Ref<engine::BoxCollider>(o.GetComponent<engine::BoxCollider>())});
    }
  });
}

Autoplayer::~Autoplayer() {
  WeaponCharge::OnLaunchBullet.Unsubscribe(launchToken_);
}

const std::vector<engine::Touch>& Autoplayer::NextFrame(engine::Scene& scene) {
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
  const engine::Button* play = PlayButton(scene, screen_);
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
  Vec2 push(0);
  LookAtLevel(game->currentLevel());
  // Off the markers of a coming event, where it will strike.
  const std::string_view signal = SignalName(events_.Get());
  for (const engine::SceneObject* o : scene.Roots()) {
    if (!signal.empty() && o->name == signal && o->ActiveInHierarchy())
      push += Away(here - Planar(o->Position()), kSignalReach) * 2.0f;
  }
  // Out of the lines of fire of the cannons on the ring.
  if (const CannonSpawner* ring = ring_.Get()) {
    for (const CannonSpawner::SpawnPointData& point : ring->spawnPointsData()) {
      const Cannon* c = point.spawnedObj.Get();
      if (c && c->Owner().ActiveInHierarchy()) {
        push += OutOfLine(here, Planar(c->Owner().Position()), Planar(c->Owner().Forward()),
                          kCannonLineHalfWidth, kCannonReach);
      }
    }
  }
  // Out of the path of every moving charge, as wide as the charge.
  std::erase_if(charges_, [](const SeenCharge& c) { return !c.charge; });
  for (const SeenCharge& seen : charges_) {
    const WeaponCharge* c = seen.charge.Get();
    if (!c->Owner().ActiveInHierarchy() || !c->moving || c->moveSpeed <= 0)
      continue;
    float halfWidth = 0.3f;
    float ahead = c->moveSpeed * kLookAheadSeconds;
    if (const engine::SphereCollider* sphere = seen.sphere.Get())
      halfWidth = sphere->Radius();
    // A beam sweeps wide and slowly: seen from afar, left round its nearer end.
    if (const engine::BoxCollider* box = seen.box.Get()) {
      halfWidth = 0.5f * std::max(box->Size().x, box->Size().z);
      ahead = kBeamLookAhead;
    }
    push +=
        OutOfLine(here, Planar(c->Owner().Position()), Planar(c->moveDirection), halfWidth, ahead);
  }
  // Back toward the middle only while nothing threatens, so no pull holds it in harm's way.
  const float fromMiddle = glm::length(here);
  if (glm::length(push) < kPushToMove && fromMiddle > kComfortRadius)
    push -= here / fromMiddle * (fromMiddle - kComfortRadius) * 0.8f;
  if (glm::length(push) < kPushToMove) {
    Lift();
    return;
  }
  Drag(ScreenDirection(push));
}

void Autoplayer::LookAtLevel(Level* level) {
  // A level's spawners sit on its root from its spawning on; looking for them every frame is
  // the cost.
  if (level_.Get() == level)
    return;
  level_ = engine::Ref<Level>(level);
  events_ =
      engine::Ref<EventSpawner>(level ? level->Owner().GetComponent<EventSpawner>() : nullptr);
  ring_ =
      engine::Ref<CannonSpawner>(level ? level->Owner().GetComponent<CannonSpawner>() : nullptr);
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
