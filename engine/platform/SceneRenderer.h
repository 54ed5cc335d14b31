#pragma once

#include <memory>

namespace engine {
class ContentSource;
class Scene;
struct ScreenFit;
}  // namespace engine

namespace engine::platform {

class TextureCache;

/// A rectangle of framebuffer pixels, from the bottom-left corner.
struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

/// How finely the renderer draws what costs the most.
struct RenderQuality {
  /// Width and height of the shadow map in texels.
  int shadowMapSize = 2048;
  /// Shadow look-ups per pixel across and down (1 or 3): each is filtered over four texels, so
  /// one gives a soft edge at a ninth of the sampling.
  int shadowKernel = 3;
  /// Samples per pixel along the scene's edges (1: none): the scene is drawn into a
  /// multisampled buffer and resolved into the window's. Where the window's own buffer is
  /// multisampled already (a browser's antialiased context) this stays 1.
  int multisample = 4;
};

/// What one frame of the scene cost the GL.
struct FrameStats {
  /// Draw calls, the shadow pass included.
  int drawCalls = 0;
  /// Mesh instances drawn in the camera's view (shadow casters not counted again).
  int meshInstances = 0;
};

/// Draws a scene through its main camera with OpenGL: every enabled renderer of an active
/// object. Primitive meshes are lit by the scene's directional light (Lambert plus ambient, with
/// a shadow map) and drawn instanced, one draw per mesh and material; see-through meshes,
/// sprites and translucent lines are blended afterwards, farthest first. Needs a current GL
/// context for its whole life.
class SceneRenderer {
 public:
  explicit SceneRenderer(TextureCache& textures, RenderQuality quality = {});
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  /// Draws the scene into `viewport` of the bound framebuffer, cleared first to the camera's
  /// background colour (black without a camera, which draws nothing else): what the camera
  /// shows on the reference screen lands where `screen` places that screen in the viewport
  /// (pixels from the viewport's bottom-left corner), and the rest of the viewport shows more
  /// around it. `content` serves texture files (none: they draw white).
  FrameStats Render(const Scene& scene, PixelRect viewport, const ContentSource* content,
                    const ScreenFit& screen);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine::platform
