#pragma once

#include <vector>

#include "engine/core/Math.h"

namespace engine {

/// Phase of a touch in the current frame.
enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

/// One finger on the screen; positions are in screen pixels, x to the right and y upward.
struct Touch {
  int fingerId = 0;
  TouchPhase phase = TouchPhase::Began;
  Vec2 position{0};
};

/// The touches of the current frame, fed by the runner (window events or a script).
class Input {
 public:
  int TouchCount() const { return static_cast<int>(touches_.size()); }
  const Touch& GetTouch(int index) const { return touches_[static_cast<size_t>(index)]; }
  const std::vector<Touch>& Touches() const { return touches_; }
  /// Takes the frame's touches; the copying form reuses the storage of the last frame's.
  void SetTouches(std::vector<Touch>&& touches) { touches_ = std::move(touches); }
  void SetTouches(const std::vector<Touch>& touches) { touches_ = touches; }
  void Clear() { touches_.clear(); }

 private:
  std::vector<Touch> touches_;
};

}  // namespace engine
