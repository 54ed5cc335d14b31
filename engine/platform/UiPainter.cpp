#include "engine/platform/UiPainter.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "engine/core/SceneObject.h"
#include "engine/platform/TextureCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/ReferenceScreen.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIScreen.h"

namespace engine::platform {

namespace {

// How much darker an image looks while its button is held.
constexpr float kPressedShade = 0.8f;
// Bold letters this many times the bold face's size or more are drawn from the display face.
constexpr float kDisplayFrom = 1.4f;

ImU32 ToImColor(Color c) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
}

ImTextureID ToImTexture(unsigned name) {
  return reinterpret_cast<ImTextureID>(static_cast<uintptr_t>(name));
}

// How far an object is turned about the screen's axis (world Z), in radians counter-clockwise:
// UI placement ignores transforms, but an image on a turning object is drawn turned.
float ScreenTurn(const SceneObject& object) {
  const Vec3 right = object.Rotation() * Vec3(1, 0, 0);
  if (std::abs(right.y) < 1e-4f && right.x > 0)
    return 0;
  return std::atan2(right.y, right.x);
}

// Calls `each` with every line of `text`, in order.
template <class Each>
void ForEachLine(std::string_view text, const Each& each) {
  for (size_t cut = text.find('\n'); cut != std::string_view::npos; cut = text.find('\n')) {
    each(text.substr(0, cut));
    text.remove_prefix(cut + 1);
  }
  each(text);
}

}  // namespace

void UiPainter::Paint(const Scene& scene, ImDrawList& list, const ScreenFit& fit,
                      float windowHeight, const ContentSource* content) {
  // Window points from the top-left of a reference point (y up from the bottom-left).
  auto toList = [&](Vec2 reference) {
    const Vec2 w = fit.ToWindow(reference);
    return ImVec2(w.x, windowHeight - w.y);
  };
  // The scene fills the window beyond the reference screen, and so may the screens: a name tag
  // follows its character there, a backdrop reaches the window's edge.
  for (const UIElement* element : ShownElements(scene, shown_)) {
    if (const auto* image = dynamic_cast<const Image*>(element)) {
      const FillRegion fill = image->Filled();
      if (fill.rect.size.x <= 0 || fill.rect.size.y <= 0)
        continue;
      Color color = image->color;
      const Button* button = image->Owner().GetComponent<Button>();
      if (button && button->interactable && button->IsPressed()) {
        color.r *= kPressedShade;
        color.g *= kPressedShade;
        color.b *= kPressedShade;
      }
      const float turn = ScreenTurn(image->Owner());
      if (turn != 0) {
        // A turned image (a spinner) is drawn as a quad about its rectangle's centre.
        const Vec2 centre = image->ScreenRect().Center();
        const float c = std::cos(turn);
        const float s = std::sin(turn);
        auto corner = [&](float x, float y) {
          const Vec2 d = Vec2(x, y) - centre;
          return toList(centre + Vec2(d.x * c - d.y * s, d.x * s + d.y * c));
        };
        const Vec2 lo = fill.rect.min;
        const Vec2 hi = fill.rect.Max();
        list.AddImageQuad(ToImTexture(textures_.Get(image->sprite, content)), corner(lo.x, hi.y),
                          corner(hi.x, hi.y), corner(hi.x, lo.y), corner(lo.x, lo.y),
                          ImVec2(fill.uvMin.x, fill.uvMax.y), ImVec2(fill.uvMax.x, fill.uvMax.y),
                          ImVec2(fill.uvMax.x, fill.uvMin.y), ImVec2(fill.uvMin.x, fill.uvMin.y),
                          ToImColor(color));
        continue;
      }
      const ImVec2 topLeft = toList(Vec2(fill.rect.min.x, fill.rect.Max().y));
      const ImVec2 bottomRight = toList(Vec2(fill.rect.Max().x, fill.rect.min.y));
      if (image->sprite) {
        // Texture rows run from the bottom up, so the top-left corner takes the top of the uvs.
        list.AddImage(ToImTexture(textures_.Get(image->sprite, content)), topLeft, bottomRight,
                      ImVec2(fill.uvMin.x, fill.uvMax.y), ImVec2(fill.uvMax.x, fill.uvMin.y),
                      ToImColor(color));
      } else {
        list.AddRectFilled(topLeft, bottomRight, ToImColor(color));
      }
    } else if (const auto* text = dynamic_cast<const Text*>(element)) {
      const float size = text->fontSize * fit.scale;
      ImFont* font = text->bold && fonts_.bold ? fonts_.bold : fonts_.regular;
      // Letters well above the bold face's size would be blurred by scaling it up.
      if (text->bold && fonts_.display && size > fonts_.boldPixels * kDisplayFrom)
        font = fonts_.display;
      if (!font || text->text.empty())
        continue;
      const Rect rect = text->ScreenRect();
      const ImVec2 topLeft = toList(Vec2(rect.min.x, rect.Max().y));
      const ImVec2 bottomRight = toList(Vec2(rect.Max().x, rect.min.y));
      const auto lines =
          static_cast<float>(std::count(text->text.begin(), text->text.end(), '\n') + 1);
      float y = (topLeft.y + bottomRight.y) * 0.5f - size * lines * 0.5f;
      ForEachLine(text->text, [&](std::string_view line) {
        const char* begin = line.data();
        const char* end = line.data() + line.size();
        const float width = font->CalcTextSizeA(size, FLT_MAX, 0, begin, end).x;
        float x = topLeft.x;
        if (text->alignment == TextAlignment::Center)
          x = (topLeft.x + bottomRight.x - width) * 0.5f;
        if (text->alignment == TextAlignment::Right)
          x = bottomRight.x - width;
        list.AddText(font, size, ImVec2(x, y), ToImColor(text->color), begin, end);
        y += size;
      });
    }
  }
}

}  // namespace engine::platform
