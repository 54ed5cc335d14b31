#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/content/AssetDatabase.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/Texture.h"
#include "tests/fixtures/SimRun.h"
#include "tests/window/XvfbServer.h"

namespace arena::testing {

/// A screenshot of the window, rows from the bottom up, with the reference screen placed in it
/// as the window places it.
class Picture {
 public:
  explicit Picture(engine::PixelBuffer pixels) : pixels_(std::move(pixels)) {}

  bool Empty() const { return pixels_.Empty(); }
  int Width() const { return pixels_.width; }
  int Height() const { return pixels_.height; }
  /// The mean colour of the 5×5 pixels around the picture point of a reference point.
  engine::Color MeanAt(engine::Vec2 reference) const;
  /// The picture pixel (x from the left, y from the bottom) of a reference point.
  engine::Vec2 ToPicture(engine::Vec2 reference) const;
  /// The colour of one picture pixel.
  engine::Color At(int x, int y) const { return pixels_.At(x, y); }

 private:
  engine::PixelBuffer pixels_;
};

/// A scene file loaded without a window, to read where things are and how they look.
class LoadedScene {
 public:
  LoadedScene(const std::string& contentDir, const std::string& sceneName);
  ~LoadedScene();

  engine::Scene& Scene() { return *scene_; }
  /// The object at a path from the top of the scene; fails the test when missing.
  engine::SceneObject& Object(const std::string& path);
  engine::Camera& Camera();
  engine::DirectionalLight& Light();
  /// The reference-screen point a world point lands on.
  engine::Vec2 Project(engine::Vec3 world);

 private:
  std::unique_ptr<engine::AssetDatabase> assets_;
  std::unique_ptr<engine::Scene> scene_;
};

/// The colour a lit, unshadowed surface of `color` facing `normal` takes under `light`.
engine::Color LitColor(engine::Color color, const engine::DirectionalLight& light,
                       engine::Vec3 normal);
/// Whether every channel of two colours differs by at most `tolerance`.
bool Near(engine::Color a, engine::Color b, float tolerance);
/// A colour as text for failure messages.
std::string Describe(engine::Color c);
/// Lines of faults as one text, each ending in a line break (empty when there are none).
std::string Join(const std::vector<std::string>& lines);

/// Runs `arena` under a private virtual X server, in a folder of its own (its working
/// directory, which must stay clean), with a store file there. Skips the test when Xvfb is not
/// installed.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override;

  /// Runs arena with `args` (plus --prefs) and collects its output.
  SimResult RunArena(const std::vector<std::string>& args);
  /// Renders `frames` frames of a scene with extra `args`, and returns the screenshot (empty,
  /// with a test failure, when arena failed).
  Picture Shoot(const std::string& contentDir, const std::string& scene, int frames,
                const std::vector<std::string>& args = {});

  TempDir dir;
  std::unique_ptr<XvfbServer> server;
  /// Where arena's sound goes: SDL's silent driver unless a test listens (SDL_AUDIODRIVER=disk).
  std::string soundEnvironment = "SDL_AUDIODRIVER=dummy";
};

}  // namespace arena::testing
