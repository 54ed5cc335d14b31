// Fuzzes the content loader. One input holds up to three files, split at zero bytes (which JSON
// text never holds): a template, a settings asset and a scene, loaded beside the game's own
// content with every engine and game type registered. Every fault must come out as a
// ContentError; whatever loads is instantiated, stepped for a few frames and destroyed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/content/AssetDatabase.h"
#include "engine/content/ContentError.h"
#include "engine/content/ContentSource.h"
#include "engine/content/Template.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/prefs/PrefsStore.h"
#include "game/GameTypes.h"
#include "game/util/SystemExt.h"

namespace {

constexpr const char* kTemplatePath = "templates/fuzz.json";
constexpr const char* kAssetPath = "assets/fuzz.json";
constexpr const char* kScenePath = "scenes/fuzz.json";
constexpr int kFrames = 20;  // a third of a second: short delays and routines run

// The game's own content files, read once, so fuzzed files can refer to real templates.
const std::vector<std::pair<std::string, std::string>>& GameContent() {
  static const auto files = [] {
    std::vector<std::pair<std::string, std::string>> out;
    engine::DirectorySource dir(ARENA_CONTENT_DIR);
    for (const char* folder : {"templates", "assets", "scenes"}) {
      for (const std::string& path : dir.List(folder)) {
        if (auto text = dir.Read(path))
          out.emplace_back(path, std::move(*text));
      }
    }
    return out;
  }();
  return files;
}

std::vector<std::string> SplitAtZeros(const uint8_t* data, size_t size) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      parts.emplace_back();
    } else {
      parts.back().push_back(static_cast<char>(data[i]));
    }
  }
  return parts;
}

// A scene with the stepping services a game scene has.
struct SteppedScene {
  engine::MemoryPrefs prefs;
  engine::Scene scene;
  SteppedScene() { scene.prefs = &prefs; }
  void Step() {
    for (int i = 0; i < kFrames; ++i)
      scene.Step(1.0f / 60.0f);
  }
};

// With ARENA_FUZZ_VERBOSE set, prints each content fault (to see how deep a seed gets).
void Report(const engine::ContentError& e) {
  static const bool verbose = std::getenv("ARENA_FUZZ_VERBOSE") != nullptr;
  if (verbose)
    std::fprintf(stderr, "content fault: %s\n", e.what());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    engine::Log::SetSink({});
    engine::RegisterEngineTypes();
    RegisterGameTypes();
    return true;
  }();
  (void)registered;
  engine::Random::Seed(1);
  SystemExt::Seed(1);

  const std::vector<std::string> parts = SplitAtZeros(data, size);
  auto source = std::make_unique<engine::MemorySource>();
  for (const auto& [path, text] : GameContent())
    source->Add(path, text);
  const char* paths[] = {kTemplatePath, kAssetPath, kScenePath};
  for (size_t i = 0; i < parts.size() && i < 3; ++i)
    source->Add(paths[i], parts[i]);
  engine::AssetDatabase assets(std::move(source));

  // Scenes go before the database that owns their templates.
  try {
    auto prototype = assets.LoadTemplate(kTemplatePath);
    SteppedScene stage;
    const engine::Ref<engine::SceneObject> copy(&engine::Instantiate(stage.scene, *prototype));
    stage.Step();
    // The remove path too: the copy is destroyed while the scene goes on.
    if (copy)
      stage.scene.Destroy(*copy);
    stage.Step();
  } catch (const engine::ContentError& e) {
    Report(e);
  }
  if (parts.size() > 1) {
    try {
      assets.LoadAsset(kAssetPath);
    } catch (const engine::ContentError& e) {
      Report(e);
    }
  }
  if (parts.size() > 2) {
    try {
      SteppedScene stage;
      assets.LoadScene(kScenePath, stage.scene);
      stage.Step();
    } catch (const engine::ContentError& e) {
      Report(e);
    }
  }
  return 0;
}
