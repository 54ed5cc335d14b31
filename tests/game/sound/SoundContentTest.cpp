// The game's content and its sounds: every cue and music loop that content names is in the
// main scene's sound bank, and the scene plays the music of the menu and of the match.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "engine/audio/SoundBoard.h"
#include "engine/content/AssetDatabase.h"
#include "engine/content/ContentSource.h"
#include "game/sound/CountdownSound.h"
#include "game/sound/MatchSounds.h"
#include "game/sound/SoundToggle.h"
#include "tests/fixtures/SceneFixture.h"

namespace {

namespace fs = std::filesystem;

// What a content file asks to hear: effects and music loops by name.
struct Named {
  // Sets, because many files may name the same cue and one check for each name is enough.
  std::set<std::string> sounds;
  std::set<std::string> music;
};

// Walks a JSON tree to any depth and adds the names it finds to the given sets. Arrays and objects
// are entered; plain values end the walk.
void Collect(const nlohmann::json& j, Named& named) {
  if (j.is_array()) {
    for (const auto& e : j)
      Collect(e, named);
    return;
  }
  if (!j.is_object())
    return;
  // An object without a type gives an empty string, which matches no case below. A type that is
  // not a string makes value() throw, which fails the test.
  const std::string type = j.value("type", "");
  if (type == "SoundCue")
    named.sounds.insert(j.value("cue", ""));
  if (type == "CountdownSound") {
    // Content may leave a cue out, and the component then plays its default. The defaults are read
    // from a fresh component, so they are checked against the bank as well.
    const CountdownSound defaults;
    named.sounds.insert(j.value("numberCue", defaults.numberCue));
    named.sounds.insert(j.value("finalCue", defaults.finalCue));
  }
  if (type == "SoundToggle")
    named.sounds.insert(j.value("onCue", SoundToggle().onCue));
  if (type == "MatchSounds") {
    const MatchSounds defaults;
    // The first entry spells out std::pair to fix the element type of the list; the braced entries
    // after it follow.
    for (const auto& [field, fallback] : {std::pair{"hitCue", defaults.hitCue},
                                          {"localHitCue", defaults.localHitCue},
                                          {"deathCue", defaults.deathCue},
                                          {"localDeathCue", defaults.localDeathCue},
                                          {"closePassCue", defaults.closePassCue}})
      named.sounds.insert(j.value(field, fallback));
  }
  // A bound call names a component, a method and an argument. For PlayMusic with "menu", "menu"
  // goes to the music set; the argument of another method counts as a sound.
  if (j.value("component", "") == "SoundBoard") {
    const std::string method = j.value("method", "");
    (method == "PlayMusic" ? named.music : named.sounds).insert(j.value("arg", ""));
  }
  // Members are entered even when the object matched above, so calls nested inside a component are
  // found too.
  for (const auto& [key, value] : j.items())
    Collect(value, named);
}

class SoundContent : public arena::testing::SceneFixture {
 protected:
  SoundContent() {
    assets = std::make_unique<engine::AssetDatabase>(
        std::make_unique<engine::DirectorySource>(ARENA_CONTENT_DIR));
    assets->LoadScene("scenes/main.json", main);
  }
  // Holds the real main scene, loaded from the content directory, apart from the fixture's own
  // scene.
  engine::Scene main;
};

TEST_F(SoundContent, EveryCueAndLoopThatContentNamesIsInTheBank) {
  const engine::SoundBoard* board = main.FindFirst<engine::SoundBoard>();
  ASSERT_NE(board, nullptr);
  ASSERT_TRUE(board->bank);
  Named named;
  for (const auto& entry : fs::recursive_directory_iterator(ARENA_CONTENT_DIR)) {
    if (entry.path().extension() != ".json")
      continue;
    std::ifstream in(entry.path());
    Collect(nlohmann::json::parse(in), named);
  }
  // Objects that name no cue were collected as a blank name, which the bank need not hold.
  named.sounds.erase("");
  // Guards against a walk that finds little or nothing, in which case the loop below would pass
  // without checking much.
  ASSERT_GE(named.sounds.size(), 12u);
  for (const std::string& name : named.sounds)
    EXPECT_NE(board->bank->FindSound(name), nullptr) << name;
  // An exact match, so content that names another loop has to be added here.
  EXPECT_EQ(named.music, (std::set<std::string>{"match", "menu"}));
  for (const std::string& name : named.music)
    EXPECT_NE(board->bank->FindMusic(name), nullptr) << name;
}

}  // namespace
