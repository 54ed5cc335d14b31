/*
 * Checks two things about a camera: where world points land on the screen, and which one of a
 * scene is the main one. Projection is tested through WorldToScreenPoint and through the matrices,
 * against the same hand-computed pixels, and then with the reference screen placed inside other
 * viewports. The choice of the main one runs through a table of scene changes, once for cameras
 * and once for directional lights. Each row builds its own scene, and the answer is compared with
 * a full search and with a named object.
 */
#include "engine/render/Camera.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/Scene.h"
#include "engine/render/DirectionalLight.h"
#include "tests/fixtures/SceneFixture.h"

namespace {

using engine::Vec2;
using engine::Vec3;
using engine::Vec4;

// One point seen by one camera. In `screen`, x and y are pixels from the bottom-left corner and z
// is the depth in front of the camera in world units, negative behind it.
struct ProjectionCase {
  const char* name;
  Vec3 cameraPosition;
  Vec3 cameraEuler;
  Vec3 world;
  Vec3 screen;
};

// A 90-degree camera on a 1000 × 500 screen: at depth d the view spans ±d vertically and
// ±2d across.
class CameraProjection : public arena::testing::SceneFixture,
                         public ::testing::WithParamInterface<ProjectionCase> {
 protected:
  // The object has no parent, so its local position and rotation are also its world ones, and the
  // numbers in the cases can be used directly.
  engine::Camera& MakeCamera(const ProjectionCase& c) {
    engine::SceneObject& o = scene->CreateObject("Camera");
    o.SetLocalPosition(c.cameraPosition);
    o.SetLocalRotation(engine::EulerDegrees(c.cameraEuler));
    auto* camera = o.AddComponent<engine::Camera>();
    camera->fieldOfView = 90;
    return *camera;
  }
  const Vec2 screen{1000, 500};
};

TEST_P(CameraProjection, WorldPointLandsOnTheHandComputedPixel) {
  const ProjectionCase& c = GetParam();
  const Vec3 p = MakeCamera(c).WorldToScreenPoint(c.world, screen);
  EXPECT_NEAR(p.x, c.screen.x, 1e-3f);
  EXPECT_NEAR(p.y, c.screen.y, 1e-3f);
  EXPECT_NEAR(p.z, c.screen.z, 1e-4f);
}

// Takes the matrix path to the pixel that WorldToScreenPoint must give, so that drawing and screen
// lookups cannot drift apart.
TEST_P(CameraProjection, MatricesAgreeWithTheScreenPoint) {
  const ProjectionCase& c = GetParam();
  const engine::Camera& camera = MakeCamera(c);
  const Vec4 clip =
      camera.ProjectionMatrix(screen.x / screen.y) * camera.ViewMatrix() * Vec4(c.world, 1);
  // clip.w holds the depth along the view. For the point behind the camera this divides by -5, and
  // as its x and y are 0 it still lands on the centre.
  const Vec2 ndc = Vec2(clip) / clip.w;
  EXPECT_NEAR((ndc.x + 1) * 0.5f * screen.x, c.screen.x, 1e-2f);
  EXPECT_NEAR((ndc.y + 1) * 0.5f * screen.y, c.screen.y, 1e-2f);
  EXPECT_NEAR(clip.w, c.screen.z, 1e-4f);
}

// Pixels come from (offset / half extent + 1) / 2 * size. RightIsRight: 10 across at depth 10 is
// 10 / 20 = 0.5, so (0.5 + 1) / 2 * 1000 = 750. UpIsUp: 5 / 10 = 0.5, so 1.5 / 2 * 500 = 375.
// Turned by 90 degrees about y the camera looks along +x with -z to its right, so (8, 0, -8) is 8
// deep and 8 across: 8 / 16 = 0.5 and 750 again. Looking down from height 10, +z is up on the
// screen and 10 / 10 = 1 reaches the top edge, 500.
INSTANTIATE_TEST_SUITE_P(
    Points, CameraProjection,
    ::testing::Values(
        ProjectionCase{
            "StraightAheadIsTheCentre", {0, 0, 0}, {0, 0, 0}, {0, 0, 10}, {500, 250, 10}},
        ProjectionCase{"RightIsRight", {0, 0, 0}, {0, 0, 0}, {10, 0, 10}, {750, 250, 10}},
        ProjectionCase{"UpIsUp", {0, 0, 0}, {0, 0, 0}, {0, 5, 10}, {500, 375, 10}},
        ProjectionCase{"ViewCornerIsTheOrigin", {0, 0, 0}, {0, 0, 0}, {-20, -10, 10}, {0, 0, 10}},
        ProjectionCase{"MovedCamera", {3, 2, -10}, {0, 0, 0}, {3, 2, 0}, {500, 250, 10}},
        ProjectionCase{"TurnedCameraLooksAlongX", {0, 0, 0}, {0, 90, 0}, {8, 0, -8}, {750, 250, 8}},
        ProjectionCase{"CameraLookingDown", {0, 10, 0}, {90, 0, 0}, {0, 0, 10}, {500, 500, 10}},
        ProjectionCase{"BehindHasNegativeDepth", {0, 0, 0}, {0, 0, 0}, {0, 0, -5}, {500, 250, -5}}),
    [](const auto& info) { return std::string(info.param.name); });

using CameraScene = arena::testing::SceneFixture;

// Both cameras that must be skipped are created first, so taking simply the first camera of the
// scene would fail. One is disabled itself; the other is enabled but sits on an inactive object.
TEST_F(CameraScene, MainCameraIsTheFirstEnabledOneOnAnActiveObject) {
  auto* off = scene->CreateObject("Off").AddComponent<engine::Camera>();
  off->SetEnabled(false);
  engine::SceneObject& hidden = scene->CreateObject("Hidden");
  hidden.AddComponent<engine::Camera>();
  hidden.SetActive(false);
  auto* main = scene->CreateObject("Main").AddComponent<engine::Camera>();
  EXPECT_EQ(engine::Camera::Main(*scene), main);
}

// The main camera and the sun are kept track of as they are enabled and disabled, not searched
// for: after each change the answer is the one a search of the scene for the first enabled one
// on an active object gives, and the one named.
using AddFn = std::function<engine::Component&(engine::SceneObject&)>;

struct MainCase {
  const char* name;
  // Builds and changes a scene; `add` puts one of the kind on an object.
  std::function<void(engine::Scene&, const AddFn&)> build;
  // A path as Scene::Find takes it, so a child is written with its parent, as in P/C.
  const char* mainObject;  // the main one's object, or none
};

// Creates an object without a parent; those come in the order of their creation until one is
// moved.
engine::SceneObject& Top(engine::Scene& s, const char* name) {
  return s.CreateObject(name);
}

// The order behind the expected names is that of the object tree: a parent before its children,
// siblings in their order, and on one object the components in the order they were added. Several
// rows enable or add things in a different order, so a list kept by time of enabling would give
// the wrong one.
const MainCase kMainCases[] = {
    {"NoneInTheScene", [](engine::Scene& s, const AddFn&) { Top(s, "Empty"); }, nullptr},
    {"TheFirstOfTwoTopObjects",
     [](engine::Scene& s, const AddFn& add) {
       add(Top(s, "A"));
       add(Top(s, "B"));
     },
     "A"},
    {"DisablingTheFirstHandsItOn",
     [](engine::Scene& s, const AddFn& add) {
       add(Top(s, "A")).SetEnabled(false);
       add(Top(s, "B"));
     },
     "B"},
    {"EnabledAgainItIsFirstAgain",
     [](engine::Scene& s, const AddFn& add) {
       engine::Component& a = add(Top(s, "A"));
       add(Top(s, "B"));
       a.SetEnabled(false);
       // Enabled last, yet A must come before B again because its object stands first.
       a.SetEnabled(true);
     },
     "A"},
    {"AnInactiveObjectIsPassedOver",
     [](engine::Scene& s, const AddFn& add) {
       add(Top(s, "A"));
       add(Top(s, "B"));
       s.Find("A")->SetActive(false);
     },
     "B"},
    {"UnderAnInactiveParentIsPassedOver",
     [](engine::Scene& s, const AddFn& add) {
       engine::SceneObject& parent = Top(s, "P");
       add(s.CreateObject("C", &parent));
       add(Top(s, "B"));
       // C itself stays active; only its parent is switched off, and that must count for
       // everything below it.
       parent.SetActive(false);
     },
     "B"},
    {"ActivatedAgainTakesItsPlace",
     [](engine::Scene& s, const AddFn& add) {
       engine::SceneObject& parent = Top(s, "P");
       add(s.CreateObject("C", &parent));
       add(Top(s, "B"));
       parent.SetActive(false);
       parent.SetActive(true);
     },
     "P/C"},
    {"MovedAfterAChildItComesAfterIt",
     [](engine::Scene& s, const AddFn& add) {
       add(Top(s, "B"));
       engine::SceneObject& parent = Top(s, "P");
       add(s.CreateObject("C", &parent));
       // SetParent puts B after the children P already has, so the order becomes P, C, B although
       // B was added first.
       s.Find("B")->SetParent(&parent);
     },
     "P/C"},
    {"AParentComesBeforeItsChild",
     [](engine::Scene& s, const AddFn& add) {
       engine::SceneObject& child = s.CreateObject("C", &Top(s, "P"));
       add(child);
       // Added after the child's one, but the parent precedes its child in the tree.
       add(*s.Find("P"));
     },
     "P"},
    {"MovedUnderAnEarlierObject",
     [](engine::Scene& s, const AddFn& add) {
       engine::SceneObject& first = Top(s, "First");
       add(Top(s, "A"));
       engine::SceneObject& b = Top(s, "B");
       add(b);
       // The order was First, A, B. Under First, B comes before A, so moving an object must update
       // its place even though nothing was enabled or disabled.
       b.SetParent(&first);
     },
     "First/B"},
    {"TheSecondOnOneObjectWhenTheFirstIsOff",
     [](engine::Scene& s, const AddFn& add) {
       engine::SceneObject& o = Top(s, "O");
       add(o).SetEnabled(false);
       // Both components belong to O, so the expected name cannot tell them apart; the comparison
       // with the search, which skips disabled ones, does.
       add(o);
       add(Top(s, "B"));
     },
     "O"},
    {"AnObjectMarkedForDestructionIsPassedOver",
     [](engine::Scene& s, const AddFn& add) {
       add(Top(s, "A"));
       add(Top(s, "B"));
       // There is no Step after this, so A is only marked, and it must be passed over already.
       s.Destroy(*s.Find("A"));
     },
     "B"},
    {"AfterTheDestructionTheNextOne",
     [](engine::Scene& s, const AddFn& add) {
       add(Top(s, "A"));
       add(Top(s, "B"));
       s.Destroy(*s.Find("A"));
       s.Step(1.0f / 60);
     },
     "B"},
    {"ARemovedComponentIsPassedOver",
     [](engine::Scene& s, const AddFn& add) {
       engine::SceneObject& o = Top(s, "O");
       // Destroys the component alone; O stays in the scene without one.
       s.Destroy(add(o));
       add(Top(s, "B"));
       s.Step(1.0f / 60);
     },
     "B"},
    {"AddedLaterAtTheTopComesAfter",
     [](engine::Scene& s, const AddFn& add) {
       add(Top(s, "A"));
       s.Step(1.0f / 60);
       add(Top(s, "B"));
     },
     "A"},
    {"AllDisabledLeavesNone",
     [](engine::Scene& s, const AddFn& add) {
       add(Top(s, "A")).SetEnabled(false);
       add(Top(s, "B")).SetEnabled(false);
     },
     nullptr},
};

template <class T>
class MainOfScene : public ::testing::Test {};

using MainKinds = ::testing::Types<engine::Camera, engine::DirectionalLight>;
// Runs the whole table once per type. A type added to MainKinds needs a static Main(scene) as well
// as Enabled and Owner.
TYPED_TEST_SUITE(MainOfScene, MainKinds);

TYPED_TEST(MainOfScene, IsTheFirstEnabledOneASearchFinds) {
  for (const MainCase& c : kMainCases) {
    SCOPED_TRACE(c.name);
    // Another scene's ones never count.
    engine::Scene other;
    // Shows most in the rows that expect none, where a record shared between scenes would return
    // this one.
    other.CreateObject("Elsewhere").AddComponent<TypeParam>();
    engine::Scene s;
    c.build(s, [](engine::SceneObject& o) -> engine::Component& {
      return *o.AddComponent<TypeParam>();
    });
    // The reference answer: a plain walk through the scene, independent of what Main keeps track
    // of.
    const TypeParam* searched =
        s.FindFirstWhere<TypeParam>([](const TypeParam& t) { return t.Enabled(); });
    const TypeParam* main = TypeParam::Main(s);
    EXPECT_EQ(main, searched);
    if (c.mainObject) {
      // A failed assertion ends the test for this type, so the rows after it are not run;
      // SCOPED_TRACE names the row.
      ASSERT_NE(main, nullptr);
      EXPECT_EQ(&main->Owner(), s.Find(c.mainObject));
    } else {
      EXPECT_EQ(main, nullptr);
    }
  }
}

// The reference screen placed in a viewport of another shape, or off its centre (kept clear of
// a phone's notch): every world point lands on the placed screen where WorldToScreenPoint puts
// it on the reference one, so the scene lines up with the UI placed on it; the viewport around
// it shows more of the scene.
struct PlacedCase {
  const char* name;
  Vec2 viewport;  // pixels of the viewport drawn on
  Vec2 offset;    // where the reference screen's bottom-left corner sits in it
  float scale;    // viewport pixels per reference pixel
};

class PlacedScreen : public arena::testing::SceneFixture,
                     public ::testing::WithParamInterface<PlacedCase> {};

TEST_P(PlacedScreen, PointsLandWhereTheReferenceScreenPutsThem) {
  engine::SceneObject& o = scene->CreateObject("Camera");
  o.SetLocalRotation(engine::EulerDegrees(Vec3(20, 10, 0)));
  auto* camera = o.AddComponent<engine::Camera>();
  camera->fieldOfView = 90;
  const Vec2 reference{1000, 500};
  const PlacedCase& c = GetParam();
  // The points need not be on the reference screen. The last one is about 4.9 above the view axis
  // at depth 1.7, well over the top edge, and must still match in the part of the viewport around
  // it.
  for (const Vec3 world : {Vec3(0, 0, 5), Vec3(3, 1, 4), Vec3(-8, -3, 6), Vec3(2, 4, 3)}) {
    const Vec4 clip = camera->ProjectionMatrix(c.viewport, c.offset, reference * c.scale) *
                      camera->ViewMatrix() * Vec4(world, 1);
    // From the -1 to 1 range to pixels of the whole viewport, while `expected` starts from
    // reference pixels, scales them and shifts them by the offset.
    const Vec2 drawn = (Vec2(clip) / clip.w + 1.0f) * 0.5f * c.viewport;
    const Vec2 expected = c.offset + Vec2(camera->WorldToScreenPoint(world, reference)) * c.scale;
    EXPECT_NEAR(drawn.x, expected.x, 1e-2f) << world.x << " " << world.y << " " << world.z;
    EXPECT_NEAR(drawn.y, expected.y, 1e-2f) << world.x << " " << world.y << " " << world.z;
  }
}

// Taller: 1000 × 500 at 0.6 is 600 × 300, and (900 - 300) / 2 = 300 centres it.
// ClearOfANotchAbove: at 0.56 it is 560 × 280, centred across at 20, but at height 250 instead of
// 310, which leaves more room above.
INSTANTIATE_TEST_SUITE_P(
    Placements, PlacedScreen,
    ::testing::Values(PlacedCase{"TheSame", {1000, 500}, {0, 0}, 1},
                      PlacedCase{"Taller", {600, 900}, {0, 300}, 0.6f},
                      PlacedCase{"Wider", {1600, 400}, {400, 0}, 0.8f},
                      PlacedCase{"Smaller", {500, 250}, {0, 0}, 0.5f},
                      PlacedCase{"ClearOfANotchAbove", {600, 900}, {20, 250}, 0.56f},
                      PlacedCase{"ClearOfACornerAtTheSide", {1600, 400}, {600, 20}, 0.7f}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
