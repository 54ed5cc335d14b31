#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIElement.h"

namespace engine {
template <class T>
class TypeBuilder;
}

/// Makes the UI elements of its own object pop: whenever the object is shown and whenever its
/// text changes, they start `scale` times their size (texts their letters too) and settle back
/// to it over `duration` seconds, fast at first.
class PopIn : public engine::Component {
 public:
  float scale = 1.5f;
  float duration = 0.3f;

  static void Describe(engine::TypeBuilder<PopIn>& t);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  struct Element {
    engine::Ref<engine::UIElement> element;
    engine::Vec2 size{0};
    float fontSize = 0;
  };

  void Apply(float factor);

  std::vector<Element> elements_;
  // The text whose changes start a pop, if the object has one.
  engine::Ref<engine::Text> text_;
  std::string lastText_;
  float elapsed_ = 0;
};
