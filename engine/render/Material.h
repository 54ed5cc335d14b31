#pragma once

#include <memory>

#include "engine/content/Record.h"
#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace engine {

template <class T>
class TypeBuilder;

/// How a surface looks: a colour multiplied with an optional main texture, lit by the scene's
/// light unless unlit. Shared by every renderer that names it until a renderer asks for its own
/// copy (Renderer::material).
class Material : public Asset {
 public:
  /// Base colour; its alpha makes the surface see-through.
  Color color{1, 1, 1, 1};
  /// Picture multiplied with `color`; none draws the plain colour.
  std::shared_ptr<Texture> mainTexture;
  /// How often the main texture repeats across the surface's texture coordinates.
  Vec2 mainTextureScale{1, 1};
  /// Light the surface gives off by itself, added after lighting.
  Color emission{0, 0, 0, 1};
  /// Drawn in its plain colour, without light or shadow.
  bool unlit = false;
  /// Blended by alpha even when the colour is opaque (a texture with see-through pixels).
  bool transparent = false;
  /// Width of an outline drawn around the shape, in pixels of a 1920-pixel-high screen (scaled
  /// to the window); 0 draws none. Only opaque surfaces are outlined.
  float outlineWidth = 0;
  /// Colour of the outline.
  Color outlineColor{0.1f, 0.1f, 0.12f, 1};

  /// Whether the surface is drawn blended by alpha, after the opaque ones: when `transparent`
  /// is set or the colour's alpha is below 1.
  bool IsTransparent() const { return transparent || color.a < 1; }

  static void Describe(TypeBuilder<Material>& t);
};

}  // namespace engine
