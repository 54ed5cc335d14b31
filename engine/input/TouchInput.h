#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Math.h"
#include "engine/ui/ReferenceScreen.h"

namespace engine {

/// One finger of one touch device (the window system's device and finger numbers; the mouse is
/// a device of its own with one finger).
struct FingerKey {
  int64_t device = 0;
  int64_t finger = 0;
  friend bool operator==(const FingerKey&, const FingerKey&) = default;
};

/// Turns the window's finger events into the touches of each game frame and keeps the pause
/// state: losing focus or going to the background cancels the fingers that are down and pauses
/// game time; the next finger that touches the window resumes it. Positions arrive in window
/// points (x right, y down from the top-left corner) and leave in reference pixels (x right,
/// y up), through the reference screen as it fits the window clear of its insets.
class TouchInput {
 public:
  /// The window's size in points, which positions are measured against, and the insets (in
  /// points) its screens are kept clear of.
  void SetWindowSize(Vec2 windowPoints, const ScreenInsets& insets = {}) {
    windowSize_ = windowPoints;
    insets_ = insets;
  }

  /// A finger touched the window.
  void FingerDown(FingerKey key, Vec2 windowPoint);
  /// A finger that is down moved.
  void FingerMove(FingerKey key, Vec2 windowPoint);
  /// A finger left the window.
  void FingerUp(FingerKey key, Vec2 windowPoint);
  /// The system took a finger away (a browser's touchcancel): it ends as cancelled, so it never
  /// counts as a tap; one the game never saw goes unseen.
  void FingerCancel(FingerKey key);
  /// The window lost focus or the app went to the background.
  void Suspend();

  /// Whether game time stands still (suspended and not touched since).
  bool Paused() const { return paused_; }

  /// The touches of the coming frame. Afterwards fingers that are still down turn stationary
  /// and lifted or cancelled ones are gone; a finger that went down and up between two frames
  /// shows as began in one frame and ended in the next. The list stays valid until the next call
  /// and keeps its storage from frame to frame.
  const std::vector<Touch>& NextFrame();

  /// The reference-screen point of a window point.
  Vec2 ToReference(Vec2 windowPoint) const;

 private:
  struct Finger {
    FingerKey key;
    Touch touch;
    bool liftedEarly = false;  // lifted before its began reached a frame
    Vec2 liftPosition{0};
  };

  Finger* FindDown(FingerKey key);
  int FreeId() const;

  Vec2 windowSize_{0};
  ScreenInsets insets_;
  std::vector<Finger> fingers_;
  std::vector<Touch> frame_;
  bool paused_ = false;
};

}  // namespace engine
