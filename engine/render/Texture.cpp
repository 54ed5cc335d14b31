/*
 * Makes textures and computes the pixels of generated ones. The factories only fill in a
 * description; no pixel exists until GeneratePixels walks the picture, picks a colour for each
 * pixel by kind and packs it into four bytes. Each call computes a new buffer and stores nothing
 * in the texture. PixelBuffer::At reads such bytes back as colours.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>

#include "engine/content/TypeBuilder.h"

namespace engine {

namespace {

// Clamping comes first because the cast would wrap: 2.0 would give 510 and be stored as 254.
// Rounding sends 0.5 to 128.
uint8_t ToByte(float channel) {
  return static_cast<uint8_t>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
}

// How much of a radial spot's colour shows at pixel (x, y) of a w × h picture: 1 in the middle,
// falling along a smooth curve to 0 at the inscribed circle (and beyond it).
float RadialShare(int x, int y, int w, int h) {
  // Adding 0.5 measures from the pixel's centre, so columns 0 to 3 of a picture 4 wide lie at
  // -0.75, -0.25, 0.25 and 0.75.
  const float dx = (static_cast<float>(x) + 0.5f) / static_cast<float>(w) * 2 - 1;
  const float dy = (static_cast<float>(y) + 0.5f) / static_cast<float>(h) * 2 - 1;
  const float t = std::clamp(1 - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
  // The curve is level at both ends, so the spot has neither a sharp peak nor a visible rim.
  return t * t * (3 - 2 * t);
}

}  // namespace

Color PixelBuffer::At(int x, int y) const {
  // Outside the picture, and so anywhere in an empty buffer, the answer is transparent black.
  if (x < 0 || y < 0 || x >= width || y >= height)
    return Color{0, 0, 0, 0};
  const size_t i =
      (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  return Color{rgba[i] / 255.0f, rgba[i + 1] / 255.0f, rgba[i + 2] / 255.0f, rgba[i + 3] / 255.0f};
}

PixelBuffer Texture::GeneratePixels() const {
  PixelBuffer out;
  if (!IsGenerated())
    return out;
  // A generated picture never needs more than the largest texture a phone draws.
  out.width = width > 0 ? std::min(width, kMaxGeneratedSize) : kDefaultGeneratedSize;
  // Each side is settled separately: width 0 with height 5000 gives 64 × 2048.
  out.height = height > 0 ? std::min(height, kMaxGeneratedSize) : kDefaultGeneratedSize;
  out.rgba.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4);
  // Without colours there is no band to index, so such a texture falls through to the white branch
  // below.
  const bool bands = kind == TextureKind::Stripes && !colors.empty();
  const size_t n = colors.size();
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      Color c = color;
      if (bands) {
        // Horizontal bands are listed from the top, rows are stored from the bottom.
        const bool across = stripeDirection == StripeDirection::Horizontal;
        const size_t i = static_cast<size_t>(across ? out.height - 1 - y : x);
        const size_t size = static_cast<size_t>(across ? out.height : out.width);
        // Integer division spreads uneven bands: 3 colours over 64 pixels take 22, 21 and 21. As i
        // stays below size, the index stays below n.
        c = colors[i * n / size];
      } else if (kind == TextureKind::Stripes) {
        c = Color{1, 1, 1, 1};
      } else if (kind == TextureKind::Radial) {
        // Only alpha fades; the colour itself stays the same out to the edge.
        c.a *= RadialShare(x, y, out.width, out.height);
      }
      uint8_t* p = &out.rgba[(static_cast<size_t>(y) * static_cast<size_t>(out.width) +
                              static_cast<size_t>(x)) *
                             4];
      p[0] = ToByte(c.r);
      p[1] = ToByte(c.g);
      p[2] = ToByte(c.b);
      p[3] = ToByte(c.a);
    }
  }
  return out;
}

std::shared_ptr<Texture> Texture::Solid(Color color, int size) {
  auto t = std::make_shared<Texture>();
  t->kind = TextureKind::Solid;
  t->color = color;
  t->width = t->height = size;
  return t;
}

std::shared_ptr<Texture> Texture::Radial(Color color, int size) {
  auto t = std::make_shared<Texture>();
  t->kind = TextureKind::Radial;
  t->color = color;
  t->width = t->height = size;
  return t;
}

std::shared_ptr<Texture> Texture::Stripes(StripeDirection direction, std::vector<Color> bandColors,
                                          int width, int height) {
  auto t = std::make_shared<Texture>();
  t->kind = TextureKind::Stripes;
  t->stripeDirection = direction;
  t->colors = std::move(bandColors);
  t->width = width;
  t->height = height;
  return t;
}

std::shared_ptr<Texture> Texture::FromFile(std::string path) {
  auto t = std::make_shared<Texture>();
  // The kind is left at its default, File, and the size at 0, meaning unknown.
  t->file = std::move(path);
  return t;
}

void Texture::Describe(TypeBuilder<Texture>& t) {
  t.Field("kind", &Texture::kind);
  t.Field("file", &Texture::file);
  t.Field("width", &Texture::width);
  t.Field("height", &Texture::height);
  t.Field("color", &Texture::color);
  t.Field("stripeDirection", &Texture::stripeDirection);
  t.Field("colors", &Texture::colors);
  t.Field("filter", &Texture::filter);
}

}  // namespace engine
