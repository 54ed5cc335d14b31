/*
 * Runs a button's onClick handlers on request and describes its fields and Click method.
 */
#include "engine/ui/Button.h"

#include "engine/content/TypeBuilder.h"

namespace engine {

void Button::Click() {
  // A hidden or non-interactable button ignores clicks made from code too.
  if (interactable && IsShown())
    onClick.Invoke();
}

void Button::Describe(TypeBuilder<Button>& t) {
  t.Base<UIElement>();
  t.Field("onClick", &Button::onClick);
  t.Field("interactable", &Button::interactable);
  t.Method("Click", &Button::Click);
}

}  // namespace engine
