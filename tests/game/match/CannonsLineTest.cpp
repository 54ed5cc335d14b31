/*
 * Checks the line drawn through the cannon points of a level. RingLevel writes a level template
 * whose point positions encode their number and array place, BuildRing starts a match with it, and
 * the tests read the line after the waiting time, when it has been drawn.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/LineRenderer.h"
#include "tests/fixtures/builders/HazardBuilders.h"
#include "tests/game/match/MatchFixture.h"

namespace {

using engine::Vec3;

// A level whose cannon ring has points numbered as given, the point numbered n standing at
// x = n (so a line point's x tells which point it went through), in array order.
std::string RingLevel(const std::vector<int>& numbers) {
  // Point i gets x = number and z = i: for {3, 1} the first stands at (3, 0, 0) and the second at
  // (1, 0, 1).
  std::string points;
  for (size_t i = 0; i < numbers.size(); ++i) {
    const std::string n = std::to_string(numbers[i]);
    points += std::string(i ? "," : "") + R"({"name": "P)" + std::to_string(i) +
              R"(", "position": [)" + n + ", 0, " + std::to_string(i) +
              R"(], "components": [{"type": "SpawnPoint", "number": )" + n + R"(, "prefab": ")" +
              arena::builders::kCannonTemplate + R"("}]})";
  }
  return R"({"name": "Level", "components": [{"type": "Level"},
    {"type": "CannonSpawner", "place": "Ring",
     "settings": {"prefab": ")" +
         std::string(arena::builders::kCannonTemplate) + R"("}}],
    "children": [{"name": "Ring", "children": [)" +
         points + "]}]}";
}

class CannonsLine : public arena::testing::MatchFixture {
 protected:
  // The templates must be in the content before Build loads the level by its path. The line
  // renderer goes on the game's own object.
  void BuildRing(const std::vector<int>& numbers, bool draw) {
    arena::builders::AddHazardTemplates(*content);
    AddContent("templates/test/ring.json", RingLevel(numbers));
    Build({1}, 10, "templates/test/ring.json");
    line = match.gameObject->AddComponent<engine::LineRenderer>();
    game->drawCannonsLine = draw;
  }

  std::vector<float> LineXs() const {
    std::vector<float> xs;
    for (int i = 0; i < line->PositionCount(); ++i)
      xs.push_back(line->GetPosition(i).x);
    return xs;
  }

  engine::LineRenderer* line = nullptr;
};

TEST_F(CannonsLine, JoinsThePointsInTheOrderOfTheirNumbersAndClosesTheRing) {
  BuildRing({3, 1, 4, 2}, true);
  Step();
  game->FindGame();
  StepSeconds(game->waitingPlayersTime);
  // Four points give five positions, as the first is repeated to close the ring.
  EXPECT_EQ(LineXs(), (std::vector<float>{1, 2, 3, 4, 1}));
}

TEST_F(CannonsLine, PointsWithTheSameNumberKeepTheirArrayOrder) {
  BuildRing({2, 1, 2}, true);
  Step();
  game->FindGame();
  StepSeconds(game->waitingPlayersTime);
  ASSERT_EQ(line->PositionCount(), 4);
  // Both points numbered 2 stand at x = 2; their z gives their place in the array.
  EXPECT_EQ(line->GetPosition(1).z, 0.0f);
  // The order by number is 1, 2, 2 and the closing 1. The equal ones must keep z = 0 before z = 2,
  // which a sort that is not stable would not guarantee.
  EXPECT_EQ(line->GetPosition(2).z, 2.0f);
}

TEST_F(CannonsLine, WithTheFlagClearedTheLineKeepsWhatItShowed) {
  BuildRing({1, 2}, false);
  // A single position at 9 matches no point of the ring, so a redraw, which would give 1, 2, 1,
  // cannot be mistaken for it.
  line->SetPositionCount(1);
  line->SetPosition(0, Vec3(9, 9, 9));
  Step();
  game->FindGame();
  StepSeconds(game->waitingPlayersTime);
  EXPECT_EQ(LineXs(), (std::vector<float>{9}));
}

// An empty ring has no first point to close with, so the line must stay at its zero positions.
TEST_F(CannonsLine, ALevelWithoutCannonPointsLeavesTheLineAsItIs) {
  BuildRing({}, true);
  Step();
  game->FindGame();
  StepSeconds(game->waitingPlayersTime);
  EXPECT_EQ(line->PositionCount(), 0);
}

}  // namespace
