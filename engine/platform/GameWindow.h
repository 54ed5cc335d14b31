#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/platform/FramePacer.h"
#include "engine/platform/SceneRenderer.h"
#include "engine/render/Texture.h"

namespace engine {
class Audio;
class ContentSource;
class Scene;
}  // namespace engine

namespace engine::platform {

/// How the window opens.
struct WindowSettings {
  std::string title = "Arena";
  /// Size in window points (portrait by default).
  int width = 540;
  int height = 960;
  /// Never shown (benchmarks draw into it all the same).
  bool hidden = false;
  /// How finely the scene is drawn.
  RenderQuality quality;
};

/// How the main loop runs.
struct LoopSettings {
  /// Ends the loop after this many frames.
  std::optional<int> frames;
  /// Steps the game by this duration every frame, unpaced and never paused, instead of by the
  /// measured frame time (repeatable captures).
  std::optional<float> fixedFrameDuration;
  /// Keeps the pixels of the last frame drawn before the loop ends (Captured()).
  bool capture = false;
};

/// Why the main loop ended.
enum class LoopEnd { Closed, FramesDone, Finished };

/// The scene the main loop steps and draws, and the content its texture files come from.
struct LoopScene {
  Scene* scene = nullptr;
  const ContentSource* content = nullptr;
};

/// The game's window: an SDL2 window with an OpenGL 3.3 core context, the scene renderer, the
/// UI drawn with Dear ImGui, touch and mouse input, sound, pausing when the app loses focus, and
/// the debug inspector on F1. It is the only place that knows SDL, OpenGL and ImGui.
class GameWindow {
 public:
  /// Steps the game by one frame of `dt` seconds with the window's touches (reference pixels).
  using FrameStep = std::function<void(float dt, const std::vector<Touch>& touches)>;
  /// Whether the run is over.
  using RunFinished = std::function<bool()>;
  /// The scene of the coming frame: asked for every frame, so the program may replace its scene
  /// between frames (a content reload).
  using CurrentScene = std::function<LoopScene()>;

  GameWindow();
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  /// Opens the window and its GL context. False with `error` set when there is no display or no
  /// suitable GL.
  bool Open(const WindowSettings& settings, std::string& error);

  /// Runs the main loop over the `current` scene until the window closes, `finished` says so
  /// or the frames of `settings` are done: events, one game step (none while paused), drawing,
  /// presenting, then waiting out the rest of the frame at the scene's target frame rate.
  LoopEnd Run(const CurrentScene& current, const FrameStep& step, const RunFinished& finished,
              const LoopSettings& settings);

  /// A line shown over the top of the game until replaced (empty: none); `fault` shows it as
  /// a fault.
  void SetNotice(std::string text, bool fault);
  /// Whether F5 (reload the content) was pressed since the last call.
  bool TakeReloadRequest();

  /// Plays `audio` through the default sound output from now on, held still while the game is
  /// paused; the loop pumps it every frame. False, with `error` saying why, when there is no output
  /// (the game goes on silent).
  bool StartSound(Audio& audio, std::string& error);

  /// Draws one frame of `scene` (scene, UI, inspector) into the back buffer without presenting;
  /// `content` serves texture files (none: they draw white).
  FrameStats Draw(Scene& scene, const ContentSource* content);
  /// Waits until the GL has finished drawing (benchmarks).
  void Finish();
  /// The pixels of the back buffer as drawn so far, bottom row first.
  PixelBuffer ReadBackBuffer();
  /// The pixels of the last captured frame, bottom row first (empty when none was).
  const PixelBuffer& Captured() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine::platform
