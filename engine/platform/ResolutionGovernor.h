#pragma once

#include <vector>

namespace engine::platform {

/// Lowers the drawing resolution of a page whose frames come too slowly, so that a slow device
/// keeps the game's frame rate with a coarser picture. It only ever lowers it: a device that
/// missed frames at one resolution is not tried there again, so the picture and the font atlas
/// never flip between sizes.
class ResolutionGovernor {
 public:
  /// Starts at `highest` framebuffer pixels per page pixel and never goes below `lowest`.
  ResolutionGovernor(double highest, double lowest) : ratio_(highest), lowest_(lowest) {}

  /// Records the time between the starts of two drawn frames, for a game aiming at
  /// `targetFrameRate` (0 or less: no aim, nothing changes).
  void RecordFrame(double intervalMs, int targetFrameRate);
  /// The most framebuffer pixels per page pixel to draw at.
  double PixelRatio() const { return ratio_; }

 private:
  double ratio_;
  double lowest_;
  // Intervals since the resolution last changed, oldest first.
  std::vector<double> recent_;
};

}  // namespace engine::platform
