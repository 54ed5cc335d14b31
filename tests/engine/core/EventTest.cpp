/*
 * Pins down the calling rules of engine::Event, engine::Callbacks and engine::RandomGenerator. In
 * the event and callback tests the callbacks append to one log, which is compared with the
 * expected entries, so a wrong order, an omission or a repeat shows in a single check. Callbacks
 * that subscribe, unsubscribe or clear from inside a raise cover changes to the list while it is
 * being walked. Where a listener belongs to a scene object, the object is destroyed and one frame
 * is stepped before the next call, since destruction takes effect at the end of a frame.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Callbacks.h"
#include "engine/core/Event.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"

namespace {

using Log = std::vector<std::string>;

// Logs its owner's name with the value, so an entry such as a1 tells which object was called. The
// log pointer has to be set before the first call.
class Listener : public engine::Component {
 public:
  Log* log = nullptr;
  void Hear(int v) { log->push_back(Owner().name + std::to_string(v)); }
};

TEST(Event, CallsInSubscriptionOrderAndNewcomersFromTheNextRaise) {
  engine::Event<int> e;
  Log log;
  e.Subscribe([&](int v) { log.push_back("first" + std::to_string(v)); });
  e.Subscribe([&](int v) { log.push_back("second" + std::to_string(v)); });
  bool added = false;
  e.Subscribe([&](int v) {
    log.push_back("third" + std::to_string(v));
    // The flag keeps the second raise from adding another late callback, which would log nothing
    // until a third raise but would change the list.
    if (!added)
      e.Subscribe([&](int w) { log.push_back("late" + std::to_string(w)); });
    added = true;
  });
  e.Raise(1);
  EXPECT_EQ(log, (Log{"first1", "second1", "third1"}));
  log.clear();
  e.Raise(2);
  EXPECT_EQ(log, (Log{"first2", "second2", "third2", "late2"}));
}

TEST(Event, ACallbackRemovedDuringARaiseIsNotCalledLaterInIt) {
  engine::Event<> e;
  Log log;
  // Declared before the first callback, which captures it by reference and reads it only when
  // raised, after the real token has been stored.
  engine::Event<>::Token victim = 0;
  e.Subscribe([&] {
    log.push_back("a");
    e.Unsubscribe(victim);
  });
  victim = e.Subscribe([&] { log.push_back("victim"); });
  e.Raise();
  e.Raise();
  EXPECT_EQ(log, (Log{"a", "a"}));
  // The first callback ran twice and so used the same token twice; the second removal must leave
  // its own subscription alone.
  EXPECT_EQ(e.SubscriberCount(), 1u);
}

struct RemovalCase {
  const char* name;
  size_t victim;     // position of the removed callback among a, b, c
  bool duringRaise;  // removed by a's callback in the first raise, else before any raise
  Log firstRaise;
};

void PrintTo(const RemovalCase& c, std::ostream* os) {
  *os << c.name;
}

class EventRemoval : public ::testing::TestWithParam<RemovalCase> {};

TEST_P(EventRemoval, LeavesTheOthersCalledInOrder) {
  const RemovalCase& c = GetParam();
  engine::Event<> e;
  Log log;
  std::vector<engine::Event<>::Token> tokens;
  bool removed = false;
  tokens.push_back(e.Subscribe([&] {
    log.push_back("a");
    // When b or c is the victim, a runs again in the second raise; the flag leaves the token's
    // second use to the check at the end.
    if (c.duringRaise && !removed) {
      removed = true;
      e.Unsubscribe(tokens[c.victim]);
    }
  }));
  tokens.push_back(e.Subscribe([&] { log.push_back("b"); }));
  tokens.push_back(e.Subscribe([&] { log.push_back("c"); }));
  if (!c.duringRaise)
    e.Unsubscribe(tokens[c.victim]);
  e.Raise();
  EXPECT_EQ(log, c.firstRaise);
  EXPECT_EQ(e.SubscriberCount(), 2u);

  log.clear();
  e.Raise();
  Log rest = {"a", "b", "c"};
  // Victim 1 takes b out of the list and leaves a and c. A callback that removed itself still ran
  // in the first raise but is missing here.
  rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(c.victim));
  EXPECT_EQ(log, rest);
  // A token already used removes nothing more.
  e.Unsubscribe(tokens[c.victim]);
  EXPECT_EQ(e.SubscriberCount(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Positions, EventRemoval,
                         ::testing::Values(RemovalCase{"FirstOutsideARaise", 0, false, {"b", "c"}},
                                           RemovalCase{"MiddleOutsideARaise", 1, false, {"a", "c"}},
                                           RemovalCase{"LastOutsideARaise", 2, false, {"a", "b"}},
                                           RemovalCase{
                                               "ItselfDuringARaise", 0, true, {"a", "b", "c"}},
                                           RemovalCase{"MiddleDuringARaise", 1, true, {"a", "c"}},
                                           RemovalCase{"LastDuringARaise", 2, true, {"a", "b"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Event, ClearRemovesEveryCallbackInsideAndOutsideARaise) {
  engine::Event<> e;
  Log log;
  e.Subscribe([&] {
    log.push_back("a");
    // b is still waiting for its turn in this raise, so its absence from the log shows that
    // clearing takes effect at once.
    e.Clear();
  });
  e.Subscribe([&] { log.push_back("b"); });
  e.Raise();
  EXPECT_EQ(log, (Log{"a"}));
  EXPECT_FALSE(e.HasSubscribers());

  for (const char* name : {"c", "d", "e"})
    e.Subscribe([&log, name] { log.push_back(name); });
  e.Clear();
  e.Raise();
  EXPECT_EQ(log, (Log{"a"}));
  EXPECT_EQ(e.SubscriberCount(), 0u);
}

TEST(Event, MemberSubscriptionsAreRemovedByIdentityAndSkippedOnceTheObjectIsGone) {
  engine::Scene scene;
  Log log;
  engine::Event<int> e;
  auto* a = scene.CreateObject("a").AddComponent<Listener>();
  auto* b = scene.CreateObject("b").AddComponent<Listener>();
  a->log = b->log = &log;
  e.Subscribe(a, &Listener::Hear);
  e.Subscribe(b, &Listener::Hear);
  e.Subscribe(a, &Listener::Hear);
  e.Unsubscribe(a, &Listener::Hear);  // the most recent of a's two
  e.Raise(1);
  // Removing a's older subscription instead would give b1, a1.
  EXPECT_EQ(log, (Log{"a1", "b1"}));
  log.clear();
  // Nothing unsubscribes b: the step completes the destruction, and the next raise has to pass
  // over the subscription by itself.
  scene.Destroy(b->Owner());
  scene.Step(1.0f / 60.0f);
  e.Raise(2);
  EXPECT_EQ(log, (Log{"a2"}));
}

TEST(Callbacks, SkipBindingsWhoseTargetIsGoneAndRunCodeListenersAfter) {
  engine::Scene scene;
  Log log;
  auto* a = scene.CreateObject("a").AddComponent<Listener>();
  auto* b = scene.CreateObject("b").AddComponent<Listener>();
  a->log = b->log = &log;
  engine::Callbacks<> list;
  for (Listener* l : {a, b}) {
    engine::CallbackBinding binding;
    binding.target = engine::Ref<engine::Object>(l);
    binding.call = [](engine::Object& t, const engine::CallArg&) {
      // The cast holds because the loop gives each binding a Listener as its target.
      static_cast<Listener&>(t).Hear(0);
    };
    list.Bindings().push_back(binding);
  }
  list.AddListener([&] { log.push_back("code"); });
  // The binding to a is not taken out of the list; its Ref goes missing with the step, and Invoke
  // has to skip it.
  scene.Destroy(a->Owner());
  scene.Step(1.0f / 60.0f);
  list.Invoke();
  EXPECT_EQ(log, (Log{"b0", "code"}));
}

TEST(Random, IntegersStayBelowTheirMaximumAndSeedsRepeat) {
  engine::RandomGenerator g(7);
  bool sawMin = false;
  for (int i = 0; i < 2000; ++i) {
    const int v = g.Range(3, 6);
    ASSERT_GE(v, 3);
    ASSERT_LT(v, 6);
    // The seed is fixed, so the draws are the same on each run and this check cannot fail now and
    // then.
    sawMin |= v == 3;
    const float f = g.Range(-1.0f, 1.0f);
    ASSERT_GE(f, -1.0f);
    ASSERT_LE(f, 1.0f);
  }
  EXPECT_TRUE(sawMin);
  // A range whose ends are equal gives that value, although the maximum is otherwise excluded.
  EXPECT_EQ(g.Range(5, 5), 5);
  engine::RandomGenerator x(42), y(42);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(x.NextU32(), y.NextU32());
}

}  // namespace
