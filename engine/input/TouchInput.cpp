/*
 * Finger events that arrive between frames edit one list of fingers, and NextFrame copies that
 * list out and then moves each finger on to its next phase. A new finger stays in the began phase
 * until a frame has shown it, so a move, lift or cancel before then is handled apart from a later
 * one. Events find their finger by key, while the game sees the small number from FreeId.
 */
#include "engine/input/TouchInput.h"

#include <algorithm>

#include "engine/ui/ReferenceScreen.h"

namespace engine {

Vec2 TouchInput::ToReference(Vec2 windowPoint) const {
  // Window y grows downwards and reference y upwards: in a window 600 points high, y 100 becomes
  // 500.
  const Vec2 yUp(windowPoint.x, windowSize_.y - windowPoint.y);
  return FitReferenceScreen(windowSize_, insets_).ToReference(yUp);
}

TouchInput::Finger* TouchInput::FindDown(FingerKey key) {
  // A finger already lifted or cancelled waits for its last frame; the same key may then touch
  // down again as a new finger.
  auto it = std::find_if(fingers_.begin(), fingers_.end(), [key](const Finger& f) {
    return f.key == key && !f.liftedEarly && f.touch.phase != TouchPhase::Ended &&
           f.touch.phase != TouchPhase::Canceled;
  });
  return it == fingers_.end() ? nullptr : &*it;
}

int TouchInput::FreeId() const {
  // The lowest number no finger holds, so a lone finger is always finger 0.
  for (int id = 0;; ++id) {
    // Fingers waiting for their last frame still hold their number: with 0 and 2 in the list, the
    // new finger gets 1.
    const bool taken = std::any_of(fingers_.begin(), fingers_.end(),
                                   [id](const Finger& f) { return f.touch.fingerId == id; });
    if (!taken)
      return id;
  }
}

void TouchInput::FingerDown(FingerKey key, Vec2 windowPoint) {
  paused_ = false;
  // A repeated down for a finger that is still down counts as a move, so a key never has two live
  // fingers.
  if (FindDown(key)) {
    FingerMove(key, windowPoint);
    return;
  }
  fingers_.push_back(Finger{key, Touch{FreeId(), TouchPhase::Began, ToReference(windowPoint)}});
}

void TouchInput::FingerMove(FingerKey key, Vec2 windowPoint) {
  Finger* f = FindDown(key);
  if (!f)
    return;
  f->touch.position = ToReference(windowPoint);
  if (f->touch.phase != TouchPhase::Began)
    f->touch.phase = TouchPhase::Moved;
}

void TouchInput::FingerUp(FingerKey key, Vec2 windowPoint) {
  Finger* f = FindDown(key);
  if (!f)
    return;
  if (f->touch.phase == TouchPhase::Began) {
    // The began phase must still reach a frame, so the lift is kept aside until NextFrame has
    // shown it.
    f->liftedEarly = true;
    f->liftPosition = ToReference(windowPoint);
    return;
  }
  f->touch.phase = TouchPhase::Ended;
  f->touch.position = ToReference(windowPoint);
}

void TouchInput::FingerCancel(FingerKey key) {
  Finger* f = FindDown(key);
  if (!f)
    return;
  if (f->touch.phase == TouchPhase::Began) {
    // Matched by address, because an early-lifted finger with the same key may still be in the
    // list.
    std::erase_if(fingers_, [f](const Finger& other) { return &other == f; });
    return;
  }
  f->touch.phase = TouchPhase::Canceled;
}

void TouchInput::Suspend() {
  paused_ = true;
  // A finger the game never saw goes unseen; the others end as cancelled.
  std::erase_if(fingers_, [](const Finger& f) { return f.touch.phase == TouchPhase::Began; });
  for (Finger& f : fingers_)
    f.touch.phase = TouchPhase::Canceled;
}

const std::vector<Touch>& TouchInput::NextFrame() {
  frame_.clear();
  for (const Finger& f : fingers_)
    frame_.push_back(f.touch);
  std::erase_if(fingers_, [](const Finger& f) {
    return f.touch.phase == TouchPhase::Ended || f.touch.phase == TouchPhase::Canceled;
  });
  for (Finger& f : fingers_) {
    // A finger down at P and lifted at Q shows as began at P in this frame and ended at Q in the
    // next; clearing the flag lets the call after that drop it.
    if (f.liftedEarly) {
      f.touch.phase = TouchPhase::Ended;
      f.touch.position = f.liftPosition;
      f.liftedEarly = false;
    } else {
      f.touch.phase = TouchPhase::Stationary;
    }
  }
  return frame_;
}

}  // namespace engine
