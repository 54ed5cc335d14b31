#pragma once

#include "engine/ui/UIScreen.h"

struct ImDrawList;
struct ImFont;

namespace engine {
class ContentSource;
class Scene;
struct ScreenFit;
}  // namespace engine

namespace engine::platform {

class TextureCache;

/// The game's faces of its one font.
struct UiFonts {
  ImFont* regular = nullptr;
  ImFont* bold = nullptr;
  /// The bold face rasterised large, for big texts (a countdown, a title) to stay crisp.
  ImFont* display = nullptr;
  /// Letter height in window pixels at which `bold` was rasterised.
  float boldPixels = 0;
};

/// Draws the shown UI elements of a scene (canvases by sort order, elements in hierarchy
/// order) into an ImGui draw list: images with their fill and picture, texts in the game's
/// font at their reference size scaled to the window. Buttons look like their Image and Text;
/// an image on a pressed button is shaded; an image whose object is turned about the screen's
/// axis (world Z, as a spinner turns) is drawn turned about its rectangle's centre.
class UiPainter {
 public:
  UiPainter(TextureCache& textures, UiFonts fonts) : textures_(textures), fonts_(fonts) {}

  /// Paints into `list`, whose coordinates are window points from the top-left corner of a
  /// window `windowHeight` points high; `fit` places the reference screen in that window.
  /// `content` serves the pictures' image files.
  void Paint(const Scene& scene, ImDrawList& list, const ScreenFit& fit, float windowHeight,
             const ContentSource* content);

 private:
  TextureCache& textures_;
  UiFonts fonts_;
  ShownElementsBuffer shown_;  // reused from frame to frame
};

}  // namespace engine::platform
