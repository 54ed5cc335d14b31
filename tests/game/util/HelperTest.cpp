/*
 * Checks that Helper::GetChildObjectsByTag walks all levels below an object depth first and
 * returns those whose tag matches exactly. The test builds one small tree and compares the names
 * found, in order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "game/util/GameTags.h"
#include "game/util/Helper.h"
#include "tests/fixtures/SceneFixture.h"

namespace {

using HelperTest = arena::testing::SceneFixture;

// An empty reference becomes a visible placeholder, so it shows up in a failed comparison instead
// of being dereferenced.
std::vector<std::string> NamesOf(const std::vector<engine::Ref<engine::SceneObject>>& found) {
  std::vector<std::string> names;
  for (const auto& o : found)
    names.push_back(o ? o->name : "(missing)");
  return names;
}

TEST_F(HelperTest, TaggedDescendantsComeDepthFirstInSiblingOrder) {
  auto make = [this](const char* name, engine::SceneObject* parent, std::string_view tag) {
    engine::SceneObject& o = scene->CreateObject(name, parent);
    o.tag = tag;
    return &o;
  };
  engine::SceneObject* parent = make("parent", nullptr, GameTags::Event);
  engine::SceneObject* a = make("A", parent, GameTags::Event);
  engine::SceneObject* between = make("between", a, "Untagged");
  make("G", between, GameTags::Event);
  make("B", parent, GameTags::Event);
  engine::SceneObject* c = make("C", parent, "event");  // tags compare case-sensitively
  c->SetActive(false);
  make("deep", make("D", c, GameTags::Ground), GameTags::Event);

  // The parent has the tag too but is left out of its own result. G and deep are found although
  // the objects above them do not match, and deep even though C is inactive.
  EXPECT_EQ(NamesOf(Helper::GetChildObjectsByTag(*parent, GameTags::Event)),
            (std::vector<std::string>{"A", "G", "B", "deep"}));
  EXPECT_EQ(NamesOf(Helper::GetChildObjectsByTag(*parent, GameTags::Ground)),
            (std::vector<std::string>{"D"}));
  EXPECT_TRUE(Helper::GetChildObjectsByTag(*parent, GameTags::Player).empty());
}

}  // namespace
