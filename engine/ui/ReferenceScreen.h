#pragma once

#include "engine/core/Math.h"

namespace engine {

/// The screen the game is laid out for, in reference pixels: 1080 × 1920, portrait. UI
/// elements are placed in it, touches arrive in it and cameras project into it.
inline constexpr Vec2 kReferenceScreenSize{1080, 1920};

/// Where the reference screen sits in a window: scaled uniformly as large as fits, centred,
/// with bars on the two other sides. The window program draws both the scene and the UI into
/// this rectangle, so a camera projection at the reference size and a UI position land on the
/// same pixel. Window pixels here count from the bottom-left corner, y up.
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

/// How the reference screen fits a window of `windowSize` pixels (a window of zero size gets
/// scale 1 at the origin).
ScreenFit FitReferenceScreen(Vec2 windowSize);

}  // namespace engine
