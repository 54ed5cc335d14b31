/*
 * Loads a character template from JSON held in memory and checks that the rendering components
 * built from it carry the values written there. The fixture's constructor registers the texture,
 * then the material that refers to it, then the template that refers to the material, and each
 * test instantiates the template into the fixture's scene as often as it needs. The tests then
 * look at field values, at which instances share a material, at how renderers are listed, and at
 * the place reported for a bad value. The last test needs no content and drives a line renderer
 * directly.
 */
#include <gtest/gtest.h>

#include "engine/content/ContentError.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "tests/fixtures/SceneFixture.h"

namespace {

using engine::Color;
using engine::Vec2;
using engine::Vec3;

class RenderContent : public arena::testing::SceneFixture {
 protected:
  // Head and Body name the same material path, which the sharing test relies on. Each component
  // also sets values that the tests compare exactly, so a change to this JSON has to be matched in
  // the expectations below.
  RenderContent() {
    AddContent("assets/textures/skin.json",
               R"({"type": "Texture", "file": "textures/skin.png", "width": 256, "height": 128})");
    AddContent("assets/materials/skin.json", R"({
      "type": "Material", "color": [0.5, 0.5, 1, 0.9], "mainTexture": "assets/textures/skin.json",
      "mainTextureScale": [2, 3], "emission": [0.1, 0, 0], "unlit": false, "transparent": true})");
    AddContent("templates/character.json", R"({
      "name": "Character",
      "components": [{"type": "Camera", "fieldOfView": 40, "nearClipPlane": 0.1,
                      "farClipPlane": 200, "backgroundColor": [0, 0, 0]}],
      "children": [
        {"name": "Head", "components": [{"type": "MeshRenderer", "mesh": "Sphere",
          "sharedMaterial": "assets/materials/skin.json", "castShadows": false}]},
        {"name": "Body", "components": [{"type": "MeshRenderer", "mesh": "Capsule",
          "sharedMaterial": "assets/materials/skin.json", "receiveShadows": false}]},
        {"name": "Flag", "components": [{"type": "SpriteRenderer", "facing": "Camera",
          "color": [1, 1, 1, 0.5], "size": [1.5, 1],
          "sprite": {"kind": "Stripes", "stripeDirection": "Vertical", "filter": "Point",
                     "colors": [[0, 0, 1], [1, 1, 1], [1, 0, 0]], "width": 30, "height": 20}}]},
        {"name": "Ring", "components": [{"type": "LineRenderer", "width": 0.05,
          "color": [1, 0.5, 0], "loop": true, "positions": [[0, 0, 0], [1, 0, 0], [1, 0, 1]]}]},
        {"name": "Sun", "rotation": [50, 30, 0], "components": [{"type": "DirectionalLight",
          "color": [1, 1, 0.9], "intensity": 1.2, "shadowStrength": 0.5,
          "ambientColor": [0.2, 0.2, 0.3]}]}
      ]})");
  }

  // Every call makes a new copy in the same scene from the same template path. The returned
  // reference is to the copy's root, the object holding the Camera, so child lookups start with
  // names such as "Head".
  engine::SceneObject& Spawn() {
    return engine::Instantiate(*scene, *Assets().LoadTemplate("templates/character.json"));
  }
};

TEST_F(RenderContent, EveryRenderingTypeLoadsItsFields) {
  engine::SceneObject& c = Spawn();
  auto* camera = c.GetComponent<engine::Camera>();
  ASSERT_TRUE(camera);
  EXPECT_EQ(camera->fieldOfView, 40);
  EXPECT_EQ(camera->farClipPlane, 200);
  // The JSON gives three numbers, so the alpha of 1 comes from the loader. The material's emission
  // is checked for the same filling in.
  EXPECT_EQ(camera->backgroundColor, (Color{0, 0, 0, 1}));

  auto* head = c.Find("Head")->GetComponent<engine::MeshRenderer>();
  // Stops the test here if the material reference was not resolved, because the lines below
  // dereference it.
  ASSERT_TRUE(head && head->sharedMaterial);
  EXPECT_EQ(head->mesh, engine::PrimitiveMesh::Sphere);
  EXPECT_FALSE(head->castShadows);
  const engine::Material& skin = *head->sharedMaterial;
  EXPECT_EQ(skin.color, (Color{0.5f, 0.5f, 1, 0.9f}));
  EXPECT_EQ(skin.mainTextureScale, Vec2(2, 3));
  EXPECT_EQ(skin.emission, (Color{0.1f, 0, 0, 1}));
  EXPECT_TRUE(skin.transparent);
  ASSERT_TRUE(skin.mainTexture);
  EXPECT_EQ(skin.mainTexture->file, "textures/skin.png");
  EXPECT_EQ(skin.mainTexture->width, 256);

  auto* flag = c.Find("Flag")->GetComponent<engine::SpriteRenderer>();
  ASSERT_TRUE(flag && flag->sprite);
  EXPECT_EQ(flag->facing, engine::SpriteFacing::Camera);
  EXPECT_EQ(flag->size, Vec2(1.5f, 1));
  EXPECT_EQ(flag->sprite->kind, engine::TextureKind::Stripes);
  EXPECT_EQ(flag->sprite->filter, engine::TextureFilter::Point);
  // The sprite is 30 columns wide with three vertical bands of 10, so column 29 is the last one of
  // the third band, which is red.
  EXPECT_EQ(flag->sprite->GeneratePixels().At(29, 0), (Color{1, 0, 0, 1}));

  auto* ring = c.Find("Ring")->GetComponent<engine::LineRenderer>();
  ASSERT_TRUE(ring);
  EXPECT_EQ(ring->PositionCount(), 3);
  // Index 2 is the last of the three listed points; loop adds no closing point to the count.
  EXPECT_EQ(ring->GetPosition(2), Vec3(1, 0, 1));
  EXPECT_TRUE(ring->loop);
  EXPECT_EQ(ring->width, 0.05f);

  // The light is looked up through the scene and not through the Sun child, so this also checks
  // that a light made from a template can be found that way.
  auto* sun = engine::DirectionalLight::Main(*scene);
  ASSERT_TRUE(sun);
  EXPECT_EQ(sun->intensity, 1.2f);
  EXPECT_EQ(sun->shadowStrength, 0.5f);
  // Builds the expected direction from the same angles as in the JSON, in degrees. The comparison
  // allows a small distance because both sides are rounded floating-point results.
  const Vec3 expected = engine::EulerDegrees(Vec3(50, 30, 0)) * engine::kForward;
  EXPECT_NEAR(glm::distance(sun->Direction(), expected), 0, 1e-6f);
}

// Compares pointers as well as colours: equal values alone would not tell a shared material from
// two equal copies.
TEST_F(RenderContent, InstancesShareTheTemplateMaterialUntilTheyAskForTheirOwn) {
  engine::SceneObject& first = Spawn();
  engine::SceneObject& second = Spawn();
  auto* firstHead = first.Find("Head")->GetComponent<engine::MeshRenderer>();
  auto* secondHead = second.Find("Head")->GetComponent<engine::MeshRenderer>();
  EXPECT_EQ(firstHead->sharedMaterial, secondHead->sharedMaterial);

  // GetMaterial gives this renderer a material of its own, so the write must not reach the shared
  // one. Writing through sharedMaterial instead would recolour every renderer that points at it.
  firstHead->GetMaterial()->color = Color{1, 0, 0, 1};
  EXPECT_EQ(secondHead->sharedMaterial->color, (Color{0.5f, 0.5f, 1, 0.9f}));
  // Asking for an own material affects one renderer, not its whole instance: the Body beside the
  // changed Head still points at the material that the second instance uses.
  EXPECT_EQ(first.Find("Body")->GetComponent<engine::MeshRenderer>()->sharedMaterial,
            secondHead->sharedMaterial);
}

TEST_F(RenderContent, SpriteRenderersAreToldApartFromOtherRenderers) {
  engine::SceneObject& c = Spawn();
  std::vector<std::string> sprites, others;
  // The search by base class returns the renderers in template order, Head, Body, Flag, Ring, and
  // leaves out the camera and the light. The cast then splits them without disturbing that order,
  // which both expected lists depend on.
  for (engine::Renderer* r : c.GetComponentsInChildren<engine::Renderer>()) {
    (dynamic_cast<engine::SpriteRenderer*>(r) ? sprites : others).push_back(r->Owner().name);
  }
  EXPECT_EQ(sprites, std::vector<std::string>{"Flag"});
  EXPECT_EQ(others, (std::vector<std::string>{"Head", "Body", "Ring"}));
}

TEST_F(RenderContent, UnknownMeshNamesItsPlace) {
  AddContent("templates/torus.json",
             R"({"children": [{"components": [{"type": "MeshRenderer", "mesh": "Torus"}]}]})");
  try {
    Assets().LoadTemplate("templates/torus.json");
    // Reached if loading did not throw; it fails the test and leaves it, so a missing error cannot
    // pass unnoticed.
    FAIL() << "loaded an unknown mesh";
  } catch (const engine::ContentError& e) {
    // The pointer counts from zero through the nested arrays: first child, its first component,
    // then the field that holds the bad value.
    EXPECT_EQ(e.Pointer(), "/children/0/components/0/mesh");
    EXPECT_EQ(e.Problem(), "unknown value \"Torus\" of PrimitiveMesh");
  }
}

TEST(LineRenderer, PointsAreSetByIndexWithinTheCount) {
  engine::LineRenderer line;
  line.SetPositionCount(2);
  line.SetPosition(0, Vec3(1, 2, 3));
  // With a count of 2 the valid indices are 0 and 1. The value 9 must not turn up later, when
  // growing to 3 makes index 2 valid: that point reads as zero below.
  line.SetPosition(2, Vec3(9));  // outside: ignored
  line.SetPositionCount(3);      // kept points stay
  EXPECT_EQ(line.GetPosition(0), Vec3(1, 2, 3));
  EXPECT_EQ(line.GetPosition(2), Vec3(0));
  // Reading outside the range gives a zero point, and a negative count below is treated as zero,
  // so neither needs a check by the caller.
  EXPECT_EQ(line.GetPosition(-1), Vec3(0));
  line.SetPositionCount(-4);
  EXPECT_EQ(line.PositionCount(), 0);
}

}  // namespace
