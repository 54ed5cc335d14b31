/*
 * Fixes the order in which a scene calls its components, systems and routines, and the moment at
 * which destroyed things go missing. Two tables of cases drive a fresh scene each, while probes
 * and routines append to one log that is compared with the expected entries. The order they
 * establish within a frame is pending starts, updates in creation order, systems, routines, then
 * destruction. The last tests watch through Ref how long an object or component remains present.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "tests/fixtures/Probe.h"

namespace {

using arena::testing::AddProbe;
using arena::testing::Probe;
using engine::Routine;
using engine::Scene;
using engine::SceneObject;
using Log = std::vector<std::string>;

constexpr float kDt = 1.0f / 60.0f;

// Logs when the frame function reaches the systems step.
class StepMarker : public engine::SceneSystem {
 public:
  explicit StepMarker(Scene&) {}
  void Step(float) override {
    if (log)
      log->push_back("systems");
  }
  // Null until a case sets it; the step logs nothing before that.
  Log* log = nullptr;
};

// With two frames this logs R.first, R.resume1 and R.resume2. The name is taken by value because
// the routine lives on after the caller's argument is gone; the log is a reference and must
// outlive the routine, which is why the tests declare it before the scene.
Routine Logging(Log& log, std::string name, int frames) {
  log.push_back(name + ".first");
  for (int i = 1; i <= frames; ++i) {
    co_await engine::NextFrame{};
    log.push_back(name + ".resume" + std::to_string(i));
  }
}

// The entry carries the number of the frame that resumed the wait, so the case needs no frame
// labels to show when it ended.
Routine AfterSeconds(Log& log, Scene& scene, float seconds, std::string name) {
  co_await engine::WaitSeconds{seconds};
  log.push_back(name + "@frame" + std::to_string(scene.time.frameCount));
}

// The label is written before the step raises the count, hence the plus one: the first call logs
// frame1. What follows in the log, up to the next label, happened in that frame or between it and
// the next.
void Frame(Scene& scene, Log& log) {
  log.push_back("frame" + std::to_string(scene.time.frameCount + 1));
  scene.Step(kDt);
}

struct LifecycleCase {
  const char* name;
  std::function<void(Scene&, Log&)> run;
  // The whole log up to the end of run, so an extra call fails a case just as a missing one does.
  Log expected;
};

const LifecycleCase kCases[] = {
    {"AwakeEnableAtOnceThenStartAndUpdateInFrames",
     [](Scene& s, Log& log) {
       AddProbe(s.CreateObject("a"), log, "A");
       Frame(s, log);
       Frame(s, log);
     },
     {"A.Awake", "A.OnEnable", "frame1", "A.Start", "A.Update", "frame2", "A.Update"}},

    {"FrameOrderUpdatesSystemsRoutinesThenDestruction",
     [](Scene& s, Log& log) {
       s.GetSystem<StepMarker>().log = &log;
       Probe& p = AddProbe(s.CreateObject("a"), log, "A");
       Frame(s, log);
       // Started between two frames, so its first step is logged before frame2 and its only resume
       // falls into the frame that destroys the object.
       p.StartRoutine(Logging(log, "R", 1));
       // Destroy only marks the object here. The systems step and R.resume1 still come before
       // OnDisable, which shows that a routine gets its turn in its object's last frame.
       p.onUpdate = [&s](Probe& self) { s.Destroy(self.Owner()); };
       Frame(s, log);
     },
     {"A.Awake", "A.OnEnable", "frame1", "A.Start", "A.Update", "systems", "R.first", "frame2",
      "A.Update", "systems", "R.resume1", "A.OnDisable", "A.OnDestroy"}},

    {"UpdateRunsInCreationOrder",
     [](Scene& s, Log& log) {
       SceneObject& parent = s.CreateObject("p");
       // The parent object is created first but its probe second. Child.Update comes before
       // Parent.Update, so the order follows the creation of the components, not the hierarchy.
       AddProbe(s.CreateObject("c", &parent), log, "Child");
       AddProbe(parent, log, "Parent");
       log.clear();
       Frame(s, log);
     },
     {"frame1", "Child.Start", "Parent.Start", "Child.Update", "Parent.Update"}},

    {"ObjectsCreatedDuringAFrameStartOnTheNext",
     [](Scene& s, Log& log) {
       Probe& p = AddProbe(s.CreateObject("a"), log, "A");
       p.onUpdate = [&log, &s](Probe& self) {
         // The count already holds the running frame's number during updates. B awakes and is
         // enabled inside A's update, but its Start and first Update wait for frame 2.
         if (s.time.frameCount == 1)
           AddProbe(s.CreateObject("b"), log, "B");
         self.onUpdate = nullptr;
       };
       Frame(s, log);
       Frame(s, log);
     },
     {"A.Awake", "A.OnEnable", "frame1", "A.Start", "A.Update", "B.Awake", "B.OnEnable", "frame2",
      "B.Start", "A.Update", "B.Update"}},

    {"RoutineFirstStepRunsInsideStart",
     [](Scene& s, Log& log) {
       Probe& p = AddProbe(s.CreateObject("a"), log, "A");
       log.push_back("before");
       // Runs up to the first co_await before it returns, which puts R.first between the two
       // marks.
       p.StartRoutine(Logging(log, "R", 2));
       log.push_back("after");
       Frame(s, log);
       Frame(s, log);
       Frame(s, log);
     },
     {"A.Awake", "A.OnEnable", "before", "R.first", "after", "frame1", "A.Start", "A.Update",
      "R.resume1", "frame2", "A.Update", "R.resume2", "frame3", "A.Update"}},

    {"WaitSecondsResumesOnTheFirstFrameAtOrPastItsTime",
     [](Scene& s, Log& log) {
       // A plain component will do, as only the routines log in this case.
       engine::Component& c = *s.CreateObject("a").AddComponent<engine::Component>();
       c.StartRoutine(AfterSeconds(log, s, 0.05f, "w50"));  // three frames of 1/60 s
       c.StartRoutine(AfterSeconds(log, s, 0.04f, "w40"));  // 0.0333 is short of it
       c.StartRoutine(AfterSeconds(log, s, 0.0f, "w0"));    // waits at least one frame
       // w50 and w40 both end in frame 3 and resume in the order they were started, not by length.
       // The fourth frame would show a routine that resumed once too often.
       for (int i = 0; i < 4; ++i)
         s.Step(kDt);
     },
     {"w0@frame1", "w50@frame3", "w40@frame3"}},

    {"DeactivatedObjectsRoutinesNeverResume",
     [](Scene& s, Log& log) {
       SceneObject& o = s.CreateObject("a");
       Probe& p = AddProbe(o, log, "A");
       p.StartRoutine(Logging(log, "R", 3));
       Frame(s, log);
       // Ends the routine for good: two of its three resumes are still due, yet activating the
       // object again brings back OnEnable and Update but no R.resume2. Awake and Start are not
       // repeated either.
       o.SetActive(false);
       Frame(s, log);
       o.SetActive(true);
       Frame(s, log);
     },
     {"A.Awake", "A.OnEnable", "R.first", "frame1", "A.Start", "A.Update", "R.resume1",
      "A.OnDisable", "frame2", "A.OnEnable", "frame3", "A.Update"}},

    {"DisabledComponentsRoutinesGoOn",
     [](Scene& s, Log& log) {
       Probe& p = AddProbe(s.CreateObject("a"), log, "A");
       p.StartRoutine(Logging(log, "R", 2));
       // Disabled before its first frame, the probe gets neither Start nor Update, while the
       // routine goes on because the object itself is still active.
       p.SetEnabled(false);
       Frame(s, log);
       Frame(s, log);
     },
     {"A.Awake", "A.OnEnable", "R.first", "A.OnDisable", "frame1", "R.resume1", "frame2",
      "R.resume2"}},

    {"ParentDeactivationDisablesChildrenAndEndsTheirRoutines",
     [](Scene& s, Log& log) {
       SceneObject& parent = s.CreateObject("p");
       Probe& child = AddProbe(s.CreateObject("c", &parent), log, "C");
       child.StartRoutine(Logging(log, "R", 1));
       // The child is not touched directly; it becomes inactive through its parent, and the one
       // resume its routine had left never comes.
       parent.SetActive(false);
       Frame(s, log);
     },
     {"C.Awake", "C.OnEnable", "R.first", "C.OnDisable", "frame1"}},

    {"ComponentsOnInactiveObjectsAwakeAtFirstActivation",
     [](Scene& s, Log& log) {
       SceneObject& o = s.CreateObject("a");
       o.SetActive(false);
       // Even Awake is held back while the object is inactive. The later activation calls Awake
       // and OnEnable at once, before frame2, and Start follows inside that frame.
       AddProbe(o, log, "A");
       log.push_back("added");
       Frame(s, log);
       o.SetActive(true);
       Frame(s, log);
     },
     {"added", "frame1", "A.Awake", "A.OnEnable", "frame2", "A.Start", "A.Update"}},

    {"DestroyingAParentDisablesAndDestroysTheSubtreeAtFrameEnd",
     [](Scene& s, Log& log) {
       SceneObject& parent = s.CreateObject("p");
       AddProbe(parent, log, "P");
       AddProbe(s.CreateObject("c", &parent), log, "C");
       Frame(s, log);
       log.clear();
       // Only marks the subtree, which still updates in frame 2. At the end of that frame both
       // OnDisable calls come before the first OnDestroy, the parent ahead of the child in each
       // round.
       s.Destroy(parent);
       log.push_back("marked");
       Frame(s, log);
     },
     {"marked", "frame2", "P.Update", "C.Update", "P.OnDisable", "C.OnDisable", "P.OnDestroy",
      "C.OnDestroy"}},

    {"AChildCreatedUnderADyingObjectGoesWithIt",
     [](Scene& s, Log& log) {
       SceneObject& parent = s.CreateObject("p");
       Probe& p = AddProbe(parent, log, "P");
       // This hook runs in the middle of the destruction at the frame's end, when the set of dying
       // objects has already been started on. The late child still gets Awake and OnEnable, then
       // is disabled and destroyed in the same step instead of staying behind under a parent that
       // is gone.
       p.onDisable = [&s, &log, &parent](Probe&) {
         AddProbe(s.CreateObject("late", &parent), log, "L");
       };
       Frame(s, log);
       log.clear();
       s.Destroy(parent);
       Frame(s, log);
       // The parent reference is dead by now, so the question goes to the scene's count.
       log.push_back(s.ObjectCount() == 0 ? "none left" : "some left");
     },
     {"frame2", "P.Update", "P.OnDisable", "L.Awake", "L.OnEnable", "P.OnDestroy", "L.OnDisable",
      "L.OnDestroy", "none left"}},

    {"AnObjectMovedUnderADyingObjectGoesWithIt",
     [](Scene& s, Log& log) {
       SceneObject& parent = s.CreateObject("p");
       SceneObject& mover = s.CreateObject("m");
       AddProbe(mover, log, "M");
       Probe& p = AddProbe(parent, log, "P");
       // Nothing ever marks the mover for destruction; coming under the dying parent is what takes
       // it along, after it has had its update in the same frame.
       p.onDisable = [&parent, &mover](Probe&) { mover.SetParent(&parent); };
       Frame(s, log);
       log.clear();
       s.Destroy(parent);
       Frame(s, log);
       log.push_back(s.ObjectCount() == 0 ? "none left" : "some left");
     },
     {"frame2", "M.Update", "P.Update", "P.OnDisable", "P.OnDestroy", "M.OnDisable", "M.OnDestroy",
      "none left"}},
};

class Lifecycle : public ::testing::TestWithParam<LifecycleCase> {};

TEST_P(Lifecycle, MatchesTheExpectedEventLog) {
  // Declared outside the block because probes still write to it while the scene is torn down.
  Log log;
  {
    Scene scene;
    GetParam().run(scene, log);
    // Has to be logged while the scene is alive, since the teardown entries start when the block
    // closes.
    log.push_back("end");
  }
  // Tearing the scene down disables and destroys what is left; only the case's part counts.
  log.erase(std::find(log.begin(), log.end(), "end"), log.end());
  EXPECT_EQ(log, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, Lifecycle, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Changes made during an update pass reach the rest of that pass as they would if each
// component were checked when the pass gets to it: in creation order, enabled and active then.
struct Trio {
  // The probes belong to the scene; a pointer goes stale once its component has been destroyed at
  // the end of a frame.
  Probe* a;
  Probe* b;
  Probe* c;
};

// Hooks of one frame only, so a case changes the scene once and the next frame shows the result.
std::function<void(Probe&)> OnFrame(Scene& s, int frame, std::function<void(Probe&)> act) {
  // The frame number and the action are copied into the hook, which lives on after this call. The
  // scene is held by reference and has to outlive the hook.
  return [&s, frame, act](Probe& self) {
    if (s.time.frameCount == frame)
      act(self);
  };
}

struct UpdatePassCase {
  const char* name;
  // Runs after A, B and C (on objects a, b, c, created in that order) started and updated in
  // frame 1 and the log was cleared.
  std::function<void(Scene&, Log&, Trio&)> run;
  // Begins after the log was cleared, so the first frame label to appear is frame2.
  Log expected;
};

const UpdatePassCase kUpdatePassCases[] = {
    {"DisabledLaterInThePassIsSkipped",
     [](Scene& s, Log& log, Trio& t) {
       // A runs before B, so B has not had its turn yet and loses it: no B.Update in frame 2.
       t.a->onUpdate = OnFrame(s, 2, [&t](Probe&) { t.b->SetEnabled(false); });
       Frame(s, log);
       Frame(s, log);
     },
     {"frame2", "A.Update", "B.OnDisable", "C.Update", "frame3", "A.Update", "C.Update"}},

    {"DisabledEarlierInThePassAlreadyRan",
     [](Scene& s, Log& log, Trio& t) {
       // A was updated before C disabled it, so the change shows only from frame 3 on.
       t.c->onUpdate = OnFrame(s, 2, [&t](Probe&) { t.a->SetEnabled(false); });
       Frame(s, log);
       Frame(s, log);
     },
     {"frame2", "A.Update", "B.Update", "C.Update", "A.OnDisable", "frame3", "B.Update",
      "C.Update"}},

    {"EnabledLaterInThePassRunsInIt",
     [](Scene& s, Log& log, Trio& t) {
       t.b->SetEnabled(false);
       // B's place is still ahead when A enables it, so it updates in the same frame. No B.Start
       // appears because B started in frame 1.
       t.a->onUpdate = OnFrame(s, 2, [&t](Probe&) { t.b->SetEnabled(true); });
       Frame(s, log);
     },
     {"B.OnDisable", "frame2", "A.Update", "B.OnEnable", "B.Update", "C.Update"}},

    {"EnabledEarlierInThePassWaitsForTheNext",
     [](Scene& s, Log& log, Trio& t) {
       t.a->SetEnabled(false);
       // A's place has already been passed, so it is enabled now but updated only in frame 3, and
       // then first again.
       t.b->onUpdate = OnFrame(s, 2, [&t](Probe&) { t.a->SetEnabled(true); });
       Frame(s, log);
       Frame(s, log);
     },
     {"A.OnDisable", "frame2", "B.Update", "A.OnEnable", "C.Update", "frame3", "A.Update",
      "B.Update", "C.Update"}},

    {"EnabledOnBothSidesOfThePass",
     [](Scene& s, Log& log, Trio& t) {
       t.b->SetEnabled(false);
       t.c->SetEnabled(false);
       // C is still ahead of A and so runs in frame 2. C in turn enables B, whose place lies
       // behind, so B waits for frame 3.
       t.a->onUpdate = OnFrame(s, 2, [&t](Probe&) { t.c->SetEnabled(true); });
       t.c->onUpdate = OnFrame(s, 2, [&t](Probe&) { t.b->SetEnabled(true); });
       Frame(s, log);
       Frame(s, log);
     },
     {"B.OnDisable", "C.OnDisable", "frame2", "A.Update", "C.OnEnable", "C.Update", "B.OnEnable",
      "frame3", "A.Update", "B.Update", "C.Update"}},

    {"EnabledAgainKeepsItsCreationPlace",
     [](Scene& s, Log& log, Trio& t) {
       t.a->SetEnabled(false);
       Frame(s, log);
       // Enabling does not move A to the end of the order: frame 3 updates it before B and C.
       t.a->SetEnabled(true);
       Frame(s, log);
     },
     {"A.OnDisable", "frame2", "B.Update", "C.Update", "A.OnEnable", "frame3", "A.Update",
      "B.Update", "C.Update"}},

    {"DisabledAndEnabledAgainInOneUpdateRunsOnce",
     [](Scene& s, Log& log, Trio& t) {
       t.a->onUpdate = OnFrame(s, 2, [&t](Probe&) {
         // Going off and on before its turn must neither cost B its update nor give it two.
         t.b->SetEnabled(false);
         t.b->SetEnabled(true);
       });
       Frame(s, log);
     },
     {"frame2", "A.Update", "B.OnDisable", "B.OnEnable", "B.Update", "C.Update"}},

    {"DisablingAndEnablingItselfRunsOncePerFrame",
     [](Scene& s, Log& log, Trio& t) {
       t.b->onUpdate = OnFrame(s, 2, [](Probe& self) {
         // B is in the middle of its own update here; being enabled again must not earn it a
         // second one in the same pass.
         self.SetEnabled(false);
         self.SetEnabled(true);
       });
       Frame(s, log);
       Frame(s, log);
     },
     {"frame2", "A.Update", "B.Update", "B.OnDisable", "B.OnEnable", "C.Update", "frame3",
      "A.Update", "B.Update", "C.Update"}},

    {"DeactivatedAndActivatedObjectsLaterInThePass",
     [](Scene& s, Log& log, Trio& t) {
       t.a->onUpdate = [&s, &t](Probe&) {
         // Acts in two frames, which OnFrame cannot do: the object is switched off in frame 2 and
         // on again in frame 3, both times before B's turn.
         if (s.time.frameCount == 2 || s.time.frameCount == 3)
           t.b->Owner().SetActive(s.time.frameCount == 3);
       };
       Frame(s, log);
       Frame(s, log);
     },
     {"frame2", "A.Update", "B.OnDisable", "C.Update", "frame3", "A.Update", "B.OnEnable",
      "B.Update", "C.Update"}},

    {"NeverStartedEnabledDuringThePassStartsOnTheNextFrame",
     [](Scene& s, Log& log, Trio& t) {
       Probe& d = AddProbe(s.CreateObject("d"), log, "D");
       // D was awake and enabled on creation; disabling it before the next frame keeps its Start
       // pending. The entries made so far are cleared away.
       d.SetEnabled(false);
       log.clear();
       // D's place is ahead of the pass, as B's is in EnabledLaterInThePassRunsInIt, but D has not
       // started. Starts come before the pass, so both its Start and its first Update fall into
       // frame 3.
       t.a->onUpdate = OnFrame(s, 2, [&d](Probe&) { d.SetEnabled(true); });
       Frame(s, log);
       Frame(s, log);
     },
     {"frame2", "A.Update", "D.OnEnable", "B.Update", "C.Update", "frame3", "D.Start", "A.Update",
      "B.Update", "C.Update", "D.Update"}},

    {"DisabledInItsStartNeverUpdates",
     [](Scene& s, Log& log, Trio&) {
       Probe& d = AddProbe(s.CreateObject("d"), log, "D");
       // Pending starts run before the updates, so D is already disabled when the pass of frame 2
       // begins.
       d.onStart = [](Probe& self) { self.SetEnabled(false); };
       log.clear();
       Frame(s, log);
       Frame(s, log);
     },
     {"frame2", "D.Start", "D.OnDisable", "A.Update", "B.Update", "C.Update", "frame3", "A.Update",
      "B.Update", "C.Update"}},

    {"ComponentRemovedDuringThePassRunsToTheFrameEnd",
     [](Scene& s, Log& log, Trio& t) {
       // Destroys the component and not its object. B still updates after being marked, unlike a
       // disabled component, and must not be used through the trio once the step has ended.
       t.a->onUpdate = OnFrame(s, 2, [&s, &t](Probe&) { s.Destroy(*t.b); });
       Frame(s, log);
       Frame(s, log);
     },
     {"frame2", "A.Update", "B.Update", "C.Update", "B.OnDisable", "B.OnDestroy", "frame3",
      "A.Update", "C.Update"}},

    {"ObjectDestroyedDuringThePassRunsToTheFrameEnd",
     [](Scene& s, Log& log, Trio& t) {
       // A has already run in this frame and is disabled only after C's update has returned, not
       // inside the call.
       t.c->onUpdate = OnFrame(s, 2, [&s, &t](Probe&) { s.Destroy(t.a->Owner()); });
       Frame(s, log);
       Frame(s, log);
     },
     {"frame2", "A.Update", "B.Update", "C.Update", "A.OnDisable", "A.OnDestroy", "frame3",
      "B.Update", "C.Update"}},

    {"AddedDuringThePassWaitsForItsStart",
     [](Scene& s, Log& log, Trio& t) {
       // Awake and OnEnable run inside A's update. D then stands last in creation order, but
       // without a Start it gets no update in frame 2.
       t.a->onUpdate =
           OnFrame(s, 2, [&log, &s](Probe&) { AddProbe(s.CreateObject("d"), log, "D"); });
       Frame(s, log);
       Frame(s, log);
     },
     {"frame2", "A.Update", "D.Awake", "D.OnEnable", "B.Update", "C.Update", "frame3", "D.Start",
      "A.Update", "B.Update", "C.Update", "D.Update"}},
};

class UpdatePass : public ::testing::TestWithParam<UpdatePassCase> {};

TEST_P(UpdatePass, MatchesTheExpectedEventLog) {
  Log log;
  {
    Scene scene;
    // The order in which the probes are added is the update order the cases rely on.
    Trio trio{&AddProbe(scene.CreateObject("a"), log, "A"),
              &AddProbe(scene.CreateObject("b"), log, "B"),
              &AddProbe(scene.CreateObject("c"), log, "C")};
    // Uses up the three Start calls, so they do not appear in the logs of the cases.
    scene.Step(kDt);
    log.clear();
    GetParam().run(scene, log, trio);
    log.push_back("end");
  }
  log.erase(std::find(log.begin(), log.end(), "end"), log.end());
  EXPECT_EQ(log, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdatePass, ::testing::ValuesIn(kUpdatePassCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RefLifetime, PresentUntilTheFrameEndsThenMissing) {
  Scene scene;
  SceneObject& o = scene.CreateObject("a");
  engine::Ref<SceneObject> ref(&o);
  scene.Destroy(o);
  // Marking alone does not make a Ref go missing; code may still reach the object until the frame
  // ends.
  EXPECT_TRUE(ref);
  EXPECT_TRUE(o.IsDestroying());
  scene.Step(kDt);
  // From here on only the Ref may be asked, as the object behind the reference is gone.
  EXPECT_FALSE(ref);
  EXPECT_EQ(ref.Get(), nullptr);
  // A new object in the freed slot is not mistaken for the old one.
  SceneObject& other = scene.CreateObject("b");
  EXPECT_FALSE(ref);
  EXPECT_TRUE(engine::Ref<SceneObject>(&other));
}

TEST(RefLifetime, DelayedDestructionWaitsItsTime) {
  Scene scene;
  engine::Ref<SceneObject> ref(&scene.CreateObject("a"));
  // 0.05 s is three frames of 1/60 s: after two frames 0.0333 s have passed and the object is
  // still there, and the third takes it away.
  scene.Destroy(*ref, 0.05f);
  for (int frame = 1; frame <= 2; ++frame) {
    scene.Step(kDt);
    EXPECT_TRUE(ref) << "frame " << frame;
  }
  scene.Step(kDt);
  EXPECT_FALSE(ref);
}

TEST(RefLifetime, ComponentRefsFollowTheirObject) {
  Scene scene;
  Log log;
  SceneObject& o = scene.CreateObject("a");
  engine::Ref<Probe> probe(&AddProbe(o, log, "A"));
  scene.Destroy(o);
  scene.Step(kDt);
  // The probe was never destroyed by itself; it goes with its object, and its Ref must notice.
  EXPECT_FALSE(probe);
}

}  // namespace
