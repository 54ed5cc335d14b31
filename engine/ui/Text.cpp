/*
 * Lists a text's own fields for content, after those it takes from UIElement through Base.
 */
#include "engine/ui/Text.h"

#include "engine/content/TypeBuilder.h"

namespace engine {

void Text::Describe(TypeBuilder<Text>& t) {
  t.Base<UIElement>();
  t.Field("text", &Text::text);
  t.Field("fontSize", &Text::fontSize);
  t.Field("color", &Text::color);
  t.Field("alignment", &Text::alignment);
  t.Field("bold", &Text::bold);
}

}  // namespace engine
