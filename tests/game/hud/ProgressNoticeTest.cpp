/*
 * Loads the real main scene and checks that its notice is visible exactly while progress cannot be
 * stored. Load connects a store to the scene, loads it and finds the notice; the tests then make
 * that store fail or recover and step once for the notice to follow.
 */
#include "game/hud/ProgressNotice.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/content/AssetDatabase.h"
#include "engine/content/ContentSource.h"
#include "engine/ui/Text.h"
#include "tests/fixtures/SceneFixture.h"
#include "tests/fixtures/SimRun.h"

namespace {

// The game's main scene, whose screens carry the notice.
class ProgressNoticeOnScreen : public arena::testing::SceneFixture {
 protected:
  // Replaces the fixture's assets with the game's content folder, from which Load takes the scene.
  ProgressNoticeOnScreen() {
    assets = std::make_unique<engine::AssetDatabase>(
        std::make_unique<engine::DirectorySource>(ARENA_CONTENT_DIR));
  }
  void Load(engine::PrefsStore& store) {
    scene->prefs = &store;
    assets->LoadScene("scenes/main.json", *scene);
    Step();
    notice = scene->Find("Canvas/Progress Notice/Not Saved");
    ASSERT_NE(notice, nullptr);
  }
  // Asks for the whole hierarchy, since an inactive parent would hide the notice too.
  bool Shown() const { return notice->ActiveInHierarchy(); }

  engine::SceneObject* notice = nullptr;
};

TEST_F(ProgressNoticeOnScreen, ShowsFromAFailedSaveUntilASaveSucceeds) {
  Load(prefs);
  EXPECT_FALSE(Shown());
  const auto* label = notice->Find("Label")->GetComponent<engine::Text>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text, "PROGRESS NOT SAVED");

  prefs.failSaves = true;
  prefs.SetInt("progress_level", 2);
  prefs.Save();
  Step();
  EXPECT_TRUE(Shown());
  Step(30);
  EXPECT_TRUE(Shown()) << "the notice stays until a save succeeds";

  prefs.failSaves = false;
  prefs.Save();
  Step();
  EXPECT_FALSE(Shown());
}

TEST_F(ProgressNoticeOnScreen, ShowsFromTheStartWhenTheStoreCannotBeOpened) {
  arena::testing::TempDir dir;
  engine::Log::Capture quiet;
  engine::SqlitePrefs folder(dir.Path());  // a folder is no store
  ASSERT_FALSE(folder.IsOpen());
  Load(folder);
  EXPECT_TRUE(Shown());
  // The scene keeps a plain pointer to the store, which is a local and would be gone before the
  // fixture destroys its scene.
  scene.reset();  // before the store it reads
}

}  // namespace
