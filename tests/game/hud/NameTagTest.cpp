/*
 * Checks that name tags follow the life of characters: made on creation or restore, moved and
 * refilled every frame, removed on death, destruction or disabling of the controller. The fixture
 * builds a camera, a container and a controller, and Spawn creates characters the controller
 * reacts to without being called. Tags are then inspected through the controller's uiList and
 * through the container's children. The two can differ for a frame, because a destroyed tag leaves
 * the list only on the next tick.
 */
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/ui/ReferenceScreen.h"
#include "engine/ui/UIElement.h"
#include "game/character/Player.h"
#include "game/hud/PlayersUIController.h"
#include "tests/fixtures/SceneFixture.h"
#include "tests/fixtures/builders/MatchBuilder.h"

namespace {

using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

// A camera looking down +Z from the origin, a full-screen container and a tag controller.
class NameTags : public arena::testing::SceneFixture {
 protected:
  NameTags() {
    arena::builders::AddMatchTemplates(*content);
    AddContent("templates/test/tag.json", R"({
      "name": "Tag",
      "components": [{"type": "UIElement", "size": [200, 60]},
                     {"type": "PlayerUI", "name_txt": "Name", "flag_img": "Flag"}],
      "children": [{"name": "Name", "components": [{"type": "Text"}]},
                   {"name": "Flag", "components": [{"type": "Image"}]}]})");
    SceneObject& cameraObject = scene->CreateObject("Camera");
    camera = cameraObject.AddComponent<engine::Camera>();
    SceneObject& canvas = scene->CreateObject("Canvas");
    canvas.AddComponent<engine::Canvas>();
    container = &scene->CreateObject("Tags", &canvas);
    auto* area = container->AddComponent<engine::UIElement>();
    // With a zero pivot and the reference size, positions inside the container are meant to equal
    // reference screen coordinates, which the following test compares directly.
    area->pivot = Vec2(0, 0);
    area->size = engine::kReferenceScreenSize;
    controller = scene->CreateObject("Controller").AddComponent<PlayersUIController>();
    controller->uiPrefab =
        engine::TemplateRef<PlayerUI>(Assets().LoadTemplate("templates/test/tag.json"));
    controller->uiParent = container;
    controller->screenPosOffset = Vec2(0, 50);
    character =
        engine::TemplateRef<Player>(Assets().LoadTemplate(arena::builders::kCharacterTemplate));
  }

  // The tag is made inside Instantiate, before info is assigned here, so the given name reaches it
  // only with the next step.
  Player* Spawn(Vec3 at, const std::string& name) {
    Player* p = character.Instantiate(*scene);
    p->Owner().SetPosition(at);
    p->info = std::make_shared<PlayerInfo>();
    p->info->Name = name;
    return p;
  }

  // Objects already marked for destruction can still be among the children, so they are left out
  // of the count.
  int LiveTags() const {
    int n = 0;
    for (SceneObject* child : container->Children())
      n += child->IsDestroying() ? 0 : 1;
    return n;
  }

  engine::Camera* camera = nullptr;
  SceneObject* container = nullptr;
  PlayersUIController* controller = nullptr;
  engine::TemplateRef<Player> character;
};

TEST_F(NameTags, ATagIsMadeWhenACharacterIsCreatedAndFollowsItOnScreen) {
  Player* p = Spawn(Vec3(1, 0.5f, 10), "Ann");
  ASSERT_EQ(controller->uiList.size(), 1u);
  PlayerUI* tag = controller->uiList[0].Get();
  EXPECT_EQ(tag->player(), p);
  EXPECT_EQ(tag->Owner().Parent(), container);
  // The tag exists without a step, but its position is compared only after one, when the
  // controller has placed it.
  Step();
  const Vec3 screen = camera->WorldToScreenPoint(Vec3(1, 0.5f, 10), engine::kReferenceScreenSize);
  const auto* element = tag->Owner().GetComponent<engine::UIElement>();
  EXPECT_FLOAT_EQ(element->position.x, screen.x);
  EXPECT_FLOAT_EQ(element->position.y, screen.y + 50);
}

TEST_F(NameTags, ATagShowsTheTemplatesNameFirstAndTheRostersFromTheNextFrame) {
  Player* p = character.Instantiate(*scene);
  PlayerUI* tag = controller->uiList[0].Get();
  // The template may come without an info record; an empty name is then expected.
  const std::string templateName = p->info ? p->info->Name : "";
  EXPECT_EQ(tag->name_txt->text, templateName);
  auto flag = std::make_shared<engine::Texture>();
  p->info = std::make_shared<PlayerInfo>();
  p->info->Name = "Bo";
  p->info->flag = flag;
  Step();
  EXPECT_EQ(tag->name_txt->text, "Bo");
  EXPECT_EQ(tag->flag_img->sprite, flag);
  // The record stays the same object and only its name changes, so the tag has to read the name
  // again rather than watch for a new record.
  p->info->Name = "Renamed";
  Step();
  EXPECT_EQ(tag->name_txt->text, "Renamed");
}

TEST_F(NameTags, ADeathDestroysTheTagAtOnceAndTheListDropsItNextFrame) {
  Player* a = Spawn(Vec3(0, 0, 5), "A");
  Spawn(Vec3(1, 0, 5), "B");
  Step();
  a->Kill();
  Step();
  EXPECT_EQ(LiveTags(), 1);
  EXPECT_EQ(controller->uiList.size(), 2u);  // the gone tag is noticed by the next tick
  Step();
  ASSERT_EQ(controller->uiList.size(), 1u);
  EXPECT_EQ(controller->uiList[0]->name_txt->text, "B");
}

TEST_F(NameTags, ACharacterDestroyedWithoutDyingLosesItsTagToo) {
  Player* a = Spawn(Vec3(0, 0, 5), "A");
  Step();
  scene->Destroy(a->Owner());
  // The second step gives the list the extra frame it needs to drop a destroyed tag.
  Step(2);
  EXPECT_EQ(LiveTags(), 0);
  EXPECT_TRUE(controller->uiList.empty());
}

TEST_F(NameTags, DisablingDestroysEveryTagAndEnablingShowsNoneUntilNewCharacters) {
  Spawn(Vec3(0, 0, 5), "A");
  Spawn(Vec3(1, 0, 5), "B");
  Step();
  controller->SetEnabled(false);
  Step();
  EXPECT_EQ(LiveTags(), 0);
  EXPECT_TRUE(controller->uiList.empty());
  Spawn(Vec3(2, 0, 5), "Unseen");  // created while disabled: no tag
  controller->SetEnabled(true);
  // A step after enabling shows that the controller does not search for characters that already
  // exist, neither A and B nor the unseen one.
  Step();
  EXPECT_EQ(LiveTags(), 0);
  Spawn(Vec3(3, 0, 5), "C");
  EXPECT_EQ(LiveTags(), 1);
}

TEST_F(NameTags, ASecondRestoreWithoutDeathGivesASecondTag) {
  Player* p = Spawn(Vec3(0, 0, 5), "A");
  // Creation gave the first tag and a restore gives another, with no check for a tag the character
  // already has. It is a death in between that would have removed the first.
  p->Restore();
  EXPECT_EQ(controller->uiList.size(), 2u);
}

}  // namespace
