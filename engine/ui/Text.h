#pragma once

#include <string>

#include "engine/ui/UIElement.h"

namespace engine {

/// A line (or lines) of text.
class Text : public UIElement {
 public:
  std::string text;
  /// Letter height in reference pixels.
  float fontSize = 48;
  Color color{1, 1, 1, 1};

  static void Describe(TypeBuilder<Text>& t);
};

}  // namespace engine
