/*
 * Checks whom a VoidEvent channel calls when it is raised, in what order, and when a listener
 * joins or leaves it. The first tests drive a bare channel with a listener that only counts. The
 * others use a scene, where a listener component joins its channel on becoming enabled and active
 * and leaves it on being disabled, deactivated or destroyed. There AddListener binds a response
 * that appends the listener's name to the shared `calls`, so a raise can be compared as a whole
 * sequence of names.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/content/Template.h"
#include "engine/core/Scene.h"
#include "game/events/VoidEvent.h"
#include "tests/fixtures/SceneFixture.h"

namespace {

using Brenvik::Events::IGameEventListener;
using Brenvik::Events::Void;
using Brenvik::Events::VoidEvent;
using Brenvik::Events::VoidListener;
using Brenvik::Events::VoidResponse;
using Names = std::vector<std::string>;

// A listener component whose response the test binds in code.
class ProbeListener : public VoidListener {
 public:
  VoidResponse& Response() { return _eventResponce; }
};

// A bare listener for the registry's own bookkeeping.
struct CountingListener : IGameEventListener<Void> {
  int calls = 0;
  void OnEventRaised(Void) override { ++calls; }
};

TEST(GameEventRegistry, RepeatedRegistrationIsOneEntryThatOneUnregistrationRemoves) {
  VoidEvent channel;
  CountingListener listener;
  channel.RegisterListener(&listener);
  // The same pointer a second time must not add an entry, or one raise would count two calls and
  // the single unregistration below would leave one behind.
  channel.RegisterListener(&listener);
  EXPECT_EQ(channel.ListenerCount(), 1u);
  channel.Raise();
  EXPECT_EQ(listener.calls, 1);

  channel.UnregisterListener(&listener);
  EXPECT_EQ(channel.ListenerCount(), 0u);
  channel.Raise(Void{});
  EXPECT_EQ(listener.calls, 1);
}

TEST(GameEventRegistry, UnregisteringAStrangerChangesNothing) {
  VoidEvent channel;
  CountingListener member, stranger;
  channel.RegisterListener(&member);
  channel.UnregisterListener(&stranger);
  EXPECT_EQ(channel.ListenerCount(), 1u);
  channel.Raise();
  EXPECT_EQ(member.calls, 1);
  EXPECT_EQ(stranger.calls, 0);
}

TEST(GameEventRegistry, RaisingWithoutListenersDoesNothing) {
  VoidEvent channel;
  channel.Raise();
  EXPECT_EQ(channel.ListenerCount(), 0u);
}

class EventChannelTest : public arena::testing::SceneFixture {
 protected:
  // Members of this class are destroyed before those of the base fixture, so the scene goes first,
  // while `calls` still exists for the responses that captured `this`.
  ~EventChannelTest() override { scene.reset(); }  // responses record into `calls`

  // A listener on its own object, following `ch` and recording its name when raised.
  ProbeListener& AddListener(const std::string& name, std::shared_ptr<VoidEvent> ch,
                             bool enabled = true) {
    engine::SceneObject& o = scene->CreateObject(name);
    // The object stays inactive until the channel, the response and the enabled flag are set.
    // Activating it last makes the listener join with its setup complete; with `enabled` false it
    // stays out until a test enables it.
    o.SetActive(false);
    auto* l = o.AddComponent<ProbeListener>();
    l->gameEvent(std::move(ch));
    l->Response().AddListener([this, name](Void) { calls.push_back(name); });
    l->SetEnabled(enabled);
    o.SetActive(true);
    listeners.push_back(l);
    return *l;
  }

  std::shared_ptr<VoidEvent> channel = std::make_shared<VoidEvent>();
  std::vector<ProbeListener*> listeners;
  Names calls;
};

TEST_F(EventChannelTest, ListenersAreCalledNewestFirst) {
  AddListener("first", channel);
  AddListener("second", channel);
  AddListener("third", channel);
  channel->Raise();
  EXPECT_EQ(calls, (Names{"third", "second", "first"}));
}

TEST_F(EventChannelTest, ListenerIsRegisteredExactlyWhileEnabled) {
  ProbeListener& l = AddListener("l", channel);
  EXPECT_EQ(channel->ListenerCount(), 1u);
  l.SetEnabled(false);
  EXPECT_EQ(channel->ListenerCount(), 0u);
  l.SetEnabled(true);
  l.Owner().SetActive(false);
  EXPECT_EQ(channel->ListenerCount(), 0u);
  l.Owner().SetActive(true);
  EXPECT_EQ(channel->ListenerCount(), 1u);
  scene->Destroy(l.Owner());
  Step();
  EXPECT_EQ(channel->ListenerCount(), 0u);
  channel->Raise();
  EXPECT_TRUE(calls.empty());
}

// Listeners A, B, C, D registered in that order (a raise visits D, C, B, A). One of them, the
// actor, disables some listeners from inside its response.
struct LeaveCase {
  const char* name;
  // Index into `listeners`, which is filled in creation order, as are the leavers: 0 is A and 3 is
  // D.
  int actor;
  std::vector<int> leavers;
  Names firstRaise;
  Names nextRaise;
};

class ListenersLeavingDuringARaise : public EventChannelTest,
                                     public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(ListenersLeavingDuringARaise, NoListenerIsCalledAfterLeavingOrTwice) {
  const LeaveCase& c = GetParam();
  for (const char* n : {"A", "B", "C", "D"})
    AddListener(n, channel);
  // Limits the disabling to the first raise, so the second raise only shows who is still
  // registered. It is captured by reference, so no raise may come after this test body returns.
  bool acted = false;
  listeners[c.actor]->Response().AddListener([this, &c, &acted](Void) {
    if (acted)
      return;
    acted = true;
    for (int i : c.leavers)
      listeners[i]->SetEnabled(false);
  });
  channel->Raise();
  EXPECT_EQ(calls, c.firstRaise);
  calls.clear();
  channel->Raise();
  EXPECT_EQ(calls, c.nextRaise);
}

// In RegistryShrinksBelowTheWalk, B is the third to be called and takes out D and C, both called
// already. Two entries remain, A and B, and the walk must still reach A without calling B again.
// In NewestRemovesOlderOnes, D takes out A and B before their turn, so only C follows.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListenersLeavingDuringARaise,
    ::testing::Values(
        LeaveCase{"NewestLeavesItself", 3, {3}, {"D", "C", "B", "A"}, {"C", "B", "A"}},
        LeaveCase{"MiddleLeavesItself", 2, {2}, {"D", "C", "B", "A"}, {"D", "B", "A"}},
        LeaveCase{"OldestLeavesItself", 0, {0}, {"D", "C", "B", "A"}, {"D", "C", "B"}},
        LeaveCase{"NewestRemovesOlderOnes", 3, {0, 1}, {"D", "C"}, {"D", "C"}},
        LeaveCase{"RemovesAlreadyCalledOne", 2, {3}, {"D", "C", "B", "A"}, {"C", "B", "A"}},
        LeaveCase{"RegistryShrinksBelowTheWalk", 1, {2, 3}, {"D", "C", "B", "A"}, {"B", "A"}},
        LeaveCase{"EveryoneLeaves", 3, {3, 2, 1, 0}, {"D"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EventChannelTest, ListenerEnabledDuringARaiseIsFirstCalledByTheNextRaise) {
  AddListener("A", channel);
  ProbeListener& late = AddListener("late", channel, false);
  ProbeListener& b = AddListener("B", channel);
  // Enabling registers `late` behind A and B in the middle of the raise. That makes it the newest
  // entry, so it is skipped now and called first next time.
  b.Response().AddListener([&late](Void) { late.SetEnabled(true); });
  channel->Raise();
  EXPECT_EQ(calls, (Names{"B", "A"}));
  calls.clear();
  channel->Raise();
  EXPECT_EQ(calls, (Names{"late", "B", "A"}));
}

TEST_F(EventChannelTest, ListenerThatLeavesAndReturnsDuringARaiseWaitsForTheNextRaise) {
  AddListener("A", channel);
  ProbeListener& b = AddListener("B", channel);
  ProbeListener& c = AddListener("C", channel);
  // B has not been called yet when C takes it out and puts it back, and it still misses this
  // raise. Its new entry is the newest, so the next raise starts with B; C then repeats the move,
  // and B is not called a second time.
  c.Response().AddListener([&b](Void) {
    b.SetEnabled(false);
    b.SetEnabled(true);
  });
  channel->Raise();
  EXPECT_EQ(calls, (Names{"C", "A"}));
  calls.clear();
  channel->Raise();
  EXPECT_EQ(calls, (Names{"B", "C", "A"}));
}

TEST_F(EventChannelTest, ListenerWithoutResponseOrChannelNeverFails) {
  engine::SceneObject& silent = scene->CreateObject("silent");
  silent.SetActive(false);
  // A plain VoidListener with no response bound: it registers like the others and counts towards
  // the 2 below, but a raise has nothing to run on it.
  silent.AddComponent<VoidListener>()->gameEvent(channel);
  silent.SetActive(true);
  ProbeListener& unbound = AddListener("unbound", nullptr);
  AddListener("heard", channel);

  EXPECT_EQ(channel->ListenerCount(), 2u);
  channel->Raise();
  EXPECT_EQ(calls, (Names{"heard"}));
  unbound.SetEnabled(false);
  unbound.SetEnabled(true);
  scene->Destroy(silent);
  scene->Destroy(unbound.Owner());
  Step();
  EXPECT_EQ(channel->ListenerCount(), 1u);
}

TEST_F(EventChannelTest, RewritingTheChannelKeepsTheRegistrationUntilDisabled) {
  auto other = std::make_shared<VoidEvent>();
  ProbeListener& l = AddListener("l", channel);
  // Assigning another channel to an enabled listener only changes which channel it names. It does
  // not join `other`, and a raise of the old channel still reaches it.
  l.gameEvent(other);
  EXPECT_EQ(l.gameEvent(), other);
  EXPECT_EQ(other->ListenerCount(), 0u);
  channel->Raise();
  EXPECT_EQ(calls, (Names{"l"}));

  // Leaving goes to the channel it joined, so the old channel never keeps a dead listener.
  scene->Destroy(l.Owner());
  Step();
  EXPECT_EQ(channel->ListenerCount(), 0u);
  channel->Raise();
  EXPECT_EQ(calls, (Names{"l"}));
}

TEST_F(EventChannelTest, ListenerFromContentAnswersTheSharedChannel) {
  AddContent("assets/events/OnGameWin.json", R"({ "type": "VoidEvent" })");
  AddContent("templates/WinBanner.json", R"({
    "name": "WinScreen",
    "components": [{
      "type": "VoidListener",
      "_gameEvent": "assets/events/OnGameWin.json",
      "_eventResponce": [{ "object": "Banner", "component": "SceneObject",
                           "method": "SetActive", "arg": true }]
    }],
    "children": [{ "name": "Banner", "active": false }]
  })");
  const auto winEvent =
      std::dynamic_pointer_cast<VoidEvent>(Assets().LoadAsset("assets/events/OnGameWin.json"));
  ASSERT_NE(winEvent, nullptr);
  engine::SceneObject& screen =
      engine::Instantiate(*scene, *Assets().LoadTemplate("templates/WinBanner.json"));
  // Compares pointers: the listener and LoadAsset have to yield one shared object for the same
  // path, or raising `winEvent` would not reach the banner.
  EXPECT_EQ(screen.GetComponent<VoidListener>()->gameEvent(), winEvent);
  ASSERT_FALSE(screen.Find("Banner")->ActiveSelf());

  winEvent->Raise();
  EXPECT_TRUE(screen.Find("Banner")->ActiveSelf());
}

}  // namespace
