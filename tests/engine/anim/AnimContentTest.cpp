/*
 * Loads animation content from JSON held in memory and checks the result in a live scene. The
 * fixture supplies a clip and a template that uses it; one test instantiates the template,
 * inspects the loaded fields and then steps the scene to see the pose. The other feeds in a
 * malformed clip and checks where the error points.
 */
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/anim/ClipAnimation.h"
#include "engine/content/ContentError.h"
#include "engine/core/Scene.h"
#include "tests/fixtures/SceneFixture.h"

namespace {

using engine::Vec3;

class AnimContent : public arena::testing::SceneFixture {
 protected:
  // The template names the clip by path in two components, and its Arm and Hand children match the
  // track paths, which are relative to the object that holds the animator.
  AnimContent() {
    dt = 0.25f;
    AddContent("assets/anim/wave.json", R"({
      "type": "AnimationClip", "name": "Wave", "length": 2, "loop": true,
      "tracks": [
        {"path": "Arm", "position": [[0, 0, 0, 0], [1, 0, 2, 0]]},
        {"path": "Arm/Hand", "rotation": {"interpolation": "Smooth",
                                           "keys": [{"time": 0, "value": [0, 0, 0]},
                                                    {"time": 2, "value": [0, 0, 90]}]},
         "scale": [[0, 1, 1, 1], [2, 2, 2, 2]]}
      ]})");
    AddContent("templates/dancer.json", R"({
      "name": "Dancer",
      "components": [
        {"type": "Animator", "layers": [
          {"name": "Base", "defaultState": "Wave",
           "states": [{"name": "Wave", "clip": "assets/anim/wave.json", "speed": 0.5}]},
          {"name": "Face", "states": [{"name": "Blink", "clip": {"name": "blink", "length": 0.5}}]}
        ]},
        {"type": "ClipAnimation", "playAutomatically": true, "clips": ["assets/anim/wave.json"]}
      ],
      "children": [{"name": "Arm", "children": [{"name": "Hand"}]}]
    })");
  }
};

TEST_F(AnimContent, AnimatorAndClipAnimationLoadWithTheirClips) {
  engine::SceneObject& dancer =
      engine::Instantiate(*scene, *Assets().LoadTemplate("templates/dancer.json"));
  auto* animator = dancer.GetComponent<engine::Animator>();
  auto* clips = dancer.GetComponent<engine::ClipAnimation>();
  // Stops here if either component is absent, since the lines below dereference both.
  ASSERT_TRUE(animator && clips);
  ASSERT_EQ(animator->layers.size(), 2u);
  const engine::AnimatorState& wave = animator->layers[0].states[0];
  EXPECT_EQ(wave.speed, 0.5f);
  ASSERT_TRUE(wave.clip);
  EXPECT_EQ(wave.clip, clips->clips[0]);  // one asset, shared by path
  EXPECT_EQ(wave.clip->name, "Wave");
  EXPECT_EQ(wave.clip->Duration(), 2);
  EXPECT_TRUE(wave.clip->loop);
  ASSERT_EQ(wave.clip->tracks.size(), 2u);
  EXPECT_EQ(wave.clip->tracks[1].rotation.Angles().interpolation,
            engine::CurveInterpolation::Smooth);
  // This clip is written inline in its state and has no tracks, so its duration can come from
  // "length" alone.
  EXPECT_EQ(animator->layers[1].states[0].clip->Duration(), 0.5f);
  EXPECT_TRUE(clips->playAutomatically);

  // The default state starts in the first frame and runs at half speed: 0.125 s after two.
  clips->SetEnabled(false);
  Step(2);
  EXPECT_EQ(animator->CurrentState(), "Wave");
  // A quarter of 0.125 s would be wrong here: the key at 1 s has y 2, so y is 0.125 * 2 = 0.25.
  EXPECT_EQ(dancer.Find("Arm")->LocalPosition(), Vec3(0, 0.25f, 0));
  // The scale goes from 1 to 2 over 2 s, so 0.125 s gives 1 + 0.125 / 2 = 1.0625.
  EXPECT_EQ(dancer.Find("Arm/Hand")->LocalScale(), Vec3(1.0625f));
}

TEST_F(AnimContent, BadTrackNamesItsPlace) {
  // A position key is a time followed by x, y and z; this one is a number short.
  AddContent("assets/anim/bad.json", R"({"type": "AnimationClip",
    "tracks": [{"path": "Arm", "position": [[0, 0, 0]]}]})");
  try {
    Assets().LoadAsset("assets/anim/bad.json");
    FAIL() << "loaded a bad clip";
  } catch (const engine::ContentError& e) {
    // The pointer counts from zero: first track, its first position key.
    EXPECT_EQ(e.Pointer(), "/tracks/0/position/0");
    EXPECT_EQ(e.Problem(), "expected a list of 4 numbers, found 3 entries");
  }
}

}  // namespace
