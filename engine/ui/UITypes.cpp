/*
 * Makes the user-interface types known to the type registry under the names given here. Enums are
 * entered as pairs of name and value, component types by name alone.
 */
#include "engine/ui/UITypes.h"

#include "engine/content/TypeBuilder.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace engine {

void RegisterUITypes() {
  TypeRegistry& r = TypeRegistry::Instance();
  // The values come from the enum itself, so reordering its members keeps each name on the right
  // one; a new member needs its own pair here.
  r.RegisterEnum<TextAlignment>("TextAlignment",
                                {{"Left", static_cast<int>(TextAlignment::Left)},
                                 {"Center", static_cast<int>(TextAlignment::Center)},
                                 {"Right", static_cast<int>(TextAlignment::Right)}});
  r.RegisterEnum<FillDirection>("FillDirection",
                                {{"LeftToRight", static_cast<int>(FillDirection::LeftToRight)},
                                 {"RightToLeft", static_cast<int>(FillDirection::RightToLeft)},
                                 {"BottomToTop", static_cast<int>(FillDirection::BottomToTop)},
                                 {"TopToBottom", static_cast<int>(FillDirection::TopToBottom)}});
  // Text and Image name UIElement as their base when they describe themselves.
  r.Register<UIElement>("UIElement");
  r.Register<Text>("Text");
  r.Register<Image>("Image");
  r.Register<Button>("Button");
  r.Register<Canvas>("Canvas");
  r.Register<EventSystem>("EventSystem");
}

}  // namespace engine
