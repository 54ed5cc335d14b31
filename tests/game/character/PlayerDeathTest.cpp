/*
 * Covers the end of a character and its return: Kill changes state, body, look and match
 * statistics and raises OnDead, a delayed step then hides the renderers, and Restore makes the
 * character playable again and raises OnRestored. A recorder subscribed to the two static events
 * stores what each character looked like at the moment of the call, so the tests can check the
 * order of changes as well as their result. The fixture gives each test a match controller, a
 * floor and one spawned character.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "game/character/Player.h"
#include "tests/fixtures/CharacterFixture.h"

namespace {

using engine::Color;
using engine::Vec3;
using State = Player::State;
namespace RC = engine::RigidbodyConstraints;

// Records what the static events of the characters report while it lives.
struct EventRecorder {
  // State and position are copied during the event because later calls change them. The pointer
  // only identifies the character and owns nothing.
  struct Entry {
    Player* player;
    State state;
    Vec3 position;
  };
  EventRecorder() {
    // The handlers capture this recorder's address, so it must stay where it was built until they
    // are unsubscribed.
    deadToken = Player::OnDead.Subscribe([this](Player* p) {
      dead.push_back({p, p->state(), p->Owner().Position()});
    });
    restoredToken = Player::OnRestored.Subscribe([this](Player* p) {
      restored.push_back({p, p->state(), p->Owner().Position()});
    });
  }
  // The events are static and outlive the test. A handler left behind would write into a destroyed
  // recorder when a later test kills or restores a character.
  ~EventRecorder() {
    Player::OnDead.Unsubscribe(deadToken);
    Player::OnRestored.Unsubscribe(restoredToken);
  }
  std::vector<Entry> dead;
  std::vector<Entry> restored;
  engine::Event<Player*>::Token deadToken;
  engine::Event<Player*>::Token restoredToken;
};

class PlayerDeath : public arena::testing::CharacterFixture {
 protected:
  void SetUp() override {
    game = &AddMatchController();
    Floor();
    player = &Spawn();
    Step();
  }
  engine::Renderer& RendererAt(const std::string& path) {
    return *Part(*player, path).GetComponent<engine::Renderer>();
  }
  static void ExpectColor(const Color& c, Color expected) {
    EXPECT_NEAR(c.r, expected.r, 1e-6f);
    EXPECT_NEAR(c.g, expected.g, 1e-6f);
    EXPECT_NEAR(c.b, expected.b, 1e-6f);
    EXPECT_NEAR(c.a, expected.a, 1e-6f);
  }

  Game* game = nullptr;
  Player* player = nullptr;
  // Built with the fixture, before SetUp spawns the character, so the restore raised by that spawn
  // is already recorded. Tests that count restores clear the list first.
  EventRecorder events;
};

TEST_F(PlayerDeath, CreationRestoresTheCharacterOnceWhereTheTemplatePutsIt) {
  events.restored.clear();
  Player& fresh = *CharacterTemplate().Instantiate(*scene);
  ASSERT_EQ(events.restored.size(), 1u);
  EXPECT_EQ(events.restored[0].player, &fresh);
  EXPECT_EQ(events.restored[0].state, State::Wait);
  EXPECT_EQ(events.restored[0].position, Vec3(0, fresh.height, 0));
  EXPECT_FALSE(fresh.isImmortal());
  EXPECT_EQ(fresh.rb()->Constraints(), RC::FreezeRotationX | RC::FreezeRotationZ);
}

TEST_F(PlayerDeath, KillStopsFreesAndPaintsTheCharacterThenRaisesOnDeadOnce) {
  player->Move(Vec3(0, 0, 1));
  Step();
  // Taken before the kill, which swaps the renderer's material for a copy.
  const auto shirtTexture = RendererAt("Body/Shirt").sharedMaterial->mainTexture;
  player->Kill();

  EXPECT_EQ(player->state(), State::Dead);
  EXPECT_TRUE(player->isDead());
  ASSERT_EQ(events.dead.size(), 1u);
  // The recorded state shows that Dead is set before the event goes out, so listeners see a
  // character that is already dead.
  EXPECT_EQ(events.dead[0].state, State::Dead);
  EXPECT_EQ(game->stats.deaths, 1);
  // "Wait" from the stop, then "Die" on the layer that holds it.
  EXPECT_EQ(player->animator()->CurrentState(0), "Wait");
  EXPECT_EQ(player->animator()->CurrentState(1), "Die");
  EXPECT_EQ(player->rb()->Constraints(), RC::None);
  // Active bodies float on; the hidden ragdoll's are left as they are.
  EXPECT_FALSE(player->rb()->UseGravity());
  EXPECT_TRUE(Body(*player, "Ragdoll/Pelvis").UseGravity());
  EXPECT_FALSE(player->Owner().Find("Nameplate")->ActiveSelf());

  // Every renderer but the sprite wears its own copy of the death material, in its old colour
  // and texture with a third of the alpha.
  const struct {
    const char* path;
    // The colour after the kill. An alpha of 0.3 comes from an original 0.9, and 1/3 from an
    // opaque one.
    Color color;
  } painted[] = {{"Body/Shirt", {1, 1, 1, 0.3f}},
                 {"Body/Face", {0.9f, 0.7f, 0.6f, 1.0f / 3}},
                 {"Ragdoll/Pelvis/Shirt", {1, 1, 1, 0.3f}}};
  for (const auto& p : painted) {
    SCOPED_TRACE(p.path);
    engine::Renderer& r = RendererAt(p.path);
    ASSERT_TRUE(r.HasOwnMaterial());
    EXPECT_NE(r.sharedMaterial, player->killed_mat);
    EXPECT_TRUE(r.sharedMaterial->transparent);  // the rest comes from the death material
    ExpectColor(r.sharedMaterial->color, p.color);
  }
  EXPECT_EQ(RendererAt("Body/Shirt").sharedMaterial->mainTexture, shirtTexture);
  EXPECT_EQ(RendererAt("Body/Face").sharedMaterial->mainTexture, nullptr);
  // The death material itself must keep its colour; tinting it in place would show on every
  // renderer that shares it.
  ExpectColor(player->killed_mat->color, {0.2f, 0.2f, 0.2f, 1});
  EXPECT_EQ(RendererAt("Body/Badge").sharedMaterial, nullptr);

  // A second kill is ignored: neither the event nor the death count moves.
  player->Kill();
  EXPECT_EQ(events.dead.size(), 1u);
  EXPECT_EQ(game->stats.deaths, 1);
}

TEST_F(PlayerDeath, TheHideStepComesAfterTheDelayAndHidesEveryRenderer) {
  player->Kill();
  // Stops 0.05 s short of the delay, and the next 0.1 s carries it 0.05 s past, so the hiding is
  // pinned to that window.
  StepSeconds(player->hideAfterKillDelay - 0.05);
  EXPECT_TRUE(RendererAt("Body/Shirt").Enabled());
  EXPECT_TRUE(RendererAt("Body/Badge").Enabled());
  StepSeconds(0.1);
  for (engine::Renderer* r : player->Owner().GetComponentsInChildren<engine::Renderer>(true))
    EXPECT_FALSE(r->Enabled()) << r->Owner().Path();
  // It stays in the scene until its owner destroys it.
  EXPECT_FALSE(player->Owner().IsDestroying());
}

TEST_F(PlayerDeath, AnImmortalCharacterCannotBeKilledUntilItIsMortalAgain) {
  player->SetIsImmortal(true);
  player->Kill();
  EXPECT_EQ(player->state(), State::Wait);
  EXPECT_FALSE(player->isDead());
  EXPECT_TRUE(events.dead.empty());
  player->SetIsImmortal(false);
  player->Kill();
  EXPECT_EQ(player->state(), State::Dead);
  // The refused kill raised nothing, so this single entry belongs to the second one.
  EXPECT_EQ(events.dead.size(), 1u);
  // Immortality does not bring the dead back.
  player->SetIsImmortal(true);
  EXPECT_TRUE(player->isDead());
}

TEST_F(PlayerDeath, TheDeathEffectAppearsWhereTheCharacterDiesUnturnedAndFree) {
  AddContent("templates/test/kill_fx.json", R"({ "name": "KillFx" })");
  player->killFX_prefab = engine::TemplateRef<engine::SceneObject>(
      Assets().LoadTemplate("templates/test/kill_fx.json"));
  // Turned and moved off the origin, so that an effect which took over the character's rotation,
  // or ignored its position, would be caught.
  player->Owner().SetPositionAndRotation(Vec3(2, 0.58f, -1), engine::AngleAxis(90, engine::kUp));
  player->Kill();
  engine::SceneObject* fx = scene->Find("KillFx");
  ASSERT_NE(fx, nullptr);
  // Without a parent the effect stays at the place of death while the body floats on.
  EXPECT_EQ(fx->Parent(), nullptr);
  EXPECT_EQ(fx->Position(), Vec3(2, 0.58f, -1));
  EXPECT_EQ(fx->Rotation(), engine::QuatIdentity());
}

TEST_F(PlayerDeath, RestoreBringsBackTheLivingLookButNotTheOldMaterials) {
  player->Kill();
  // Waits until the hide step has run, so that Restore has disabled renderers to switch back on.
  StepSeconds(player->hideAfterKillDelay + 0.1);
  events.restored.clear();
  player->Restore();

  EXPECT_EQ(player->state(), State::Wait);
  EXPECT_FALSE(player->isDead());
  ASSERT_EQ(events.restored.size(), 1u);
  EXPECT_EQ(events.restored[0].state, State::Wait);
  EXPECT_TRUE(player->rb()->UseGravity());
  EXPECT_EQ(player->rb()->Constraints(), RC::FreezeRotationX | RC::FreezeRotationZ);
  // Exact equality holds because no frame, and so no gravity, has run since Restore.
  EXPECT_EQ(player->Owner().Position().y, player->height);
  EXPECT_TRUE(player->Owner().Find("Nameplate")->ActiveSelf());
  EXPECT_TRUE(RendererAt("Body/Shirt").Enabled());
  EXPECT_TRUE(RendererAt("Ragdoll/Pelvis/Shirt").Enabled());
  EXPECT_FALSE(RendererAt("Body/Badge").Enabled());  // sprites are left to whoever shows them
  // The shirt still wears the faded copy from the kill: Restore shows the renderer again but does
  // not put its former material back.
  EXPECT_NEAR(RendererAt("Body/Shirt").sharedMaterial->color.a, 0.3f, 1e-6f);
}

}  // namespace
