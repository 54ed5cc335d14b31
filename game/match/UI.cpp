/*
 * Keeps the most recently woken UI reachable through a static reference until it is destroyed.
 */
#include "game/match/UI.h"

#include "engine/content/TypeBuilder.h"

void UI::Awake() {
  instance_ = this;
}

void UI::OnDestroy() {
  if (instance_.Get() == this)
    instance_ = nullptr;
}

void UI::Describe(engine::TypeBuilder<UI>& t) {
  t.Field("newSkin_txt", &UI::newSkin_txt);
}
