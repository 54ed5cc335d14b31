/*
 * Checks that SpriteShadowCaster copies its two shadow flags to the Renderer on the same object,
 * in the first frame and again when OnValidate is called. The parameterised test covers the first
 * frame; the others cover an edit made later and an object that has no renderer.
 */
#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"
#include "game/util/SpriteShadowCaster.h"
#include "tests/fixtures/SceneFixture.h"

namespace {

struct ShadowCase {
  const char* name;
  bool castShadow;
  bool receiveShadow;
};

class SpriteShadowCasterTest : public arena::testing::SceneFixture,
                               public ::testing::WithParamInterface<ShadowCase> {};

TEST_P(SpriteShadowCasterTest, FirstFrameAppliesBothFlagsToTheRenderer) {
  const ShadowCase& c = GetParam();
  engine::SceneObject& sprite = scene->CreateObject("sprite");
  auto* renderer = sprite.AddComponent<engine::Renderer>();
  // The renderer starts with the opposite of both expected values, so the test passes only if the
  // component really wrote them.
  renderer->castShadows = !c.castShadow;
  renderer->receiveShadows = !c.receiveShadow;
  auto* caster = sprite.AddComponent<SpriteShadowCaster>();
  caster->castShadow = c.castShadow;
  caster->receiveShadow = c.receiveShadow;

  Step();
  EXPECT_EQ(renderer->castShadows, c.castShadow);
  EXPECT_EQ(renderer->receiveShadows, c.receiveShadow);
}

// The two mixed cases would expose flags that were swapped on the way to the renderer.
INSTANTIATE_TEST_SUITE_P(Cases, SpriteShadowCasterTest,
                         ::testing::Values(ShadowCase{"BothClear", false, false},
                                           ShadowCase{"OnlyCast", true, false},
                                           ShadowCase{"OnlyReceive", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

using SpriteShadowCasterEdit = arena::testing::SceneFixture;

TEST_F(SpriteShadowCasterEdit, AnEditReappliesTheFlags) {
  engine::SceneObject& sprite = scene->CreateObject("sprite");
  auto* renderer = sprite.AddComponent<engine::Renderer>();
  auto* caster = sprite.AddComponent<SpriteShadowCaster>();
  Step();
  // Both flags are on by default, so this confirms the starting state that the edit below has to
  // change.
  ASSERT_TRUE(renderer->castShadows);

  caster->castShadow = false;
  // No Step follows: OnValidate has to reach the renderer at once, and the flag that was not
  // edited must stay set.
  caster->OnValidate();
  EXPECT_FALSE(renderer->castShadows);
  EXPECT_TRUE(renderer->receiveShadows);
}

TEST_F(SpriteShadowCasterEdit, WithoutARendererNothingHappens) {
  engine::SceneObject& bare = scene->CreateObject("bare");
  // UpdateRenderer is called directly and then reached once more through a frame; neither may fail
  // or add a renderer.
  bare.AddComponent<SpriteShadowCaster>()->UpdateRenderer();
  Step();
  EXPECT_EQ(bare.GetComponent<engine::Renderer>(), nullptr);
}

}  // namespace
