#include "game/ai/AI_Player.h"

#include <algorithm>

#include "engine/content/TypeBuilder.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "game/ai/DangerTest.h"
#include "game/match/Game.h"
#include "game/match/MatchStats.h"
#include "game/util/GameTags.h"

namespace {
// Charges alive at once in a busy match.
constexpr size_t kExpectedCharges = 64;
// The content's layer of detection spheres, which the layer matrix keeps apart from charges and
// from each other.
constexpr std::string_view kSensorLayer = "Sensor";
}  // namespace

void HeardCharges::Listen(const ChargeTable& table) {
  table_ = &table;
  const uint64_t next = table.NextLaunch();
  // Listening again before anything launched continues the last run.
  if (!runs_.empty() && runs_.back().second == next) {
    runs_.back().second = UINT64_MAX;
    return;
  }
  runs_.emplace_back(next, UINT64_MAX);
}

void HeardCharges::StopListening() {
  if (table_ && !runs_.empty() && runs_.back().second == UINT64_MAX)
    runs_.back().second = table_->NextLaunch();
}

size_t HeardCharges::size() const {
  size_t count = 0;
  ForEachRun([this, &count](size_t begin, size_t end) {
    for (size_t row = begin; row < end; ++row)
      count += table_->alive[row];
  });
  return count;
}

engine::Ref<WeaponCharge> HeardCharges::front() const {
  WeaponCharge* first = nullptr;
  ForEachRun([this, &first](size_t begin, size_t end) {
    for (size_t row = begin; row < end && !first; ++row)
      first = table_->charge[row];
  });
  return first;
}

void AI_Player::Describe(engine::TypeBuilder<AI_Player>& t) {
  t.Field("settings", &AI_Player::settings);
  t.Field("target", &AI_Player::target);
  t.Method("Patrol", &AI_Player::Patrol);
}

void AI_Player::Awake() {
  // Room for a crowd of charges, taken at creation rather than in the middle of play.
  _dangerBullets.reserve(kExpectedCharges);
  engine::SceneObject& sensor = GetScene().CreateObject("_aiTrigger", &Owner());
  sensor.tag = std::string(GameTags::AI_trigger);
  sensor.SetLocalPosition(engine::Vec3(0));
  if (const int layer = GetScene().layers.Find(kSensorLayer); layer >= 0)
    sensor.SetLayer(layer);
  auto* sphere = sensor.AddComponent<engine::SphereCollider>();
  sphere->SetTrigger(true);
  // Only ever ray-tested (the danger test), so it stays out of the search for touching pairs.
  sphere->SetQueryOnly(true);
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
  _allBullets.Listen(GetScene().GetSystem<ChargeTable>());
  state_ = State::Wait;
}

void AI_Player::OnDisable() {
  WeaponCharge::OnLaunchBullet.Unsubscribe(this, &AI_Player::OnLaunchNewBullet);
  _allBullets.StopListening();
}

AI_Player::Sensor AI_Player::SensorSphere() const {
  Sensor s;
  const engine::SphereCollider* sphere = _trigger.Get();
  if (!sphere || !sphere->IsActiveAndEnabled())
    return s;
  // The ray the danger test stands for skips the layers outside the default ray mask.
  const int layer = sphere->Owner().Layer();
  if (!engine::LayerTable::InRange(layer) ||
      (engine::Physics::kDefaultRaycastLayers >> layer & 1) == 0) {
    return s;
  }
  s.usable = true;
  s.centre = sphere->WorldCenter();
  s.radius = sphere->WorldRadius();
  return s;
}

bool AI_Player::Dangerous(const Sensor& sensor, engine::Vec3 from, engine::Vec3 direction,
                          engine::Vec3 targetPosition) {
  // Walls or characters in between do not hide the danger: only the sensor counts, so the ray
  // through the world comes down to the sphere's closed form.
  // The ray reaches twice the charge's distance from the target: its square is 4 d^2.
  const engine::Vec3 toTarget = targetPosition - from;
  return sensor.usable && PathEntersSphereWithin(from, direction, 4 * glm::dot(toTarget, toTarget),
                                                 sensor.centre, sensor.radius);
}

bool AI_Player::isDangerBullet(WeaponCharge& obj) {
  if (!target)
    return false;
  return Dangerous(SensorSphere(), obj.Owner().Position(), obj.moveDirection,
                   target->Owner().Position());
}

void AI_Player::OnLaunchNewBullet(WeaponCharge* bullet) {
  // The launch is heard by the charge table's numbering already (_allBullets).
  if (!bullet || !isDangerBullet(*bullet))
    return;
  if (std::none_of(_dangerBullets.begin(), _dangerBullets.end(),
                   [bullet](const engine::Ref<WeaponCharge>& known) { return known == bullet; }))
    _dangerBullets.emplace_back(bullet);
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
  // One pass over the rows of the heard charges, as isDangerBullet judges each; the list keeps
  // its storage, so a steady frame allocates nothing.
  _dangerBullets.clear();
  const Sensor sensor = SensorSphere();
  if (sensor.usable) {
    const engine::Vec3 targetPosition = target->Owner().Position();
    const ChargeTable& table = GetScene().GetSystem<ChargeTable>();
    _allBullets.ForEachRun([&](size_t begin, size_t end) {
      for (size_t row = begin; row < end; ++row) {
        if (table.alive[row] &&
            Dangerous(sensor, table.position[row], table.direction[row], targetPosition)) {
          _dangerBullets.push_back(table.charge[row]);
        }
      }
    });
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
