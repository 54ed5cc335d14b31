/*
 * Checks that the fillDirection field of an Image loads from the name or the number of an enum
 * value, and that other values are refused with a fault at that field. Each case puts its JSON
 * text into a small template, and its `loads` flag chooses which outcome the test expects.
 */
#include <gtest/gtest.h>

#include "engine/content/ContentError.h"
#include "engine/content/Template.h"
#include "engine/ui/Image.h"
#include "tests/fixtures/SceneFixture.h"

namespace {

struct EnumCase {
  const char* name;
  // Inserted as it stands, so a name has to carry its own quotes.
  const char* value;  // the JSON of the fillDirection field
  bool loads;
};

class EnumValue : public arena::testing::SceneFixture,
                  public ::testing::WithParamInterface<EnumCase> {};

TEST_P(EnumValue, NamesOrNumbersMustNameAValue) {
  AddContent("templates/bar.json", std::string(R"({"components": [{"type": "Image",
      "fillDirection": )") + GetParam().value +
                                       "}]}");
  if (GetParam().loads) {
    auto bar = Assets().LoadTemplate("templates/bar.json");
    // The expected value is fixed, so each case that loads has to mean BottomToTop.
    EXPECT_EQ(bar->Root().GetComponent<engine::Image>()->fillDirection,
              engine::FillDirection::BottomToTop);
    return;
  }
  try {
    Assets().LoadTemplate("templates/bar.json");
    FAIL() << "loaded";
  } catch (const engine::ContentError& e) {
    EXPECT_EQ(e.Pointer(), "/components/0/fillDirection");
    EXPECT_NE(e.Problem().find("of FillDirection"), std::string::npos) << e.what();
  }
}

// 4294967298 is 2^32 + 2. Cut to 32 bits it would become 2, which loads as BottomToTop, so the
// range has to be checked on the full number.
INSTANTIATE_TEST_SUITE_P(Cases, EnumValue,
                         ::testing::Values(EnumCase{"Name", R"("BottomToTop")", true},
                                           EnumCase{"Number", "2", true},
                                           EnumCase{"UnknownName", R"("Sideways")", false},
                                           EnumCase{"NumberPastTheLast", "4", false},
                                           EnumCase{"NegativeNumber", "-1", false},
                                           EnumCase{"NumberBeyond32Bits", "4294967298", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
