#pragma once

#include "engine/core/Math.h"

namespace engine {

/// The screen the game is laid out for, in reference pixels: 1080 × 1920, portrait. UI
/// elements are placed in it, touches arrive in it and cameras project into it.
inline constexpr Vec2 kReferenceScreenSize{1080, 1920};

/// How far in from each edge of a window its system draws over it (a phone's notch, rounded
/// corners, the home indicator), in window pixels. Nothing the screens place goes there.
struct ScreenInsets {
  float left = 0;
  float top = 0;
  float right = 0;
  float bottom = 0;

  /// The same insets in units `factor` times as small (points to pixels and back).
  ScreenInsets Scaled(float factor) const {
    return {left * factor, top * factor, right * factor, bottom * factor};
  }
  friend bool operator==(const ScreenInsets&, const ScreenInsets&) = default;
};

/// Where the reference screen sits in a window: scaled uniformly as large as fits in the part of
/// the window its insets leave clear, centred there. The window program draws the UI into this
/// rectangle and frames the scene to line up with it (a camera projection at the reference size
/// and a UI position land on the same pixel), so every UI element stays clear of the insets
/// without the game knowing of them. Window pixels here count from the bottom-left corner, y up.
struct ScreenFit {
  /// Window pixels per reference pixel.
  float scale = 1;
  /// Window position of the reference screen's bottom-left corner.
  Vec2 offset{0};

  /// The window point of a reference point.
  Vec2 ToWindow(Vec2 reference) const { return offset + reference * scale; }
  /// The reference point of a window point.
  Vec2 ToReference(Vec2 window) const { return (window - offset) / scale; }
  /// Size of the reference screen in window pixels.
  Vec2 WindowSize() const { return kReferenceScreenSize * scale; }
};

/// How the reference screen fits a window of `windowSize` pixels clear of `insets` (a window
/// with nothing clear gets scale 1 at the origin).
ScreenFit FitReferenceScreen(Vec2 windowSize, const ScreenInsets& insets = {});

}  // namespace engine
