#include "engine/ui/ReferenceScreen.h"

#include <algorithm>

namespace engine {

ScreenFit FitReferenceScreen(Vec2 windowSize) {
  if (windowSize.x <= 0 || windowSize.y <= 0)
    return ScreenFit{};
  ScreenFit fit;
  fit.scale =
      std::min(windowSize.x / kReferenceScreenSize.x, windowSize.y / kReferenceScreenSize.y);
  fit.offset = (windowSize - kReferenceScreenSize * fit.scale) * 0.5f;
  return fit;
}

}  // namespace engine
