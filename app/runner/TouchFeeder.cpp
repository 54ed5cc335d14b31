#include "app/runner/TouchFeeder.h"

#include <algorithm>

namespace arena {

using engine::Touch;
using engine::TouchPhase;

void TouchFeeder::Finger(TouchPhase phase, engine::Vec2 position) {
  // The scripted finger is finger 0; a touch that began while others were down joins them.
  auto it = std::find_if(touches_.begin(), touches_.end(),
                         [](const Touch& t) { return t.fingerId == 0; });
  if (it == touches_.end()) {
    if (phase == TouchPhase::Ended || phase == TouchPhase::Canceled)
      return;
    touches_.insert(touches_.begin(), Touch{0, TouchPhase::Began, position});
    return;
  }
  it->phase = phase;
  it->position = position;
}

void TouchFeeder::Fingers(int count, engine::Vec2 centre) {
  for (Touch& t : touches_)
    t.phase = TouchPhase::Ended;
  for (int i = 0; i < count; ++i) {
    touches_.push_back(
        Touch{100 + i, TouchPhase::Began, centre + engine::Vec2(60.0f * static_cast<float>(i), 0)});
  }
}

const std::vector<Touch>& TouchFeeder::NextFrame() {
  frame_.assign(touches_.begin(), touches_.end());
  // What ended leaves; what moved or began is held still until the next command.
  std::erase_if(touches_, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  });
  for (Touch& t : touches_)
    t.phase = TouchPhase::Stationary;
  return frame_;
}

}  // namespace arena
