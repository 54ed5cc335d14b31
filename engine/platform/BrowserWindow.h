#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Math.h"
#include "engine/ui/ReferenceScreen.h"

namespace engine {
class Audio;
class ContentSource;
class Scene;
}  // namespace engine

namespace engine::platform {

/// Frame times the page measured over its most recent frames, oldest first.
struct FrameTimes {
  /// Frames drawn since the loop started.
  long long frames = 0;
  /// Milliseconds between the starts of consecutive drawn frames.
  std::vector<float> intervalsMs;
  /// Milliseconds each frame spent stepping the game and issuing its drawing.
  std::vector<float> workMs;
  /// Milliseconds of that spent stepping the game alone (0 while paused).
  std::vector<float> stepMs;
  /// Heap allocations each frame made, stepping and drawing (when the program counts them:
  /// engine/core/AllocationCount.h).
  std::vector<uint32_t> allocations;
  /// Whether each frame was steady: neither it nor the frame before created or destroyed an
  /// object or resized the canvas.
  std::vector<bool> steady;
};

/// The game in a browser page (browser builds only): a WebGL 2 context on the page's canvas,
/// drawn by the same screen painter as the desktop window; touches and the mouse (as one
/// finger) from the canvas in reference pixels; sound through Web Audio, started by the first
/// lifted finger or mouse button; a requestAnimationFrame loop stepping the game
/// at its target frame rate; game time stops while the page is hidden, frozen or put away
/// (visibilitychange, freeze, pagehide) and resumes on the next touch. The canvas's pixels
/// follow its size on the page and the device's pixel ratio, lowered on a device too slow for
/// the frame rate at full resolution.
///
/// The page tells it, read every frame: `Module.safeArea`, the safe-area insets [left, top,
/// right, bottom] in page pixels (a notch, rounded corners), which the screens are kept clear
/// of; and `Module.held`, true while the page covers the game (the game stays paused, and a
/// touch resumes it only once the page lets go).
class BrowserWindow {
 public:
  /// Steps the game by one frame of `dt` seconds with the page's touches (reference pixels).
  using FrameStep = std::function<void(float dt, const std::vector<Touch>& touches)>;

  BrowserWindow();
  ~BrowserWindow();
  BrowserWindow(const BrowserWindow&) = delete;
  BrowserWindow& operator=(const BrowserWindow&) = delete;

  /// Opens a WebGL 2 context on the canvas `canvasSelector` names ("#canvas"), starts Dear
  /// ImGui and the renderer on it and listens to the page's input; the game's fonts are read
  /// from `fontDir`. False with `error` set when the browser offers no WebGL 2.
  bool Open(const std::string& canvasSelector, const std::string& fontDir, std::string& error);

  /// Plays `audio` through the page's Web Audio from now on; the first touch or click lets it
  /// run (browsers hold a page's sound until then). False, with `error` saying why, when the
  /// browser has no audio (the game goes on silent).
  bool StartSound(Audio& audio, std::string& error);
  /// The state of the page's audio: "running", "suspended", "closed" or "none" (no sound).
  std::string SoundState() const;

  /// Hands the frames to the browser and returns to it: from now on every animation frame
  /// that is due steps the game (not while paused) and draws `scene`. `content` serves texture
  /// files. The scene, the content and the step must outlive the page.
  void Run(Scene& scene, const ContentSource& content, FrameStep step);

  /// The canvas's size in page pixels (CSS pixels).
  Vec2 PageSize() const;
  /// Framebuffer pixels per page pixel the canvas is drawn at: the device's, at most 2, lower
  /// when the page could not keep the frame rate.
  double PixelRatio() const;
  /// Whether game time stands still (the page was hidden, or held, and not touched since).
  bool Paused() const;
  /// The safe-area insets the page gave, in page pixels.
  ScreenInsets SafeArea() const;
  /// The frame times of the most recent frames.
  FrameTimes RecentFrames() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine::platform
