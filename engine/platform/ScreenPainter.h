#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/platform/SceneRenderer.h"
#include "engine/platform/UiPainter.h"
#include "engine/ui/ReferenceScreen.h"

namespace engine {
class ContentSource;
class Scene;
}  // namespace engine

namespace engine::platform {

class TextureCache;

/// Draws whole frames of a scene into the default framebuffer, the same way on every platform:
/// the scene through its camera over the whole window, lined up with the reference screen fitted
/// clear of the window's insets, then the UI painted into that screen
/// with Dear ImGui in the game's font at the size it has on screen. The window around it (SDL
/// on the desktop, the page's canvas in the browser) owns the GL context and the ImGui context
/// with its OpenGL 3 renderer backend, and starts each ImGui frame's platform side (display
/// size, time) before Draw.
class ScreenPainter {
 public:
  /// Creates the renderer's GL objects at `quality` (throws std::runtime_error when GL rejects
  /// a shader); the game's font files are read from `fontDir`.
  explicit ScreenPainter(std::string fontDir, RenderQuality quality = {});
  ~ScreenPainter();
  ScreenPainter(const ScreenPainter&) = delete;
  ScreenPainter& operator=(const ScreenPainter&) = delete;

  /// Draws one frame of `scene` for a window `points` large whose framebuffer is `pixels`
  /// large, the screens kept clear of `insets` (in points); `overlay` adds ImGui windows over
  /// the UI (the inspector). `content` serves texture files (none: they draw white). Leaves the
  /// frame in the back buffer.
  FrameStats Draw(Scene& scene, const ContentSource* content, Vec2 points, Vec2 pixels,
                  const ScreenInsets& insets = {}, const std::function<void()>& overlay = {});

 private:
  void BuildFonts(float pixels);
  // Binds a multisampled framebuffer `pixels` large (made or remade as needed) to draw the
  // scene into; false when the quality asks for none or GL cannot make one.
  bool BindMultisampled(Vec2 pixels);
  void ReleaseMultisampled();

  std::string fontDir_;
  RenderQuality quality_;
  struct {
    unsigned framebuffer = 0;
    unsigned color = 0;
    unsigned depth = 0;
    int width = 0;
    int height = 0;
    int samples = 0;
    bool failed = false;  // GL refused it once: the scene is drawn without
  } multisampled_;
  std::unique_ptr<TextureCache> textures_;
  std::unique_ptr<SceneRenderer> renderer_;
  std::unique_ptr<UiPainter> painter_;
  UiFonts fonts_;
  float fontPixels_ = 0;
  bool fontsUploaded_ = false;
};

}  // namespace engine::platform
