/*
 * Runs a physics character as a small state machine driven by the frame tick. A tick first
 * measures the root's tilt, which may itself change the state, then walks, lifts or steadies the
 * body to suit that state. Hit enters Hitted and starts a timer routine; the timer or StandUp
 * leads on to StandUp, and regained balance ends in ReturnBalance, which undoes what Hit switched.
 * Kill enters Dead, which only Restore leaves. The skin is a replaceable child, so its animator
 * and collider may be missing and are checked before use.
 */
#include "game/character/Player.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/anim/ClipAnimation.h"
#include "engine/content/TypeBuilder.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "game/match/Game.h"
#include "game/match/MatchStats.h"
#include "game/util/GameTags.h"

using engine::Vec3;

namespace {

// Slack below the standing height: with height 0.58 the ray is 0.78 long, so a root slightly above
// its normal height still counts as grounded.
constexpr float kGroundRayExtra = 0.2f;
constexpr const char* kTestBallTag = "TestBall";

bool IsSprite(const engine::Renderer& renderer) {
  return dynamic_cast<const engine::SpriteRenderer*>(&renderer) != nullptr;
}

}  // namespace

void Player::Describe(engine::TypeBuilder<Player>& t) {
  t.Field("info", &Player::info).Required();
  t.Field("standartSkinPrefab", &Player::standartSkinPrefab);
  t.Field("moveSpeed", &Player::moveSpeed);
  t.Field("rotateSmoothSpeed", &Player::rotateSmoothSpeed);
  t.Field("hideAfterKillDelay", &Player::hideAfterKillDelay).Seconds();
  t.Field("height", &Player::height);
  t.Field("stabilizationAnglePower", &Player::stabilizationAnglePower);
  t.Field("hitTime", &Player::hitTime).Seconds();
  t.Field("chanceToHitPlayer", &Player::chanceToHitPlayer);
  t.Field("hitPower", &Player::hitPower);
  t.Field("standUpRbList", &Player::standUpRbList);
  t.Field("isLostBalanceAngleMin", &Player::isLostBalanceAngleMin);
  t.Field("minBalanceFactor", &Player::minBalanceFactor);
  t.Field("isLostBalanceSpeedFactor", &Player::isLostBalanceSpeedFactor);
  t.Field("killFX_prefab", &Player::killFX_prefab);
  t.Field("killed_mat", &Player::killed_mat).Required();
  t.Field("ragdollOnly", &Player::ragdollOnly);
  t.Method("Stop", &Player::Stop);
  t.Method("StandUp", &Player::StandUp);
  t.Method("ReturnBalance", &Player::ReturnBalance);
  t.Method("ReturnHeight", &Player::ReturnHeight);
  t.Method("FreezeRotation", &Player::FreezeRotation);
  t.Method("Kill", &Player::Kill);
  t.Method("Restore", &Player::Restore);
  t.Method("EnableRagdoll", &Player::EnableRagdoll);
  t.Method("SetIsImmortal", &Player::SetIsImmortal);
  t.Method("PlayWinAnimation", &Player::PlayWinAnimation);
  t.Method("PlayDefeatAnimation", &Player::PlayDefeatAnimation);
  t.Method("PlayWaitAnimation", &Player::PlayWaitAnimation);
}

// Creation and the frame tick -------------------------------------------------------------------

void Player::Awake() {
  // The order matters: ReturnBalance needs the body, and the skin must exist before Restore so
  // that its renderers, animator and collider are put in the living state too. Restore also raises
  // OnRestored, so a listener has to subscribe before this point to hear of the creation.
  rb_ = Owner().GetComponent<engine::Rigidbody>();
  RespawnSkin({});
  isImmortal_ = false;
  Restore();
}

// The limits bound the allowed tilt: 0.9 is reached at 9 degrees, 0.25 at 67.5.
void Player::OnValidate() {
  minBalanceFactor = std::clamp(minBalanceFactor, 0.25f, 0.9f);
}

void Player::Update() {
  if (!skin_ || state_ == State::Dead)
    return;
  // Runs before the switch because it can set Wait through ReturnBalance; the frame then steadies
  // the body instead of lifting it further.
  UpdateBalanceState();
  const float dt = GetScene().time.deltaTime;
  switch (state_) {
    case State::Moving:
      // In the air the body is left to physics, but the run goes on.
      if (isGrounded())
        Walk(dt);
      PlayOnBaseLayer("Run");
      break;
    case State::StandUp:
      if (isGrounded())
        ApplyStandUpForces(dt);
      break;
    case State::Wait:
      StabilizeUpright(dt);
      break;
    case State::Hitted:
    case State::Dead:
      break;
  }
}

// Blends the direction and with it the speed: at rate 3 and a 0.02 s frame, 6 percent of the gap
// closes, so a start from rest toward (0, 0, 1) gives (0, 0, 0.06), or 0.18 units per second at
// moveSpeed 3.
void Player::Walk(float dt) {
  engine::Rigidbody* body = rb_.Get();
  if (!body)
    return;
  moveDirection_ = engine::Lerp(moveDirection_, newMoveDirection_, rotateSmoothSpeed * dt);
  // A zero direction has no facing: the character keeps the one it had.
  if (glm::length(moveDirection_) > 0)
    body->SetRotation(engine::LookRotation(moveDirection_, engine::kUp));
  body->SetPosition(body->Position() + moveDirection_ * moveSpeed * dt);
}

void Player::StabilizeUpright(float dt) {
  engine::SceneObject& root = Owner();
  const engine::Quat current = root.Rotation();
  const float heading = engine::HeadingDegrees(current);
  const engine::Quat upright = engine::AngleAxis(heading, engine::kUp);
  root.SetRotation(engine::Nlerp(current, upright, stabilizationAnglePower * dt));
}

// Steering ----------------------------------------------------------------------------------------

void Player::Move(Vec3 direction) {
  if (state_ != State::Moving && state_ != State::Wait)
    return;
  // Only the target is stored; Walk turns toward it. Stop clears neither direction, so a new walk
  // blends on from the last one.
  newMoveDirection_ = direction;
  state_ = State::Moving;
}

void Player::Stop() {
  if (state_ != State::Moving)
    return;
  state_ = State::Wait;
  PlayOnBaseLayer("Wait");
}

bool Player::isGrounded() const {
  // Only the ground is tested: the ray does not walk the rest of the world.
  return engine::Physics::RayHitsTagged(GetScene(), Owner().Position(), -engine::kUp,
                                        height + kGroundRayExtra, GameTags::Ground);
}

// Balance, hits and standing up -----------------------------------------------------------------

void Player::UpdateBalanceState() {
  const float angle = engine::AngleDegrees(Owner().Up(), engine::kUp);
  // Upright gives 1, lying flat 0, upside down -1. A tilt of 36 degrees gives 0.6, which is below
  // the default 0.7 and counts as lost.
  balanceVaue_ = 1 - angle / 90;
  const bool lost = balanceVaue_ < minBalanceFactor;
  // Only a crossing of the threshold acts; otherwise ReturnBalance would reset an upright walker
  // to Wait every frame.
  if (lost == isLostBalance_)
    return;
  isLostBalance_ = lost;
  if (lost) {
    OnLostBalance();
  } else {
    OnReturnBalance();
  }
}

void Player::OnLostBalance() {}

// A Hitted character may swing through upright while its time is still running, and that must not
// end the hit early.
void Player::OnReturnBalance() {
  if (state_ != State::Hitted)
    ReturnBalance();
}

float Player::getRigidBodyBalance(const engine::Rigidbody& body) {
  const Vec3 up = body.Owner().Up();
  const engine::Vec2 lean(std::abs(up.x), std::abs(up.z));
  // An equal lean along both axes gives 45 / 90 = 0.5. The value overwrites the root's reading,
  // but UpdateBalanceState measures anew before it compares, so its decision is unaffected.
  balanceVaue_ = engine::AngleDegrees(lean, engine::Vec2(1, 0)) / 90;
  return balanceVaue_;
}

// Update calls this only with a skin present, which is why the skin is used unchecked.
void Player::ApplyStandUpForces(float dt) {
  PlayerSkin* skin = Skin();
  for (const RigidBodyStandUpSettings& entry : skin->standUpRbList) {
    engine::Rigidbody* body = entry.rb.Get();
    if (!body)
      continue;
    const float power = entry.GetStandUpPower(getRigidBodyBalance(*body), 1);
    body->AddForce(engine::kUp * (power * skin->standUpPowerFactor) * dt, engine::ForceMode::Force);
  }
}

void Player::Hit(Vec3 force) {
  if (state_ == State::Hitted || state_ == State::StandUp || state_ == State::Dead)
    return;
  engine::Log::Info("Hit");
  MatchStats::Count(&MatchStats::hits);
  Stop();
  state_ = State::Hitted;
  if (engine::Animator* a = animator())
    a->SetEnabled(false);
  if (engine::Rigidbody* body = rb()) {
    // Cancelling the old motion makes the fall depend on the impulse alone, not on how the
    // character was moving.
    body->SetVelocity(Vec3(0));
    body->SetAngularVelocity(Vec3(0));
    body->AddForce(force, engine::ForceMode::Impulse);
  }
  if (engine::Collider* collider = SkinCollider())
    collider->SetTrigger(true);
  FreezeRotation(false);
  EnableRagdoll(true);
  StartRoutine(HitTimer(this));
}

// Counts down hitTime, read once at the start, in grounded frames: 2 seconds at 0.02 s a frame
// take about 100 of them. The character can be destroyed during a co_await, so self is tested
// again after each one before use. If StandUp, ReturnBalance or Kill changed the state meanwhile,
// the routine ends without touching it.
engine::Routine Player::HitTimer(engine::Ref<Player> self) {
  float left = self->hitTime;
  while (self && self->state_ == State::Hitted && left > 0) {
    // Only time spent on the ground counts; the state is not looked at while in the air.
    while (!self->isGrounded()) {
      co_await engine::NextFrame{};
      if (!self)
        co_return;
    }
    left -= self->GetScene().time.deltaTime;
    co_await engine::NextFrame{};
  }
  if (self && !self->isDead_ && self->state_ == State::Hitted)
    self->state_ = State::StandUp;
}

void Player::StandUp() {
  if (state_ == State::Hitted)
    state_ = State::StandUp;
}

void Player::ReturnBalance() {
  if (state_ == State::Dead)
    return;
  state_ = State::Wait;
  EnableRagdoll(false);
  if (engine::Animator* a = animator())
    a->SetEnabled(true);
  if (engine::Collider* collider = SkinCollider())
    collider->SetTrigger(false);
  FreezeRotation(true);
  // Standing up is part of play, not spawning: the list keeps its storage.
  Owner().CollectInChildren(bodies_, true);
  // Speed left from the fall would otherwise push the character away as soon as it stands.
  for (engine::Rigidbody* body : bodies_) {
    body->SetVelocity(Vec3(0));
    body->SetAngularVelocity(Vec3(0));
  }
  bodies_.clear();
  ReturnHeight();
}

// Sets an absolute world height, not one above the ground below, so it suits ground near y = 0.
void Player::ReturnHeight() {
  const Vec3 p = Owner().Position();
  Owner().SetPosition(Vec3(p.x, height, p.z));
}

void Player::FreezeRotation(bool value) {
  engine::Rigidbody* body = rb();
  if (!body)
    return;
  namespace RC = engine::RigidbodyConstraints;
  // This branch replaces the whole mask, so position constraints set elsewhere are dropped, while
  // the other clears only the rotation bits.
  if (value) {
    body->SetConstraints(RC::FreezeRotation);
    body->SetConstraints(RC::FreezeRotationX | RC::FreezeRotationZ);
  } else {
    body->SetConstraints(body->Constraints() & ~RC::FreezeRotation);
  }
}

// Death, restore and presentation -----------------------------------------------------------------

void Player::Kill() {
  if (state_ == State::Dead || isImmortal_)
    return;
  Stop();
  // Set before OnDead is raised, so a listener that calls Kill again is turned away and the event
  // stays at one per death.
  state_ = State::Dead;
  isDead_ = true;
  // A dead character drifts on with the velocity it had, without falling.
  for (engine::Rigidbody* body : Owner().GetComponentsInChildren<engine::Rigidbody>())
    body->SetUseGravity(false);
  FreezeRotation(false);
  if (engine::Animator* a = animator())
    a->Play("Die", engine::Animator::kAnyLayer);
  if (auto* clip = Owner().GetComponentInChildren<engine::ClipAnimation>(true))
    clip->Owner().SetActive(false);
  if (killFX_prefab) {
    engine::SceneObject* fx = killFX_prefab.Instantiate(GetScene());
    fx->SetPositionAndRotation(Owner().Position(), engine::QuatIdentity());
  }
  for (engine::Renderer* renderer : Owner().GetComponentsInChildren<engine::Renderer>(true)) {
    if (IsSprite(*renderer))
      continue;
    engine::Color color;
    std::shared_ptr<engine::Texture> texture;
    // Taken before the swap to killed_mat, so the skin's look can be carried over; alpha drops to
    // a third, for example 0.9 to 0.3.
    if (renderer->sharedMaterial) {
      color = renderer->sharedMaterial->color;
      texture = renderer->sharedMaterial->mainTexture;
    }
    renderer->SetMaterial(killed_mat);
    if (engine::Material* own = renderer->GetMaterial()) {
      own->mainTexture = texture;
      own->color = engine::Color{color.r, color.g, color.b, color.a / 3};
    }
  }
  MatchStats::Count(&MatchStats::deaths);
  OnDead.Raise(this);
  // The reference, unlike a plain this, turns null if the character is destroyed during the delay,
  // and the hide step is then skipped.
  Game::InvokeDelayed(
      [self = engine::Ref<Player>(this)] {
        if (self)
          self->Hide();
      },
      hideAfterKillDelay);
}

void Player::Hide() {
  for (engine::Renderer* renderer : Owner().GetComponentsInChildren<engine::Renderer>(true))
    renderer->SetEnabled(false);
}

void Player::Restore() {
  // Must precede ReturnBalance, which returns at once while the state is Dead.
  state_ = State::Wait;
  isDead_ = false;
  for (engine::Rigidbody* body : Owner().GetComponentsInChildren<engine::Rigidbody>())
    body->SetUseGravity(true);
  for (engine::Renderer* renderer : Owner().GetComponentsInChildren<engine::Renderer>(true)) {
    if (!IsSprite(*renderer))
      renderer->SetEnabled(true);
  }
  if (auto* clip = Owner().GetComponentInChildren<engine::ClipAnimation>(true))
    clip->Owner().SetActive(true);
  ReturnBalance();
  OnRestored.Raise(this);
}

void Player::EnableRagdoll(bool value) {
  PlayerSkin* skin = Skin();
  if (!skin)
    return;
  // With ragdollOnly this is true for either value, so the doll stays active and a later hit does
  // not reset its pose.
  const bool shown = value || ragdollOnly;
  if (engine::SceneObject* body = skin->obj.Get())
    body->SetActive(!shown);
  if (engine::SceneObject* doll = skin->ragdoll.Get()) {
    // Each fall starts from the rest pose, not from where the last one left the limbs.
    if (shown && !doll->ActiveSelf())
      skin->ResetRagdollPose();
    doll->SetActive(shown);
  }
}

void Player::SetIsImmortal(bool value) {
  isImmortal_ = value;
}

void Player::PlayWinAnimation() {
  PlayOnBaseLayer("Win");
}

void Player::PlayDefeatAnimation() {
  PlayOnBaseLayer("Defeat");
}

void Player::PlayWaitAnimation() {
  PlayOnBaseLayer("Wait");
}

void Player::PlayOnBaseLayer(const char* state) {
  if (engine::Animator* a = animator())
    a->Play(state, 0);
}

// Contacts --------------------------------------------------------------------------------------

void Player::OnCollisionEnter(const engine::Collision& collision) {
  if (collision.contacts.empty())
    return;
  // The normal points from the other side toward this character.
  const Vec3 n = collision.contacts.front().normal;
  if (collision.collider && collision.collider->Owner().tag == kTestBallTag)
    Hit(-n * hitPower);
  engine::SceneObject* other = collision.gameObject;
  if (!other || other->Root().tag != GameTags::Player)
    return;
  const int roll = engine::Random::Range(0, 100);
  // At the default 10, rolls 0 to 10 go on and 11 to 99 stop here; a negative chance stops all of
  // them.
  if (chanceToHitPlayer < static_cast<float>(roll))
    return;
  Player* target = other->GetComponent<Player>();
  if (!target)
    return;
  // Only the one that faces the point of contact more directly knocks the other over.
  const float mine = engine::AngleDegrees(Owner().Forward(), -n);
  // Smaller means facing the contact more squarely. With 20 degrees against 60 the target is hit
  // and pushed away from this character; on a tie this side does nothing.
  const float theirs = engine::AngleDegrees(target->Owner().Forward(), n);
  if (mine < theirs)
    target->Hit(-n * hitPower);
}

// Skins -----------------------------------------------------------------------------------------

void Player::RespawnSkin(const engine::TemplateRef<PlayerSkin>& prefab) {
  const engine::TemplateRef<PlayerSkin> used = prefab ? prefab : standartSkinPrefab;
  // Without any template the character keeps what it wears.
  if (!used)
    return;
  currentSkinPrefab_ = used;
  engine::Color color;
  bool carry = false;
  if (PlayerSkin* old = Skin()) {
    for (const engine::Ref<engine::Renderer>& r : old->coloredRenderers) {
      if (r && r->HasMaterial()) {
        // The first coloured renderer with a material stands for the whole skin; its colour is
        // copied before the old skin is destroyed.
        color = r->sharedMaterial->color;
        break;
      }
    }
    GetScene().Destroy(old->Owner());
    carry = true;
  }
  PlayerSkin* skin = used.Instantiate(GetScene(), &Owner());
  skin_ = skin;
  animator_ = nullptr;
  if (!skin)
    return;
  skin->Owner().SetLocalPosition(Vec3(0));
  skin->Owner().SetLocalRotation(engine::QuatIdentity());
  skin->ConnectToPlayer();
  if (engine::SceneObject* body = skin->obj.Get())
    animator_ = body->GetComponentInChildren<engine::Animator>(true);
  if (carry)
    SetColor(color);
  EnableRagdoll(false);
  // The fresh skin takes no part in the fall, so a hit in progress ends here and the running
  // HitTimer leaves the new state alone.
  if (state_ == State::Hitted)
    ReturnBalance();
}

void Player::SetColor(engine::Color color) {
  if (PlayerSkin* skin = Skin())
    skin->SetColor(color);
}

engine::Collider* Player::SkinCollider() const {
  const PlayerSkin* skin = Skin();
  return skin ? skin->GetCollider() : nullptr;
}
