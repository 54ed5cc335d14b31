/*
 * Turns match happenings into audio cues along two paths. Deaths and launches arrive through
 * static events, subscribed to while the component is enabled. Falls and close passes are found by
 * polling in Update, which compares each character's state and each charge's distance with the
 * values remembered from earlier updates. Entries whose object is gone are dropped before that
 * comparison.
 */
#include "game/sound/MatchSounds.h"

#include <algorithm>

#include "engine/audio/Audio.h"
#include "engine/content/TypeBuilder.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "game/hazards/WeaponCharge.h"
#include "game/match/Game.h"

namespace {

// How far to the side a close pass is placed at most (-1 left .. 1 right).
constexpr float kPassPan = 0.7f;
// The distance of a charge not yet looked at.
constexpr float kUnseen = 1e30f;

// Distance along the floor.
float FloorDistance(engine::Vec3 a, engine::Vec3 b) {
  return glm::length(engine::Vec2(a.x - b.x, a.z - b.z));
}

}  // namespace

void MatchSounds::OnEnable() {
  Player::OnDead.Subscribe(this, &MatchSounds::OnDead);
  WeaponCharge::OnLaunchBullet.Subscribe(this, &MatchSounds::OnLaunch);
}

void MatchSounds::OnDisable() {
  Player::OnDead.Unsubscribe(this, &MatchSounds::OnDead);
  WeaponCharge::OnLaunchBullet.Unsubscribe(this, &MatchSounds::OnLaunch);
  // With the memory emptied, the first look at each character after re-enabling records its state
  // without a sound, so a fall that began meanwhile stays silent.
  characters_.clear();
  charges_.clear();
}

void MatchSounds::OnDead(Player* player) {
  engine::Audio* audio = GetScene().audio;
  if (!audio || !player)
    return;
  const Game* game = Game::Instance();
  audio->Play(game && game->localPlayer() == player ? localDeathCue : deathCue);
}

void MatchSounds::OnLaunch(WeaponCharge* charge) {
  // A charge that stands still cannot pass anyone, so it is not followed.
  if (charge && charge->moving && charge->moveSpeed != 0)
    charges_.push_back({engine::Ref<WeaponCharge>(charge), kUnseen, false});
}

void MatchSounds::Watch(Player* player, bool local) {
  if (!player)
    return;
  const auto it = std::find_if(characters_.begin(), characters_.end(),
                               [player](const Character& c) { return c.player.Get() == player; });
  if (it == characters_.end()) {
    characters_.push_back({engine::Ref<Player>(player), player->state()});
    return;
  }
  const Player::State now = player->state();
  // Only the change into Hitted sounds; a character that stays down over many updates is heard
  // once.
  if (now == Player::State::Hitted && it->state != Player::State::Hitted) {
    if (engine::Audio* audio = GetScene().audio)
      audio->Play(local ? localHitCue : hitCue);
  }
  it->state = now;
}

void MatchSounds::FollowCharges(const Player& local) {
  const engine::Vec3 at = local.Owner().Position();
  for (Passing& p : charges_) {
    WeaponCharge* charge = p.charge.Get();
    if (!charge || !charge->Owner().ActiveInHierarchy())
      continue;
    const engine::Vec3 position = charge->Owner().Position();
    const float distance = FloorDistance(position, at);
    // The first look always lands here, as any real distance is below kUnseen, and leaves
    // approached false. Distances of 5, 3, 1.2 and 1.5 set nearest to 5, 3 and 1.2, with
    // approached true from the second on; 1.5 then falls through, and 1.2 is within the default
    // reach of 1.6, so the pass sounds.
    if (distance <= p.nearest) {
      p.approached = p.nearest != kUnseen;
      p.nearest = distance;
      continue;
    }
    // It came nearer, within reach, and now moves away: it has just gone past. One that only
    // ever moved away passed nobody.
    if (p.approached && p.nearest < closePassDistance) {
      // Looked up only for a pass heard: finding the camera walks the scene.
      const engine::Camera* camera = engine::Camera::Main(GetScene());
      const engine::Vec3 right = camera ? camera->Owner().Right() : engine::Vec3(1, 0, 0);
      // Offset to the camera's right as a share of the reach: 0.8 units at a reach of 1.6 gives
      // 0.5, and a pan of 0.35. The charge is already moving away and may be beyond the reach,
      // hence the clamp below.
      const float side = glm::dot(position - at, right) / std::max(closePassDistance, 1e-3f);
      if (engine::Audio* audio = GetScene().audio)
        audio->Play(closePassCue, std::clamp(side, -1.0f, 1.0f) * kPassPan);
    }
    // Retires the entry whether or not it was heard, so it sounds at most once. The next Update
    // erases it, which leaves the vector unchanged during this loop.
    p.charge = {};
  }
}

void MatchSounds::Update() {
  std::erase_if(characters_, [](const Character& c) { return !c.player; });
  std::erase_if(charges_, [](const Passing& p) { return !p.charge; });
  const Game* game = Game::Instance();
  if (!game)
    return;
  Player* local = game->localPlayer();
  Watch(local, true);
  for (const engine::Ref<Player>& enemy : game->enemies())
    Watch(enemy.Get(), false);
  if (local && !local->isDead())
    FollowCharges(*local);
}

void MatchSounds::Describe(engine::TypeBuilder<MatchSounds>& t) {
  t.Field("hitCue", &MatchSounds::hitCue);
  t.Field("localHitCue", &MatchSounds::localHitCue);
  t.Field("deathCue", &MatchSounds::deathCue);
  t.Field("localDeathCue", &MatchSounds::localDeathCue);
  t.Field("closePassCue", &MatchSounds::closePassCue);
  t.Field("closePassDistance", &MatchSounds::closePassDistance);
}
