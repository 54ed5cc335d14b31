/*
 * Draws skins from a small pool with GetRandomSkins and checks how many come back, that none
 * repeats and that the pool itself stays as it was. The parameterised test writes three skin
 * templates with ids 1 to 3 into the test content, loads them into the pool and then asks for a
 * negative, zero, partial, full or excessive count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "game/ai/AISkinSettings.h"
#include "tests/fixtures/SceneFixture.h"

namespace {

struct SkinCountCase {
  const char* name;
  int count;
  size_t picked;
};

class AISkinSettingsPicks : public arena::testing::SceneFixture,
                            public ::testing::WithParamInterface<SkinCountCase> {};

TEST_P(AISkinSettingsPicks, GiveDistinctSkinsClampedToThePool) {
  AISkinSettings pool;
  for (int id = 1; id <= 3; ++id) {
    const std::string path = "templates/test/skin" + std::to_string(id) + ".json";
    AddContent(path,
               R"({ "components": [{ "type": "PlayerSkin", "id": )" + std::to_string(id) + " }] }");
    pool.skins.emplace_back(Assets().LoadTemplate(path));
  }
  // A copy, so that a draw which shuffles or removes entries in place shows up in the last check.
  const auto before = pool.skins;
  const std::vector<engine::TemplateRef<PlayerSkin>> picked = pool.GetRandomSkins(GetParam().count);
  EXPECT_EQ(picked.size(), GetParam().picked);
  std::set<int> ids;
  for (const auto& skin : picked)
    ids.insert(skin.Prototype()->id);
  // The set drops repeated ids, so a skin picked twice would leave it smaller than the list.
  EXPECT_EQ(ids.size(), picked.size());
  EXPECT_TRUE(std::equal(before.begin(), before.end(), pool.skins.begin(), pool.skins.end()));
}

INSTANTIATE_TEST_SUITE_P(Cases, AISkinSettingsPicks,
                         ::testing::Values(SkinCountCase{"Negative", -1, 0},
                                           SkinCountCase{"None", 0, 0}, SkinCountCase{"Some", 2, 2},
                                           SkinCountCase{"Exactly", 3, 3},
                                           SkinCountCase{"MoreThanThePool", 5, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AISkinSettingsPicks, AnEmptyPoolGivesNothing) {
  AISkinSettings pool;
  EXPECT_TRUE(pool.GetRandomSkins(4).empty());
}

}  // namespace
