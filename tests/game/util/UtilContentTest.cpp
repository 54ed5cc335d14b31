/*
 * Checks that the helper components can be created from JSON templates, with their fields, object
 * references and event listeners. Each test adds a template as content, loads it, instantiates it
 * into the scene and reads the components back. One test sets the fields, the other leaves them
 * out.
 */
#include <gtest/gtest.h>

#include "engine/content/Template.h"
#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"
#include "game/util/AutoDestroy.h"
#include "game/util/AutoEnable.h"
#include "game/util/EventsBaseCaller.h"
#include "game/util/RotateAround.h"
#include "game/util/SpriteShadowCaster.h"
#include "tests/fixtures/SceneFixture.h"

namespace {

using UtilContentTest = arena::testing::SceneFixture;

TEST_F(UtilContentTest, HelpersLoadEveryDescribedFieldFromATemplate) {
  dt = 0.25f;
  // The numbers and flags differ from the defaults checked in the next test, so a field that was
  // not loaded cannot pass unnoticed. Shown, Flag and Pivot are listed after the components that
  // name them, so references have to resolve across the whole template and not just to objects
  // already read.
  AddContent("templates/Helpers.json", R"({
    "name": "Helpers",
    "children": [
      { "name": "Caller", "components": [{ "type": "EventsBaseCaller",
          "onAwake_delay": 0.25, "onStart_delay": 2, "onEnable_delay": 3,
          "OnAwake_event": [{ "object": "Shown", "component": "SceneObject",
                              "method": "SetActive", "arg": true }],
          "OnStart_event": [], "OnEnable_event": [], "OnDisable_event": [] }] },
      { "name": "Destroyer", "components": [{ "type": "AutoDestroy",
          "delay": 2.5, "disable": true }] },
      { "name": "Enabler", "components": [{ "type": "AutoEnable", "obj": "Flag", "delay": 4 }] },
      { "name": "Spinner", "components": [{ "type": "RotateAround", "target": "Pivot",
          "axis": [1, 0, 0], "speed": 45, "rotateAroundParent": false }] },
      { "name": "Sprite", "components": [{ "type": "Renderer" },
          { "type": "SpriteShadowCaster", "castShadow": false, "receiveShadow": false }] },
      { "name": "Shown", "active": false },
      { "name": "Flag", "active": false },
      { "name": "Pivot" }
    ]
  })");
  engine::SceneObject& root =
      engine::Instantiate(*scene, *Assets().LoadTemplate("templates/Helpers.json"));

  const auto* caller = root.Find("Caller")->GetComponent<EventsBaseCaller>();
  // Exact comparison works because 0.25 and 2.5 have exact binary representations.
  EXPECT_EQ(caller->onAwake_delay, 0.25f);
  EXPECT_EQ(caller->onStart_delay, 2.0f);
  EXPECT_EQ(caller->onEnable_delay, 3.0f);
  const auto* destroyer = root.Find("Destroyer")->GetComponent<AutoDestroy>();
  EXPECT_EQ(destroyer->delay, 2.5f);
  EXPECT_TRUE(destroyer->disable);
  const auto* enabler = root.Find("Enabler")->GetComponent<AutoEnable>();
  EXPECT_EQ(enabler->obj.Get(), root.Find("Flag"));
  EXPECT_EQ(enabler->delay, 4.0f);
  const auto* spinner = root.Find("Spinner")->GetComponent<RotateAround>();
  EXPECT_EQ(spinner->target.Get(), root.Find("Pivot"));
  EXPECT_EQ(spinner->axis, engine::Vec3(1, 0, 0));
  EXPECT_EQ(spinner->speed, 45.0f);
  EXPECT_FALSE(spinner->rotateAroundParent);

  // The Awake wait of 0.25 s starts before the first frame, has no duration to count there, uses
  // up frame 1 and fires in frame 2. That call activates Shown, which proves that the listener
  // from the template is bound with its argument. The shadow flags reach the renderer within the
  // same two frames.
  Step(2);
  EXPECT_TRUE(root.Find("Shown")->ActiveSelf());
  const auto* renderer = root.Find("Sprite")->GetComponent<engine::Renderer>();
  EXPECT_FALSE(renderer->castShadows);
  EXPECT_FALSE(renderer->receiveShadows);
}

TEST_F(UtilContentTest, FieldsLeftOutKeepTheirDefaults) {
  // The root is inactive, so no countdown starts and the components can be read exactly as they
  // were created.
  AddContent("templates/Defaults.json", R"({
    "name": "Defaults",
    "active": false,
    "components": [{ "type": "EventsBaseCaller" }, { "type": "AutoDestroy" },
                   { "type": "AutoEnable" }, { "type": "RotateAround" },
                   { "type": "SpriteShadowCaster" }]
  })");
  engine::SceneObject& root =
      engine::Instantiate(*scene, *Assets().LoadTemplate("templates/Defaults.json"));

  const auto* caller = root.GetComponent<EventsBaseCaller>();
  EXPECT_EQ(caller->onAwake_delay, 0);
  EXPECT_EQ(caller->onStart_delay, 0);
  EXPECT_EQ(caller->onEnable_delay, 0);
  // Unlike the other delays, this one does not default to zero, so an AutoDestroy without settings
  // waits a second before it acts.
  EXPECT_EQ(root.GetComponent<AutoDestroy>()->delay, 1.0f);
  EXPECT_FALSE(root.GetComponent<AutoDestroy>()->disable);
  EXPECT_FALSE(root.GetComponent<AutoEnable>()->obj);
  EXPECT_EQ(root.GetComponent<AutoEnable>()->delay, 0);
  const auto* spinner = root.GetComponent<RotateAround>();
  EXPECT_FALSE(spinner->target);
  EXPECT_EQ(spinner->axis, engine::Vec3(0, 1, 0));
  EXPECT_EQ(spinner->speed, 0);
  EXPECT_TRUE(spinner->rotateAroundParent);
  EXPECT_TRUE(root.GetComponent<SpriteShadowCaster>()->castShadow);
  EXPECT_TRUE(root.GetComponent<SpriteShadowCaster>()->receiveShadow);
}

}  // namespace
