/*
 * Scales the UI elements of its object by a factor that Update eases from scale to 1. Awake
 * records the authored sizes once and Apply multiplies those, not the current ones, so repeated
 * pops do not add up. Hiding the object puts the recorded sizes back.
 */
#include "game/hud/PopIn.h"

#include <algorithm>

#include "engine/content/TypeBuilder.h"
#include "engine/core/Scene.h"
#include "engine/ui/Text.h"

void PopIn::Awake() {
  text_ = Owner().GetComponent<engine::Text>();
  for (engine::UIElement* e : Owner().GetComponents<engine::UIElement>()) {
    const auto* text = dynamic_cast<const engine::Text*>(e);
    elements_.push_back({engine::Ref<engine::UIElement>(e), e->size, text ? text->fontSize : 0});
  }
}

void PopIn::OnEnable() {
  lastText_ = text_ ? text_->text : std::string();
  elapsed_ = 0;
  Apply(scale);
}

void PopIn::OnDisable() {
  Apply(1);
}

void PopIn::Update() {
  if (text_ && text_->text != lastText_) {
    lastText_ = text_->text;
    elapsed_ = 0;
  } else {
    elapsed_ += GetScene().time.deltaTime;
  }
  // With scale 1.5 and duration 0.3, after 0.15 s left is 0.5 and the factor is 1 + 0.5 * 0.125 =
  // 1.0625. A duration of zero gives factor 1 at once.
  const float left = duration > 0 ? std::max(0.0f, 1 - elapsed_ / duration) : 0;
  Apply(1 + (scale - 1) * left * left * left);
}

void PopIn::Apply(float factor) {
  for (const Element& e : elements_) {
    if (!e.element)
      continue;
    e.element->size = e.size * factor;
    if (auto* text = dynamic_cast<engine::Text*>(e.element.Get()))
      text->fontSize = e.fontSize * factor;
  }
}

void PopIn::Describe(engine::TypeBuilder<PopIn>& t) {
  t.Field("scale", &PopIn::scale);
  t.Field("duration", &PopIn::duration);
}
