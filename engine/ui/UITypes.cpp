#include "engine/ui/UITypes.h"

#include "engine/content/TypeBuilder.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace engine {

void UIElement::Describe(TypeBuilder<UIElement>& t) {
  t.Field("position", &UIElement::position);
  t.Field("size", &UIElement::size);
  t.Field("pivot", &UIElement::pivot);
}

void Text::Describe(TypeBuilder<Text>& t) {
  t.Base<UIElement>();
  t.Field("text", &Text::text);
  t.Field("fontSize", &Text::fontSize);
  t.Field("color", &Text::color);
}

void Image::Describe(TypeBuilder<Image>& t) {
  t.Base<UIElement>();
  t.Field("color", &Image::color);
  t.Field("fillAmount", &Image::fillAmount);
}

void Canvas::Describe(TypeBuilder<Canvas>&) {}

void RegisterUITypes() {
  TypeRegistry& r = TypeRegistry::Instance();
  r.Register<UIElement>("UIElement");
  r.Register<Text>("Text");
  r.Register<Image>("Image");
  r.Register<Canvas>("Canvas");
}

}  // namespace engine
