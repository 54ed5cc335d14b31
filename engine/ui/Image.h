#pragma once

#include "engine/ui/UIElement.h"

namespace engine {

/// A coloured rectangle, optionally showing a picture, filled from the left by `fillAmount`.
class Image : public UIElement {
 public:
  Color color{1, 1, 1, 1};
  /// Share of the image drawn, 0..1.
  float fillAmount = 1;

  static void Describe(TypeBuilder<Image>& t);
};

}  // namespace engine
