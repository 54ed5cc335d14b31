#include "game/ai/AI_Player.h"

#include <algorithm>

#include "engine/content/TypeBuilder.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "game/match/Game.h"
#include "game/match/MatchStats.h"
#include "game/util/GameTags.h"

namespace {
// Charges alive at once in a busy match.
constexpr size_t kExpectedCharges = 64;
}  // namespace

void AI_Player::Describe(engine::TypeBuilder<AI_Player>& t) {
  t.Field("settings", &AI_Player::settings);
  t.Field("target", &AI_Player::target);
  t.Method("Patrol", &AI_Player::Patrol);
}

void AI_Player::Awake() {
  // Room for a crowd of charges, taken at creation rather than in the middle of play.
  _allBullets.reserve(kExpectedCharges);
  _dangerBullets.reserve(kExpectedCharges);
  scanRays_.reserve(kExpectedCharges);
  scanHits_.reserve(kExpectedCharges);
  engine::SceneObject& sensor = GetScene().CreateObject("_aiTrigger", &Owner());
  sensor.tag = std::string(GameTags::AI_trigger);
  sensor.SetLocalPosition(engine::Vec3(0));
  auto* sphere = sensor.AddComponent<engine::SphereCollider>();
  sphere->SetTrigger(true);
  _trigger = sphere;
}

void AI_Player::OnDestroy() {
  // The sensor goes with the AI that made it (with the character it goes anyway).
  if (_trigger)
    GetScene().Destroy(_trigger->Owner());
}

void AI_Player::Initialize(std::shared_ptr<AISettings_Player> aiSettings) {
  settings = std::move(aiSettings);
  if (settings) {
    if (_trigger)
      _trigger->SetRadius(settings->detectionRadius);
    stopDodgeTimeLeft_ = settings->stopDodgeDelay;
  }
  SetEnabled(true);
}

void AI_Player::OnEnable() {
  WeaponCharge::OnLaunchBullet.Subscribe(this, &AI_Player::OnLaunchNewBullet);
  state_ = State::Wait;
}

void AI_Player::OnDisable() {
  WeaponCharge::OnLaunchBullet.Unsubscribe(this, &AI_Player::OnLaunchNewBullet);
}

engine::RaySegment AI_Player::DangerRay(const WeaponCharge& obj, engine::Vec3 targetPosition) {
  const engine::Vec3 from = obj.Owner().Position();
  return {from, obj.moveDirection, 2 * glm::length(targetPosition - from)};
}

bool AI_Player::isDangerBullet(WeaponCharge& obj) {
  if (!target || !_trigger)
    return false;
  const engine::RaySegment ray = DangerRay(obj, target->Owner().Position());
  // Walls or characters in between do not hide the danger, so only the sensor's own hit
  // matters: one shape test per charge instead of a ray through the whole world.
  return engine::Physics::RayHitsCollider(GetScene(), *_trigger, ray.origin, ray.direction,
                                          ray.maxDistance, engine::Physics::kDefaultRaycastLayers,
                                          engine::QueryTriggerInteraction::Collide);
}

void AI_Player::OnLaunchNewBullet(WeaponCharge* bullet) {
  if (!bullet)
    return;
  const engine::Ref<WeaponCharge> seen(bullet);
  if (std::find(_allBullets.begin(), _allBullets.end(), seen) == _allBullets.end())
    _allBullets.push_back(seen);
  if (!isDangerBullet(*bullet))
    return;
  if (std::find(_dangerBullets.begin(), _dangerBullets.end(), seen) == _dangerBullets.end())
    _dangerBullets.push_back(seen);
  Dodge(bullet->Owner());
}

void AI_Player::Dodge(engine::SceneObject& obj) {
  if (!settings || !target)
    return;
  state_ = State::Dodge;
  MatchStats::Count(&MatchStats::dodges);
  const engine::Vec3 away = engine::SafeNormalize(target->Owner().Position() - obj.Position());
  const float side = engine::Random::Range(0, 2) == 1 ? 1.0f : -1.0f;
  const float angle =
      engine::Random::Range(settings->dodgeAngleMin, settings->dodgeAngleMax) * side;
  dodgeDir_ = engine::AngleAxis(angle, engine::kUp) * away;
  Game::InvokeDelayed(
      [character = target, direction = dodgeDir_] {
        if (character)
          character->Move(direction);
      },
      2 * GetScene().time.deltaTime);
}

void AI_Player::Update() {
  if (!settings || !target || target->isDead()) {
    if (!_dangerBullets.empty())
      _dangerBullets = {};
    SetEnabled(false);
    return;
  }
  // Destroyed charges can never be scanned again, so the list keeps only live ones.
  std::erase_if(_allBullets, [](const engine::Ref<WeaponCharge>& bullet) { return !bullet; });
  // The scan judges every known charge as isDangerBullet does, in one batch of rays; the lists
  // keep their storage, so a steady frame allocates nothing.
  _dangerBullets.clear();
  if (_trigger) {
    const engine::Vec3 targetPosition = target->Owner().Position();
    scanRays_.clear();
    for (const engine::Ref<WeaponCharge>& bullet : _allBullets)
      scanRays_.push_back(DangerRay(*bullet, targetPosition));
    engine::Physics::RaysHitCollider(GetScene(), *_trigger, scanRays_, scanHits_,
                                     engine::Physics::kDefaultRaycastLayers,
                                     engine::QueryTriggerInteraction::Collide);
    for (size_t i = 0; i < _allBullets.size(); ++i) {
      if (scanHits_[i])
        _dangerBullets.push_back(_allBullets[i]);
    }
  }
  if (_dangerBullets.empty() && stopDodgeTimeLeft_ <= 0) {
    if (state_ == State::Dodge) {
      target->Stop();
      state_ = State::Wait;
    }
    stopDodgeTimeLeft_ = settings->stopDodgeDelay;
  }
  if (state_ == State::Wait)
    Patrol();
  stopDodgeTimeLeft_ -= GetScene().time.deltaTime;
}

void AI_Player::Patrol() {
  if (state_ == State::Patrol || !settings)
    return;
  state_ = State::Patrol;
  StartRoutine(PatrolRoutine(++patrolRun_));
}

engine::Routine AI_Player::PatrolRoutine(int run) {
  const float x = engine::Random::Range(-1.0f, 1.0f);
  const float z = engine::Random::Range(-1.0f, 1.0f);
  patrolDir_ = engine::SafeNormalize(engine::Vec3(x, 0, z));
  patrolTime_ = engine::Random::Range(settings->patrolTimeMin, settings->patrolTimeMax);
  changePatrolDirTime_ =
      engine::Random::Range(settings->changePatrolDirTimeMin, settings->changePatrolDirTimeMax);
  while (true) {
    if (state_ != State::Patrol || run != patrolRun_)
      co_return;
    if (patrolTime_ <= 0)
      break;
    if (target)
      target->Move(patrolDir_);
    patrolTime_ -= GetScene().time.deltaTime;
    co_await engine::NextFrame{};
  }
  if (target)
    target->Stop();
  while (true) {
    if (state_ != State::Patrol || run != patrolRun_)
      co_return;
    if (changePatrolDirTime_ <= 0)
      break;
    changePatrolDirTime_ -= GetScene().time.deltaTime;
    co_await engine::NextFrame{};
  }
  state_ = State::Wait;
}
