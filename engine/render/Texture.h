#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/Record.h"
#include "engine/core/Math.h"

namespace engine {

template <class T>
class TypeBuilder;

/// Where a texture's pixels come from.
enum class TextureKind {
  /// An image file of the content, read by the window program when first drawn.
  File,
  /// One colour.
  Solid,
  /// Equal bands of colours (flags).
  Stripes,
  /// A round spot of `color` in the middle of the picture, fading smoothly to transparent at
  /// the edge of the inscribed circle (glows, soft shadows).
  Radial
};

/// Which way the bands of a stripes texture run.
enum class StripeDirection {
  /// Bands lying across the picture, listed from top to bottom.
  Horizontal,
  /// Upright bands, listed from left to right.
  Vertical
};

/// How the renderer samples a texture between pixels.
enum class TextureFilter { Bilinear, Point };

/// RGBA pixels, 8 bits per channel, rows from the bottom of the picture up (the order
/// glTexImage2D takes with texture coordinate (0, 0) at the bottom-left).
struct PixelBuffer {
  int width = 0;
  int height = 0;
  /// width × height × 4 bytes.
  std::vector<uint8_t> rgba;

  bool Empty() const { return rgba.empty(); }
  /// The pixel at column x (from the left) and row y (from the bottom) as a colour in 0..1.
  Color At(int x, int y) const;
};

/// A picture: an image file of the content or one generated from colours. Materials,
/// sprite renderers and UI images refer to it; the window program uploads it once.
class Texture : public Asset {
 public:
  /// Side of a generated texture whose width or height is left at 0.
  static constexpr int kDefaultGeneratedSize = 64;
  /// Largest side of a generated texture; larger sizes are cut to it.
  static constexpr int kMaxGeneratedSize = 2048;

  /// Where the pixels come from.
  TextureKind kind = TextureKind::File;
  /// Content path of the image file (File textures), e.g. "textures/floor.png".
  std::string file;
  /// Size in pixels: known size of a file (0 when unknown), size of a generated picture (0 takes
  /// kDefaultGeneratedSize).
  int width = 0;
  int height = 0;
  /// Colour of a Solid texture, and of the middle of a Radial one.
  Color color{1, 1, 1, 1};
  /// Which way the bands of a Stripes texture run.
  StripeDirection stripeDirection = StripeDirection::Horizontal;
  /// The bands of a Stripes texture in order; repeat a colour to widen its band (a 1:2:1 flag
  /// lists the middle colour twice).
  std::vector<Color> colors;
  /// Sampling between pixels (Point keeps flag stripes crisp when enlarged).
  TextureFilter filter = TextureFilter::Bilinear;

  /// Whether the pixels are generated here rather than read from a file.
  bool IsGenerated() const { return kind != TextureKind::File; }
  /// The pixels of a generated texture (empty for File textures). Band b of n covers the
  /// pixels whose column (vertical) or row from the top (horizontal) i has i × n / size == b;
  /// stripes without colours are white.
  PixelBuffer GeneratePixels() const;

  /// A texture of one colour.
  static std::shared_ptr<Texture> Solid(Color color, int size = 4);
  /// A round spot of `color` that fades to transparent at the picture's edge.
  static std::shared_ptr<Texture> Radial(Color color, int size = kDefaultGeneratedSize);
  /// A stripes texture of `bandColors` in `direction`.
  static std::shared_ptr<Texture> Stripes(StripeDirection direction, std::vector<Color> bandColors,
                                          int width = kDefaultGeneratedSize,
                                          int height = kDefaultGeneratedSize);
  /// A texture read from the content image file at `path`.
  static std::shared_ptr<Texture> FromFile(std::string path);

  static void Describe(TypeBuilder<Texture>& t);
};

}  // namespace engine
