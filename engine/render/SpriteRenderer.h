#pragma once

#include <memory>

#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace engine {

template <class T>
class TypeBuilder;

/// Which way a sprite's picture faces.
enum class SpriteFacing {
  /// Lies in its object's local XY plane with the picture's up along local +Y, seen from both
  /// sides.
  Object,
  /// Faces the camera, upright along the camera's up.
  Camera,
  /// Lies flat on the ground at world height `groundHeight`, right under its object and unturned
  /// (the picture's up along world +Z): a drop shadow that stays on the floor whatever its
  /// object does.
  Ground,
};

/// Draws a flat picture (signals, markers), unlit and blended by alpha. A renderer kind of its own:
/// code that treats meshes and lines alike can tell sprites apart by type. It draws `sprite` times
/// `color`; the inherited material is not used.
class SpriteRenderer : public Renderer {
 public:
  SpriteRenderer() : Renderer(RendererKind::Sprite) {}

  /// The picture (none: a plain rectangle of `color`).
  std::shared_ptr<Texture> sprite;
  /// Tint multiplied with the picture.
  Color color{1, 1, 1, 1};
  /// Width and height in world units, before the object's scale.
  Vec2 size{1, 1};
  /// Which way the picture faces.
  SpriteFacing facing = SpriteFacing::Object;
  /// World height of the ground a Ground sprite lies on.
  float groundHeight = 0.02f;
  /// Blended in order from the farthest with the other see-through surfaces. Off, it is drawn
  /// after them, in one draw with the other unsorted sprites and trails of its picture: for soft
  /// glows and shadows, many of them, whose order does not show.
  bool sortByDistance = true;

  static void Describe(TypeBuilder<SpriteRenderer>& t);
};

}  // namespace engine
