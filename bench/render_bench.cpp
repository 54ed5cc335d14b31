// CPU time of one rendered frame of a busy match: 4 characters built from primitives and 500
// charges (spheres sharing one mesh and material) on the arena floor, with shadows, name flags,
// a line and the HUD, drawn at 540×960; the same match as the game's content dresses it now
// ("Dressed": outlined characters with shadow blobs, each charge with its glow and trail); and
// the game itself ("Match": the real content played by the built-in player ten seconds into a
// match, its screens and name tags included), that moment drawn again and again.
//
// It draws through the window layer, so it needs a display: run it under a virtual one,
//   xvfb-run -a ./build/release/bench/render_bench [--samples N] [--content DIR]
// with N samples per pixel along the scene's edges (the window's own setting when not given; 1
// shows the renderer's work without the rasteriser's multisampling).
// ("Time" is wall time to a finished frame, glFinish included; "CPU" is the main thread's;
// "allocs" the heap allocations of one frame, through operator new and Dear ImGui's allocator,
// with the window's touch input for the frame: a steady frame makes none).
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "app/runner/Session.h"
#include "bench/BenchSupport.h"
#include "engine/Engine.h"
#include "engine/core/CountAllocations.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/TouchInput.h"
#include "engine/platform/GameWindow.h"
#include "engine/render/Camera.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/TrailRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/match/Game.h"

namespace {

using engine::Color;
using engine::EulerDegrees;
using engine::Material;
using engine::PrimitiveMesh;
using engine::Scene;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;

constexpr int kCharacters = 4;
constexpr int kCharges = 500;
constexpr float kPi = 3.14159265f;

// Whether the match is dressed as the game's content dresses it now.
bool dressed = false;

std::shared_ptr<Material> Paint(Color color, bool outlined = false) {
  auto m = std::make_shared<Material>();
  m->color = color;
  m->outlineWidth = outlined && dressed ? 4 : 0;
  return m;
}

// A soft round picture lying on the floor under `parent`, or facing the camera.
void Glow(Scene& scene, SceneObject& parent, engine::SpriteFacing facing, Color color, float size,
          const std::shared_ptr<engine::Texture>& picture) {
  auto* sprite = scene.CreateObject("Glow", &parent).AddComponent<engine::SpriteRenderer>();
  sprite->sprite = picture;
  sprite->color = color;
  sprite->size = {size, size};
  sprite->facing = facing;
  sprite->sortByDistance = false;
  sprite->castShadows = false;
}

SceneObject& Part(Scene& scene, SceneObject& parent, const char* name, PrimitiveMesh mesh,
                  Vec3 position, Vec3 scale, const std::shared_ptr<Material>& material) {
  SceneObject& o = scene.CreateObject(name, &parent);
  o.SetLocalPosition(position);
  o.SetLocalScale(scale);
  auto* r = o.AddComponent<engine::MeshRenderer>();
  r->mesh = mesh;
  r->sharedMaterial = material;
  return o;
}

// A character as the game draws one: body, head, eyes, arms and legs of primitives, and its
// flag floating above it.
void AddCharacter(Scene& scene, Vec3 at, Color color) {
  SceneObject& root = scene.CreateObject("Character");
  root.SetPosition(at);
  const auto skin = Paint(color, true);
  const auto dark = Paint(Color{0.1f, 0.1f, 0.12f, 1}, true);
  Part(scene, root, "Body", PrimitiveMesh::Capsule, {0, 1.1f, 0}, {0.7f, 0.45f, 0.5f}, skin);
  Part(scene, root, "Head", PrimitiveMesh::Sphere, {0, 1.85f, 0}, Vec3(0.55f), skin);
  Part(scene, root, "Eye L", PrimitiveMesh::Sphere, {-0.12f, 1.9f, -0.25f}, Vec3(0.1f), dark);
  Part(scene, root, "Eye R", PrimitiveMesh::Sphere, {0.12f, 1.9f, -0.25f}, Vec3(0.1f), dark);
  Part(scene, root, "Arm L", PrimitiveMesh::Capsule, {-0.5f, 1.1f, 0}, {0.18f, 0.35f, 0.18f}, skin);
  Part(scene, root, "Arm R", PrimitiveMesh::Capsule, {0.5f, 1.1f, 0}, {0.18f, 0.35f, 0.18f}, skin);
  Part(scene, root, "Leg L", PrimitiveMesh::Capsule, {-0.18f, 0.4f, 0}, {0.22f, 0.4f, 0.22f}, dark);
  Part(scene, root, "Leg R", PrimitiveMesh::Capsule, {0.18f, 0.4f, 0}, {0.22f, 0.4f, 0.22f}, dark);
  SceneObject& flag = scene.CreateObject("Flag", &root);
  flag.SetLocalPosition({0, 2.6f, 0});
  auto* sprite = flag.AddComponent<engine::SpriteRenderer>();
  sprite->facing = engine::SpriteFacing::Camera;
  sprite->size = {0.6f, 0.4f};
  sprite->sprite = engine::Texture::Stripes(
      engine::StripeDirection::Horizontal,
      {Color{1, 1, 1, 1}, Color{0, 0.2f, 0.8f, 1}, Color{0.9f, 0.1f, 0.1f, 1}}, 30, 20);
  if (dressed) {
    Glow(scene, root, engine::SpriteFacing::Ground, Color{0.05f, 0.05f, 0.1f, 0.4f}, 0.9f,
         engine::Texture::Radial(Color{1, 1, 1, 1}));
  }
}

void BuildMatch(Scene& scene) {
  SceneObject& camera = scene.CreateObject("Main Camera");
  camera.SetPositionAndRotation({0, 14, -11}, EulerDegrees({52, 0, 0}));
  camera.AddComponent<engine::Camera>();
  SceneObject& sun = scene.CreateObject("Sun");
  sun.SetRotation(EulerDegrees({50, -30, 0}));
  sun.AddComponent<engine::DirectionalLight>();

  SceneObject& level = scene.CreateObject("Arena");
  Part(scene, level, "Floor", PrimitiveMesh::Box, {0, -0.5f, 0}, {20, 1, 20},
       Paint(Color{0.75f, 0.78f, 0.8f, 1}));
  auto* ring = scene.CreateObject("Cannons Line", &level).AddComponent<engine::LineRenderer>();
  ring->loop = true;
  ring->width = 0.08f;
  ring->color = Color{1, 0.4f, 0.1f, 1};
  for (int i = 0; i < 48; ++i) {
    const float a = 2 * kPi * static_cast<float>(i) / 48;
    ring->positions.push_back({8 * std::sin(a), 0.02f, 8 * std::cos(a)});
  }

  const Color colors[kCharacters] = {
      {0.95f, 0.8f, 0.2f, 1}, {0.9f, 0.3f, 0.3f, 1}, {0.3f, 0.6f, 0.9f, 1}, {0.4f, 0.8f, 0.4f, 1}};
  for (int i = 0; i < kCharacters; ++i) {
    const float a = 2 * kPi * static_cast<float>(i) / kCharacters;
    AddCharacter(scene, {3 * std::sin(a), 0, 3 * std::cos(a)}, colors[i]);
  }

  // Charges in flight over the whole floor, one mesh and one material between them.
  const auto charge = Paint(Color{0.15f, 0.15f, 0.15f, 1});
  SceneObject& charges = scene.CreateObject("Charges");
  const auto glow = engine::Texture::Radial(Color{1, 1, 1, 1});
  for (int i = 0; i < kCharges; ++i) {
    const float a = static_cast<float>(i) * 2.39996f;  // golden angle: an even spread
    const float r = 9.5f * std::sqrt(static_cast<float>(i) / kCharges);
    SceneObject& ball = Part(scene, charges, "Charge", PrimitiveMesh::Sphere,
                             {r * std::sin(a), 0.5f, r * std::cos(a)}, Vec3(0.35f), charge);
    if (dressed) {
      Glow(scene, ball, engine::SpriteFacing::Camera, Color{1, 0.12f, 0.12f, 0.9f}, 4, glow);
      auto* trail = ball.AddComponent<engine::TrailRenderer>();
      trail->width = 0.44f;
      trail->color = Color{1, 0.25f, 0.2f, 0.85f};
    }
  }

  SceneObject& canvas = scene.CreateObject("Canvas");
  canvas.AddComponent<engine::Canvas>();
  auto* label = scene.CreateObject("Level", &canvas).AddComponent<engine::Text>();
  label->position = {540, 1820};
  label->size = {600, 80};
  label->text = "LEVEL 7";
  auto* time = scene.CreateObject("Time", &canvas).AddComponent<engine::Text>();
  time->position = {540, 1720};
  time->size = {300, 90};
  time->fontSize = 72;
  time->text = "0:27";
  auto* bar = scene.CreateObject("Progress", &canvas).AddComponent<engine::Image>();
  bar->position = {540, 1640};
  bar->size = {800, 28};
  bar->fillAmount = 0.4f;
}

// Dear ImGui allocates through functions of its own, counted with the rest.
void* CountedAlloc(size_t size, void*) {
  ++engine::allocationCount;
  return std::malloc(size);
}

void CountedFree(void* p, void*) {
  std::free(p);
}

// The game's own match: the built-in player presses Play and plays until ten seconds of the
// match have passed. False when no match got that far.
bool PlayIntoMatch(arena::Session& session) {
  constexpr float kDt = 1.0f / 60;
  constexpr int kMostFrames = 60 * 60;
  int playing = 0;
  for (int frame = 0; frame < kMostFrames && playing < 600; ++frame) {
    session.Frame(kDt);
    const Game* game = session.Scene().FindFirst<Game>();
    playing = game && game->state() == GameState::Playing ? playing + 1 : 0;
  }
  return playing >= 600;
}

void RenderFrame(benchmark::State& state, engine::platform::GameWindow& window, Scene& scene,
                 const engine::ContentSource* content = nullptr) {
  engine::platform::FrameStats stats;
  // A finger held down, as while steering.
  engine::TouchInput input;
  input.SetWindowSize({540, 960});
  input.FingerDown({0, 0}, {270, 700});
  auto frame = [&] {
    // Time moves on, as trails need to see.
    scene.time.time += 1.0 / 60;
    scene.input.SetTouches(input.NextFrame());
    stats = window.Draw(scene, content);
    window.Finish();
  };
  // Steady frames come once every trail holds as many points as it will keep: until then each
  // frame's ribbons are longer than the last, and the renderer's buffers grow to fit them. A
  // trail holds at most kMaxPoints, one more each frame that time moves. The first frame also
  // sizes the touch lists.
  for (size_t i = 0; i < engine::TrailRenderer::kMaxPoints; ++i)
    frame();
  const uint64_t before = engine::allocationCount;
  for (auto _ : state)
    frame();
  // Counted before the counters' own entries are made.
  const uint64_t allocations = engine::allocationCount - before;
  state.counters["draws"] = stats.drawCalls;
  state.counters["meshes"] = stats.meshInstances;
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string samples = arena::bench::Option(argc, argv, "samples", nullptr, "");
  const std::string content = arena::Session::ResolveContentDir(
      arena::bench::Option(argc, argv, "content", "ARENA_CONTENT_DIR", ""));
  benchmark::Initialize(&argc, argv);
  ImGui::SetAllocatorFunctions(CountedAlloc, CountedFree);
  engine::RegisterEngineTypes();
  engine::platform::GameWindow window;
  engine::platform::WindowSettings settings;
  settings.title = "render_bench";
  settings.hidden = true;
  if (!samples.empty())
    settings.quality.multisample = std::max(1, std::atoi(samples.c_str()));
  std::string error;
  if (!window.Open(settings, error)) {
    std::fprintf(stderr, "render_bench needs a display (try xvfb-run -a): %s\n", error.c_str());
    return 1;
  }
  Scene plain;
  BuildMatch(plain);
  dressed = true;
  Scene dressedMatch;
  BuildMatch(dressedMatch);
  arena::bench::ScratchDir store;
  arena::RunOptions options;
  options.contentDir = content;
  options.prefsFile = store.File("prefs.sqlite");
  options.seed = 1;
  options.autoplay = true;
  options.resetProgress = true;
  engine::Log::SetSink([](const engine::Log::Line&) {});
  arena::Session session(options, {});
  if (!PlayIntoMatch(session)) {
    std::fprintf(stderr, "render_bench: the built-in player reached no match\n");
    return 1;
  }
  for (Scene* scene : {&plain, &dressedMatch, &session.Scene()}) {
    // A frame that drew nothing would time nothing: the first one must show the arena.
    // Steady frames follow a few that size the renderer's buffers and the font atlas.
    const engine::ContentSource* source =
        scene == &session.Scene() ? &session.Assets().Source() : nullptr;
    for (int i = 0; i < 3; ++i)
      window.Draw(*scene, source);
    const engine::PixelBuffer frame = window.ReadBackBuffer();
    const Color centre = frame.At(frame.width / 2, frame.height / 2);
    const Color sky = scene->FindFirst<engine::Camera>()->backgroundColor;
    if (frame.Empty() ||
        std::abs(centre.r - sky.r) + std::abs(centre.g - sky.g) + std::abs(centre.b - sky.b) <
            0.05f) {
      std::fprintf(stderr, "render_bench: the window drew nothing\n");
      return 1;
    }
  }
  const std::string suffix = "/Samples" + std::to_string(settings.quality.multisample);
  benchmark::RegisterBenchmark(("RenderFrame/4Characters500Charges" + suffix).c_str(),
                               [&](benchmark::State& state) { RenderFrame(state, window, plain); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(
      ("RenderFrame/4Characters500Charges/Dressed" + suffix).c_str(),
      [&](benchmark::State& state) { RenderFrame(state, window, dressedMatch); })
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark(("RenderFrame/Match" + suffix).c_str(), [&](benchmark::State&
                                                                               state) {
    RenderFrame(state, window, session.Scene(), &session.Assets().Source());
  })->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
