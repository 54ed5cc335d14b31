/*
 * Checks the SystemExt helpers for random picks, clamping, list neighbours, list subtraction and
 * reading values through registered type descriptions. The random tests seed a second generator
 * alike and compare its draws with what the helper did, so no fixed random numbers are written
 * down. The type tests describe small probe classes whose fields hold distinct numbers, which lets
 * a result show which fields it was read from and in what order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/TypeBuilder.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"
#include "game/util/SystemExt.h"
#include "tests/fixtures/SceneFixture.h"

namespace {

using Ints = std::vector<int>;

// Takes a copy, so the caller's list keeps its order. Comparing two sorted lists ignores order but
// still counts duplicates.
Ints Sorted(Ints v) {
  std::sort(v.begin(), v.end());
  return v;
}

// ---- Shuffle and picks --------------------------------------------------------------------

TEST(SystemExtShuffle, ListsOfZeroOrOneElementStayAndDrawNothing) {
  SystemExt::Seed(5);
  Ints none;
  Ints one{7};
  SystemExt::Shuffle(none);
  SystemExt::Shuffle(one);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(one, Ints{7});
  // A generator with the same seed still agrees on its next number, which shows that neither
  // Shuffle call consumed a draw.
  engine::RandomGenerator fresh(5);
  EXPECT_EQ(SystemExt::rng.NextU32(), fresh.NextU32());
}

TEST(SystemExtShuffle, TwoElementsSwapExactlyWhenTheDrawGivesZero) {
  int swapped = 0, kept = 0;
  for (uint32_t seed = 1; seed <= 32; ++seed) {
    SystemExt::Seed(seed);
    // Repeats the single draw Shuffle makes for two elements. The upper bound is exclusive, so it
    // is 0 or 1: 0 exchanges the two elements, 1 leaves them in place.
    const int draw = engine::RandomGenerator(seed).Range(0, 2);
    Ints list{1, 2};
    SystemExt::Shuffle(list);
    EXPECT_EQ(list, draw == 0 ? (Ints{2, 1}) : (Ints{1, 2})) << "seed " << seed;
    (draw == 0 ? swapped : kept)++;
  }
  // Makes sure the 32 seeds covered both outcomes; otherwise the loop could pass having tested
  // just one.
  EXPECT_GT(swapped, 0);
  EXPECT_GT(kept, 0);
}

TEST(SystemExtShuffle, KeepsEveryElement) {
  SystemExt::Seed(11);
  // The repeated 1 matters: a shuffle that lost one copy or doubled another element would change
  // the sorted list.
  Ints list{5, 1, 4, 1, 3, 9, 2};
  const Ints before = list;
  SystemExt::Shuffle(list);
  EXPECT_EQ(Sorted(list), Sorted(before));
}

// One call of RandomValues. The expected pick count is count limited to the range from 0 to the
// list size; without cloning, the same number is missing from the caller's list afterwards.
struct PickCase {
  const char* name;
  Ints list;
  int count;
  bool cloneList;
  size_t picked;
  size_t left;  // elements the caller's list still holds
};

// The instantiation registers this suite under the prefix "Cases/", so the plain TEST further down
// can use the same suite name without clashing with this fixture.
class SystemExtRandomValues : public ::testing::TestWithParam<PickCase> {};

TEST_P(SystemExtRandomValues, PicksDistinctPositionsAndTakesThemOnlyWithoutCloning) {
  const PickCase& c = GetParam();
  SystemExt::Seed(3);
  Ints list = c.list;
  const Ints result = SystemExt::RandomValues(list, c.count, c.cloneList);
  EXPECT_EQ(result.size(), c.picked);
  EXPECT_EQ(list.size(), c.left);
  if (c.cloneList) {
    EXPECT_EQ(list, c.list);
    // When everything was picked, the result must be a rearrangement of the whole list, with no
    // position taken twice.
    if (c.picked == c.list.size()) {
      EXPECT_EQ(Sorted(result), Sorted(c.list));
    }
  } else {
    // Without cloning, the picks are moved out of the list, so what is left plus what was picked
    // must add up to the original.
    Ints rejoined = list;
    rejoined.insert(rejoined.end(), result.begin(), result.end());
    EXPECT_EQ(Sorted(rejoined), Sorted(c.list));
  }
}

// Asking for 9 of 5 elements gives 5, and taking 2 of 5 leaves 3. In {7, 7} both elements are
// picked, since picks differ by position and not by value.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemExtRandomValues,
    ::testing::Values(PickCase{"CountZero", {1, 2, 3, 4, 5}, 0, false, 0, 5},
                      PickCase{"CountNegative", {1, 2, 3, 4, 5}, -3, false, 0, 5},
                      PickCase{
                          "CountAboveSizeGivesEveryElementOnce", {1, 2, 3, 4, 5}, 9, true, 5, 5},
                      PickCase{"AllWithoutCloningEmptiesTheList", {1, 2, 3, 4, 5}, 5, false, 5, 0},
                      PickCase{"SomeWithoutCloningTakesThem", {1, 2, 3, 4, 5}, 2, false, 2, 3},
                      PickCase{"EqualElementsAtTwoPositions", {7, 7}, 2, true, 2, 2},
                      PickCase{"EmptyList", {}, 3, true, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SystemExtRandomValues, TheSameSeedRepeatsThePicks) {
  Ints list{1, 2, 3, 4, 5, 6, 7, 8};
  SystemExt::Seed(42);
  const Ints first = SystemExt::RandomValues(list, 4, true);
  SystemExt::Seed(42);
  EXPECT_EQ(SystemExt::RandomValues(list, 4, true), first);
}

// RandomValue draws from engine::Random, not from the SystemExt::rng that Shuffle uses, so this is
// the source that has to be seeded here.
TEST(SystemExtRandomValue, ListDrawsItsIndexFromTheEngineSource) {
  const std::vector<std::string> list{"a", "b", "c", "d"};
  for (uint64_t seed : {1u, 2u, 3u, 4u}) {
    engine::Random::Seed(seed);
    const int index = engine::RandomGenerator(seed).Range(0, 4);
    EXPECT_EQ(SystemExt::RandomValue(list), list[index]);
  }
  EXPECT_EQ(SystemExt::RandomValue(std::vector<std::string>{}), "");
}

TEST(SystemExtRandomValue, DictionaryPicksAmongItsValuesInKeyOrder) {
  // The entries are written out of order on purpose: std::map iterates by ascending key, so index
  // 0 means "a" and not "c".
  const std::map<int, std::string> names{{3, "c"}, {1, "a"}, {2, "b"}};
  const std::vector<std::string> inKeyOrder{"a", "b", "c"};
  for (uint64_t seed : {1u, 2u, 3u, 4u}) {
    engine::Random::Seed(seed);
    const int index = engine::RandomGenerator(seed).Range(0, 3);
    EXPECT_EQ(SystemExt::RandomValue(&names), inKeyOrder[index]);
  }
}

TEST(SystemExtRandomValue, AbsentOrEmptyDictionaryGivesTheDefault) {
  const std::map<int, std::shared_ptr<int>> empty;
  // Typed null pointers are needed because a bare nullptr would not let the template deduce the
  // key and value types.
  const std::map<int, std::shared_ptr<int>>* absent = nullptr;
  const std::map<std::string, int>* absentNumbers = nullptr;
  EXPECT_EQ(SystemExt::RandomValue(&empty), nullptr);
  EXPECT_EQ(SystemExt::RandomValue(absent), nullptr);
  EXPECT_EQ(SystemExt::RandomValue(absentNumbers), 0);
}

// ---- Clamp, neighbours, subtraction -------------------------------------------------------

// Ordered by key only, so the tag tells which argument came back.
struct Tagged {
  // Two values with equal keys compare equal whatever their tags, so a tie at a bound still
  // reveals which argument was returned.
  int key;
  char tag;
  auto operator<=>(const Tagged& o) const { return key <=> o.key; }
  bool operator==(const Tagged& o) const { return key == o.key; }
};

struct ClampCase {
  const char* name;
  Tagged val, min, max;
  char returned;
};

class SystemExtClamp : public ::testing::TestWithParam<ClampCase> {};

TEST_P(SystemExtClamp, ReturnsTheArgumentTheMinFirstRuleNames) {
  const ClampCase& c = GetParam();
  EXPECT_EQ(SystemExt::Clamp(c.val, c.min, c.max).tag, c.returned);
}

// The rule is: below min gives min, otherwise above max gives max, otherwise the value itself,
// also at either bound. With crossed bounds 8 and 3 the order of the tests decides: 5 is below 8
// and gives min, while 8 is not below 8 but is above 3 and gives max.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemExtClamp,
    ::testing::Values(ClampCase{"Below", {1, 'v'}, {3, 'n'}, {8, 'x'}, 'n'},
                      ClampCase{"Above", {9, 'v'}, {3, 'n'}, {8, 'x'}, 'x'},
                      ClampCase{"Inside", {5, 'v'}, {3, 'n'}, {8, 'x'}, 'v'},
                      ClampCase{"EqualToMin", {3, 'v'}, {3, 'n'}, {8, 'x'}, 'v'},
                      ClampCase{"EqualToMax", {8, 'v'}, {3, 'n'}, {8, 'x'}, 'v'},
                      ClampCase{"CrossedBelowMin", {5, 'v'}, {8, 'n'}, {3, 'x'}, 'n'},
                      ClampCase{"CrossedAtMin", {8, 'v'}, {8, 'n'}, {3, 'x'}, 'x'},
                      ClampCase{"CrossedAboveMin", {9, 'v'}, {8, 'n'}, {3, 'x'}, 'x'}),
    [](const auto& info) { return std::string(info.param.name); });

struct NeighbourCase {
  const char* name;
  // No value here stands for a null list pointer, which is a different case from an empty list.
  std::optional<Ints> list;
  int current, next, prev;
};

class SystemExtNeighbours : public ::testing::TestWithParam<NeighbourCase> {};

TEST_P(SystemExtNeighbours, WrapAroundTheEnds) {
  const NeighbourCase& c = GetParam();
  const Ints* list = c.list ? &*c.list : nullptr;
  EXPECT_EQ(SystemExt::GetNextOrDefault(list, c.current), c.next);
  EXPECT_EQ(SystemExt::GetPrevOrDefault(list, c.current), c.prev);
}

// A missing element gives the first as next and the last as previous. In {5, 6, 5, 7} the first 5
// counts, so next is 6 and previous wraps to 7; the second 5 would give 7 and 6. With an empty or
// null list the current value comes back.
INSTANTIATE_TEST_SUITE_P(Cases, SystemExtNeighbours,
                         ::testing::Values(NeighbourCase{"Middle", Ints{1, 2, 3}, 2, 3, 1},
                                           NeighbourCase{"Last", Ints{1, 2, 3}, 3, 1, 2},
                                           NeighbourCase{"First", Ints{1, 2, 3}, 1, 2, 3},
                                           NeighbourCase{"OnlyElement", Ints{4}, 4, 4, 4},
                                           NeighbourCase{"Missing", Ints{1, 2, 3}, 9, 1, 3},
                                           NeighbourCase{"FirstOccurrenceCounts", Ints{5, 6, 5, 7},
                                                         5, 6, 7},
                                           NeighbourCase{"EmptyList", Ints{}, 9, 9, 9},
                                           NeighbourCase{"AbsentList", std::nullopt, 9, 9, 9}),
                         [](const auto& info) { return std::string(info.param.name); });

struct RemoveCase {
  const char* name;
  Ints list;
  std::optional<Ints> remove;
  Ints expected;
};

class SystemExtRemovePart : public ::testing::TestWithParam<RemoveCase> {};

TEST_P(SystemExtRemovePart, EachRemovedOccurrenceTakesOneFirstOccurrence) {
  const RemoveCase& c = GetParam();
  Ints list = c.list;
  std::optional<Ints> remove = c.remove;
  SystemExt::RemovePart(list, remove ? &*remove : nullptr);
  EXPECT_EQ(list, c.expected);
  // The list of removals is only read and must come out unchanged.
  EXPECT_EQ(remove, c.remove);
}

// Each entry removes one match: taking 1 from {1, 2, 1, 3, 1} leaves {2, 1, 3, 1}, and the second
// 1 leaves {2, 3, 1}.
INSTANTIATE_TEST_SUITE_P(
    Cases, SystemExtRemovePart,
    ::testing::Values(RemoveCase{"ElementTwiceRemovesTwo", {1, 2, 1, 3, 1}, Ints{1, 1}, {2, 3, 1}},
                      RemoveCase{"InRemoveListOrder", {1, 2, 3}, Ints{3, 1}, {2}},
                      RemoveCase{"NotInListChangesNothing", {1, 2}, Ints{9, 8}, {1, 2}},
                      RemoveCase{"AbsentRemoveList", {1, 2}, std::nullopt, {1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SystemExtRemovePartEdges, NullElementsRemoveNothing) {
  const int a = 1, b = 2;
  std::vector<const int*> list{&a, nullptr, &b};
  // The null entry is skipped even though the list contains a null, while the entry after it still
  // takes effect.
  const std::vector<const int*> remove{nullptr, &b};
  SystemExt::RemovePart(list, &remove);
  EXPECT_EQ(list, (std::vector<const int*>{&a, nullptr}));
}

TEST(SystemExtRemovePartEdges, RemovingAListFromItselfEmptiesIt) {
  Ints list{1, 2, 2, 3};
  // Both arguments are the same vector, so every erase also changes the list of removals. A plain
  // loop over it would use invalidated iterators or step over elements.
  SystemExt::RemovePart(list, &list);
  EXPECT_TRUE(list.empty());
}

// ---- Types and properties -----------------------------------------------------------------

class PropertyProbe : public engine::Component {
 public:
  float speed = 1;
  float oldSpeed = 2;
  int count = 3;
  std::vector<float> weights{4, 5};
  float last = 6;
  // The order of these calls is the order in which FindProperties returns the values. A vector
  // field contributes its elements at its own place, so the floats read 1, 4, 5, 6.
  static void Describe(engine::TypeBuilder<PropertyProbe>& t) {
    t.Field("speed", &PropertyProbe::speed);
    // Stays registered but is left out of the results, so the value 2 must not appear in any of
    // them.
    t.Field("oldSpeed", &PropertyProbe::oldSpeed).Obsolete();
    t.Field("count", &PropertyProbe::count);
    t.Field("weights", &PropertyProbe::weights);
    t.Field("last", &PropertyProbe::last);
  }
};

class DerivedProbe : public PropertyProbe {
 public:
  float extra = 7;
  static void Describe(engine::TypeBuilder<DerivedProbe>& t) {
    // Declaring the base comes first, which puts the inherited fields ahead of extra and also
    // makes the subclass check work.
    t.Base<PropertyProbe>();
    t.Field("extra", &DerivedProbe::extra);
  }
};

class GrandProbe : public DerivedProbe {
 public:
  // Adds no fields; it serves to check that the subclass test climbs more than one level.
  static void Describe(engine::TypeBuilder<GrandProbe>& t) { t.Base<DerivedProbe>(); }
};

class ProbeRecord : public engine::Record {
 public:
  float weight = 8;
  std::vector<int> counts{9, 10};
  static void Describe(engine::TypeBuilder<ProbeRecord>& t) {
    t.Field("weight", &ProbeRecord::weight);
    t.Field("counts", &ProbeRecord::counts);
  }
};

struct ProbeValue {
  float x = 11;
  static void Describe(engine::TypeBuilder<ProbeValue>& t) { t.Field("x", &ProbeValue::x); }
};

// The gaps between the values matter: the next value has to come from the registered list, not
// from adding one. LooseLane is deliberately not registered.
enum class Lane { Left = 0, Middle = 5, Right = 7 };
enum class LooseLane { A, B };

using Floats = std::vector<float>;

class SystemExtTypes : public arena::testing::SceneFixture {
 protected:
  // The fixture is built anew for each test while the registry is a single shared instance, so
  // these names are registered repeatedly when the whole suite runs.
  SystemExtTypes() {
    engine::TypeRegistry& r = engine::TypeRegistry::Instance();
    r.Register<PropertyProbe>("SystemExtTest.PropertyProbe");
    r.Register<DerivedProbe>("SystemExtTest.DerivedProbe");
    r.Register<GrandProbe>("SystemExtTest.GrandProbe");
    r.Register<ProbeRecord>("SystemExtTest.ProbeRecord");
    r.Register<ProbeValue>("SystemExtTest.ProbeValue");
    r.RegisterEnum<Lane>("SystemExtTest.Lane", {{"Left", 0}, {"Middle", 5}, {"Right", 7}});
  }

  template <class T>
  static const engine::TypeInfo& Info() {
    // The lookup result is dereferenced unchecked, so T must be registered. Renderer, used below,
    // is not registered by this fixture and has to be known to the registry already.
    return *engine::TypeRegistry::Instance().Of<T>();
  }
  PropertyProbe& AddProbe(engine::SceneObject& o, float speed) {
    auto* p = o.AddComponent<PropertyProbe>();
    p->speed = speed;
    return *p;
  }
};

TEST_F(SystemExtTypes, SameOrSubclassFollowsTheRegisteredBases) {
  EXPECT_TRUE(SystemExt::IsSameOrSubclass(Info<DerivedProbe>(), Info<DerivedProbe>()));
  EXPECT_TRUE(SystemExt::IsSameOrSubclass(Info<DerivedProbe>(), Info<PropertyProbe>()));
  EXPECT_TRUE(SystemExt::IsSameOrSubclass(Info<GrandProbe>(), Info<PropertyProbe>()));
  // The arguments are not interchangeable: the first is the possible subclass, the second the
  // base.
  EXPECT_FALSE(SystemExt::IsSameOrSubclass(Info<PropertyProbe>(), Info<DerivedProbe>()));
  EXPECT_FALSE(SystemExt::IsSameOrSubclass(Info<engine::Renderer>(), Info<PropertyProbe>()));
}

TEST_F(SystemExtTypes, PropertiesOfOneObjectComeInDeclarationOrderWithoutObsoleteOnes) {
  engine::SceneObject& o = scene->CreateObject("o");
  const engine::Component* probe = o.AddComponent<DerivedProbe>();
  // Read as its run-time type: the derived field follows the base ones.
  EXPECT_EQ(SystemExt::FindProperties<float>(probe), (Floats{1, 4, 5, 6, 7}));
  // Fields match by exact type, so count appears here and not among the floats.
  EXPECT_EQ(SystemExt::FindProperties<int>(probe), (Ints{3}));
  EXPECT_TRUE(SystemExt::FindProperties<std::string>(probe).empty());

  const auto record = std::make_shared<ProbeRecord>();
  EXPECT_EQ(SystemExt::FindProperties<float>(record.get()), (Floats{8}));
  EXPECT_EQ(SystemExt::FindProperties<int>(record.get()), (Ints{9, 10}));
  const ProbeValue value;
  EXPECT_EQ(SystemExt::FindProperties<float>(&value), (Floats{11}));

  // The cast gives the null a type the template can work with; a null object yields an empty
  // result.
  EXPECT_TRUE(SystemExt::FindProperties<float>(static_cast<const ProbeRecord*>(nullptr)).empty());
  const engine::Component* unregistered = o.AddComponent<engine::Component>();
  EXPECT_TRUE(SystemExt::FindProperties<float>(unregistered).empty());
}

TEST_F(SystemExtTypes, PropertiesOfAHierarchySkipInactiveObjects) {
  engine::SceneObject& root = scene->CreateObject("root");
  engine::SceneObject& a = scene->CreateObject("a", &root);
  engine::SceneObject& aChild = scene->CreateObject("aChild", &a);
  engine::SceneObject& hidden = scene->CreateObject("hidden", &root);
  engine::SceneObject& b = scene->CreateObject("b", &root);
  root.AddComponent<engine::Renderer>();
  PropertyProbe& rootProbe = AddProbe(root, 10);
  AddProbe(a, 20).SetEnabled(false);  // disabled components still count
  AddProbe(aChild, 30);
  AddProbe(hidden, 40);
  AddProbe(b, 50);
  hidden.SetActive(false);
  // Passing true includes inactive objects, so hidden loses its weights too. Each probe is left
  // with two floats, its own speed and last, which is 6.
  for (PropertyProbe* p : root.GetComponentsInChildren<PropertyProbe>(true))
    p->weights.clear();

  // The walk is depth first: root, a, aChild, b. The values 40 and 6 of hidden are missing because
  // it is inactive.
  const Floats expected{10, 6, 20, 6, 30, 6, 50, 6};
  EXPECT_EQ(SystemExt::FindProperties<float>(root), expected);
  // Passing a component by reference searches the hierarchy of its object, whereas the pointers in
  // the previous test read just the one component.
  EXPECT_EQ(SystemExt::FindProperties<float>(rootProbe), expected);
  root.SetActive(false);
  EXPECT_TRUE(SystemExt::FindProperties<float>(root).empty());
}

TEST_F(SystemExtTypes, NextEnumValueFollowsTheRegisteredOrderAndWraps) {
  EXPECT_EQ(SystemExt::NextEnumValue(Lane::Left), Lane::Middle);
  EXPECT_EQ(SystemExt::NextEnumValue(Lane::Middle), Lane::Right);
  EXPECT_EQ(SystemExt::NextEnumValue(Lane::Right), Lane::Left);
  // The value 3 lies between registered ones but is none of them, so it comes back unchanged, as
  // does a value of an unregistered enum.
  EXPECT_EQ(SystemExt::NextEnumValue(static_cast<Lane>(3)), static_cast<Lane>(3));
  EXPECT_EQ(SystemExt::NextEnumValue(LooseLane::A), LooseLane::A);
}

}  // namespace
