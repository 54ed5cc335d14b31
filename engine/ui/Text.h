#pragma once

#include <string>

#include "engine/ui/UIElement.h"

namespace engine {

/// How the lines of a text sit across its rectangle.
enum class TextAlignment { Left, Center, Right };

/// A line (or lines, split at '\n') of text in the game's one font, centred vertically in the
/// element's rectangle and aligned across it by `alignment`; text wider than the rectangle
/// overflows it rather than being cut.
class Text : public UIElement {
 public:
  /// What is shown.
  std::string text;
  /// Letter height in reference pixels.
  float fontSize = 48;
  /// Colour of the letters.
  Color color{1, 1, 1, 1};
  /// Placement of each line across the rectangle.
  TextAlignment alignment = TextAlignment::Center;
  /// Drawn in the bold face.
  bool bold = false;

  static void Describe(TypeBuilder<Text>& t);
};

}  // namespace engine
