#pragma once

#include <memory>

#include "engine/render/Texture.h"
#include "engine/ui/UIElement.h"

namespace engine {

/// From which side an image's fill grows.
enum class FillDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

/// The part of an image that is drawn: a rectangle on the reference screen and the matching
/// part of the picture in texture coordinates ((0, 0) bottom-left, (1, 1) top-right).
struct FillRegion {
  Rect rect;
  Vec2 uvMin{0};
  Vec2 uvMax{1};
};

/// A rectangle showing a picture (or a plain colour without one) tinted by `color`, of which
/// the share `fillAmount` is drawn, growing from the side `fillDirection` names (progress bars).
class Image : public UIElement {
 public:
  /// The picture; none draws a plain rectangle of `color`.
  std::shared_ptr<Texture> sprite;
  /// Tint multiplied with the picture.
  Color color{1, 1, 1, 1};
  /// Share of the image drawn, 0..1 (values outside are clamped when drawn).
  float fillAmount = 1;
  /// The side the fill grows from.
  FillDirection fillDirection = FillDirection::LeftToRight;

  /// What is drawn: the filled part of the screen rectangle, with the picture cut to match
  /// (not squeezed).
  FillRegion Filled() const;

  static void Describe(TypeBuilder<Image>& t);
};

}  // namespace engine
