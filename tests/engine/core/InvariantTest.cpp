#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Scene.h"

namespace {

using engine::Component;
using engine::Ref;
using engine::Scene;
using engine::SceneObject;

class Part : public Component {
 public:
  int value = 7;
};

struct BrokenInvariant {
  std::string name;
  std::function<void()> breakIt;
  std::string message;
};

// Each case would read freed or unowned memory further on: the invariant check stops it at the
// place of the fault instead, naming what was broken.
TEST(Invariants, ABreachStopsTheProgramAtTheFaultWithItsMessage) {
#ifdef NDEBUG
  GTEST_SKIP() << "invariant checks are compiled out of this build";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const BrokenInvariant cases[] = {
      {"a Ref to a destroyed component is dereferenced",
       [] {
         Scene scene;
         SceneObject& o = scene.CreateObject("O");
         Ref<Part> part = o.AddComponent<Part>();
         scene.Destroy(o);
         scene.Step(1.0f / 60);
         static_cast<void>(part->value);
       },
       "a missing Ref is dereferenced"},
      {"a frame of negative length",
       [] {
         Scene scene;
         scene.Step(-1.0f / 60);
       },
       "a frame lasts a finite, non-negative time"},
      {"a frame of no defined length",
       [] {
         Scene scene;
         scene.Step(std::numeric_limits<float>::quiet_NaN());
       },
       "a frame lasts a finite, non-negative time"},
      // The physics world watches the objects of its records for moves; the scene's list of
      // moved objects must never hold one twice or one that is gone.
      {"an object watched for moves twice",
       [] {
         Scene scene;
         SceneObject& o = scene.CreateObject("O");
         scene.WatchMoves(o, 0);
         scene.WatchMoves(o, 1);
       },
       "an object of this scene is watched once, under a key"},
      {"an object unwatched that no one watches",
       [] {
         Scene scene;
         scene.UnwatchMoves(scene.CreateObject("O"));
       },
       "only a watched object is unwatched"},
      {"an object destroyed while it is watched",
       [] {
         Scene scene;
         SceneObject& o = scene.CreateObject("O");
         scene.WatchMoves(o, 0);
         scene.Destroy(o);
         scene.Step(1.0f / 60);
       },
       "an object's move watch ends before the object"},
      {"a component asked for its object before it has one",
       [] {
         Part loose;
         static_cast<void>(loose.Owner());
       },
       "a component is used before it is attached to an object"},
  };
  for (const BrokenInvariant& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(c.breakIt(), "invariant broken: " + c.message);
  }
}

}  // namespace
