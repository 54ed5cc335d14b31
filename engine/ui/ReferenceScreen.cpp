#include "engine/ui/ReferenceScreen.h"

#include <algorithm>

namespace engine {

ScreenFit FitReferenceScreen(Vec2 windowSize, const ScreenInsets& insets) {
  const Vec2 corner(std::max(0.0f, insets.left), std::max(0.0f, insets.bottom));
  const Vec2 clear =
      windowSize - corner - Vec2(std::max(0.0f, insets.right), std::max(0.0f, insets.top));
  if (!(clear.x > 0 && clear.y > 0)) {
    // Insets that leave nothing clear are not to be believed: the whole window is used.
    return windowSize.x > 0 && windowSize.y > 0 ? FitReferenceScreen(windowSize) : ScreenFit{};
  }
  ScreenFit fit;
  fit.scale = std::min(clear.x / kReferenceScreenSize.x, clear.y / kReferenceScreenSize.y);
  fit.offset = corner + (clear - kReferenceScreenSize * fit.scale) * 0.5f;
  return fit;
}

}  // namespace engine
