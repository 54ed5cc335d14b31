#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace arena {

/// Slides its object over the ground while the first finger drags: a drag of one reference pixel
/// right (up) moves it `unitsPerPixel` along world +X (+Z). A stand-in that lets window tests
/// move something by touch.
class DragMover : public engine::Component {
 public:
  /// World units moved per reference pixel of drag.
  float unitsPerPixel = 0.01f;

  static void Describe(engine::TypeBuilder<DragMover>& t);

 protected:
  void Update() override;

 private:
  bool dragging_ = false;
  int fingerId_ = 0;
  engine::Vec2 last_{0};
};

}  // namespace arena
