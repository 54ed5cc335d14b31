/*
 * Runs arena in a shell against a private X server and gives tests the means to judge what it
 * drew. SetUp must have started the server before RunArena, which sends arena's output to files
 * and reads them back; Shoot goes through RunArena and decodes the screenshot into a Picture.
 * LoadedScene loads scene content inside the test process, so that Project can name a reference
 * point and LitColor an expected colour to hold against Picture's MeanAt.
 */
#include "tests/window/WindowTest.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/Engine.h"
#include "engine/content/ContentSource.h"
#include "engine/platform/ImageFile.h"
#include "engine/ui/ReferenceScreen.h"
#include "game/GameTypes.h"

namespace arena::testing {

engine::Vec2 Picture::ToPicture(engine::Vec2 reference) const {
  const engine::Vec2 size(static_cast<float>(Width()), static_cast<float>(Height()));
  return engine::FitReferenceScreen(size).ToWindow(reference);
}

engine::Color Picture::MeanAt(engine::Vec2 reference) const {
  const engine::Vec2 p = ToPicture(reference);
  const int cx = static_cast<int>(p.x);
  const int cy = static_cast<int>(p.y);
  engine::Color sum{0, 0, 0, 0};
  for (int y = cy - 2; y <= cy + 2; ++y) {
    for (int x = cx - 2; x <= cx + 2; ++x) {
      const engine::Color c = At(x, y);
      // Each of the 25 pixels adds a twenty-fifth, so the sum is already the mean.
      sum = {sum.r + c.r / 25, sum.g + c.g / 25, sum.b + c.b / 25, sum.a + c.a / 25};
    }
  }
  return sum;
}

LoadedScene::LoadedScene(const std::string& contentDir, const std::string& sceneName) {
  // The types are registered first, since loading a scene file builds components from the type
  // names in it.
  engine::RegisterEngineTypes();
  RegisterGameTypes();
  assets_ = std::make_unique<engine::AssetDatabase>(
      std::make_unique<engine::DirectorySource>(contentDir));
  scene_ = std::make_unique<engine::Scene>();
  assets_->LoadScene("scenes/" + sceneName + ".json", *scene_);
}

LoadedScene::~LoadedScene() {
  // The scene goes while the asset database that filled it still exists.
  scene_.reset();
}

engine::SceneObject& LoadedScene::Object(const std::string& path) {
  engine::SceneObject* o = scene_->Find(path);
  if (!o)
    throw std::runtime_error("the scene has no object " + path);
  return *o;
}

engine::Camera& LoadedScene::Camera() {
  engine::Camera* camera = engine::Camera::Main(*scene_);
  if (!camera)
    throw std::runtime_error("the scene has no camera");
  return *camera;
}

engine::DirectionalLight& LoadedScene::Light() {
  engine::DirectionalLight* light = engine::DirectionalLight::Main(*scene_);
  if (!light)
    throw std::runtime_error("the scene has no light");
  return *light;
}

engine::Vec2 LoadedScene::Project(engine::Vec3 world) {
  // Projecting at the reference size, not the picture's, gives a point that MeanAt can take
  // directly.
  return engine::Vec2(Camera().WorldToScreenPoint(world, engine::kReferenceScreenSize));
}

engine::Color LitColor(engine::Color color, const engine::DirectionalLight& light,
                       engine::Vec3 normal) {
  // The direction is the way the light travels, so it is negated; a surface turned away gets 0 and
  // keeps its ambient share. For a channel of 0.5, ambient 0.2, light 1 and direct 0.6, the result
  // is 0.5 × 0.8 = 0.4.
  const float direct = std::max(0.0f, glm::dot(normal, -light.Direction())) * light.intensity;
  auto channel = [&](float c, float lightChannel, float ambient) {
    return std::min(1.0f, c * (ambient + lightChannel * direct));
  };
  return {channel(color.r, light.color.r, light.ambientColor.r),
          channel(color.g, light.color.g, light.ambientColor.g),
          channel(color.b, light.color.b, light.ambientColor.b), 1};
}

bool Near(engine::Color a, engine::Color b, float tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

std::string Describe(engine::Color c) {
  char text[64];
  std::snprintf(text, sizeof text, "(%.3f, %.3f, %.3f)", c.r, c.g, c.b);
  return text;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines)
    out += l + "\n";
  return out;
}

void WindowTest::SetUp() {
  if (!XvfbServer::Installed()) {
    GTEST_SKIP() << "Xvfb is not installed, so arena cannot open a window here "
                    "(apt-get install xvfb xauth libgl1-mesa-dri)";
  }
  server = std::make_unique<XvfbServer>();
  ASSERT_FALSE(server->Display().empty()) << server->Error();
}

// The runs of one test share prefs.sqlite, so what one run stores the next one finds, while out
// and err are overwritten each time.
SimResult WindowTest::RunArena(const std::vector<std::string>& args) {
  // SDL is pointed at the private server, whatever display the test itself runs under. The GL
  // driver and D-Bus leave allocations behind when they are unloaded at exit, which the leak
  // checker of a sanitized build cannot tell from ours (the driver's module is gone by then);
  // the suites without a window check our own code for leaks.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The caller's options stay, and the addition comes last so that it wins: abort_on_error=1
  // becomes abort_on_error=1:detect_leaks=0.
  const std::string sanitizer =
      asan && *asan ? std::string(asan) + ":detect_leaks=0" : std::string("detect_leaks=0");
  // soundEnvironment goes in unquoted because it may hold several assignments; whoever sets it
  // quotes the values.
  std::string cmd =
      "cd " + ShellQuote(dir.Path()) +
      " && env -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 DISPLAY=" + ShellQuote(server->Display()) +
      " " + soundEnvironment + " ASAN_OPTIONS=" + ShellQuote(sanitizer) + " " +
      ShellQuote(ARENA_PATH) + " --prefs " + ShellQuote(dir.File("prefs.sqlite"));
  for (const std::string& a : args)
    cmd.append(" ").append(ShellQuote(a));
  cmd += " >" + ShellQuote(dir.File("out")) + " 2>" + ShellQuote(dir.File("err")) + " </dev/null";
  const int status = std::system(cmd.c_str());
  SimResult r;
  // -1 stands for a shell that did not exit normally.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadFile(dir.File("out"));
  r.err = ReadFile(dir.File("err"));
  return r;
}

Picture WindowTest::Shoot(const std::string& contentDir, const std::string& scene, int frames,
                          const std::vector<std::string>& args) {
  const std::string png = dir.File("shot.png");
  // A picture left by an earlier call would otherwise pass for this run's if arena failed to write
  // one.
  std::filesystem::remove(png);
  std::vector<std::string> all = {"--content",    contentDir, "--scene",
                                  scene,          "--frames", std::to_string(frames),
                                  "--screenshot", png};
  all.insert(all.end(), args.begin(), args.end());
  const SimResult r = RunArena(all);
  // ASSERT needs a void function, so a failure here is only recorded and the caller still gets a
  // Picture, perhaps an empty one.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::string error;
  engine::PixelBuffer pixels = engine::platform::DecodeImage(ReadFile(png), error);
  EXPECT_FALSE(pixels.Empty()) << "no screenshot: " << error << "\n" << r.err;
  return Picture(std::move(pixels));
}

}  // namespace arena::testing
