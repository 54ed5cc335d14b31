/*
 * Works out which part of an image is drawn by cutting the screen rectangle and the texture
 * coordinates by the same share, so the picture keeps its scale.
 */
#include "engine/ui/Image.h"

#include "engine/content/TypeBuilder.h"

namespace engine {

FillRegion Image::Filled() const {
  FillRegion region{ScreenRect()};
  const float a = Clamp01(fillAmount);
  Rect& r = region.rect;
  switch (fillDirection) {
    case FillDirection::LeftToRight:
      r.size.x *= a;
      region.uvMax.x = a;
      break;
    case FillDirection::RightToLeft:
      // The corner moves before the width shrinks, as it needs the full width: 200 wide at 0.25
      // moves 150 right, becomes 50 wide and starts at u 0.75.
      r.min.x += r.size.x * (1 - a);
      r.size.x *= a;
      region.uvMin.x = 1 - a;
      break;
    case FillDirection::BottomToTop:
      r.size.y *= a;
      region.uvMax.y = a;
      break;
    case FillDirection::TopToBottom:
      r.min.y += r.size.y * (1 - a);
      r.size.y *= a;
      region.uvMin.y = 1 - a;
      break;
  }
  return region;
}

void Image::Describe(TypeBuilder<Image>& t) {
  t.Base<UIElement>();
  t.Field("sprite", &Image::sprite);
  t.Field("color", &Image::color);
  t.Field("fillAmount", &Image::fillAmount);
  t.Field("fillDirection", &Image::fillDirection);
}

}  // namespace engine
