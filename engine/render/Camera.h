#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

template <class T>
class TypeBuilder;

/// A perspective camera looking along its object's forward (+Z), up along its up (+Y).
class Camera : public Component {
 public:
  /// Vertical field of view in degrees.
  float fieldOfView = 60;
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1};
  /// A shift of the viewpoint along the camera's own axes (x right, y up, z forward) that the
  /// picture and the screen projection take while the camera's object stays where it is: a
  /// shake moves the view, never the camera.
  Vec3 viewOffset{0};

  /// Where the camera looks from: its object's position shifted by `viewOffset`.
  Vec3 ViewPosition() const;

  /// The screen point of a world point for a screen of `screenSize` pixels: x right and y up
  /// from the bottom-left corner, z the distance in front of the camera (negative behind).
  Vec3 WorldToScreenPoint(Vec3 world, Vec2 screenSize) const;
  /// World to camera space: x right, y up, z forward along the view.
  Mat4 ViewMatrix() const;
  /// Camera space to OpenGL clip space for a screen of `aspect` (width / height): normalised x
  /// right and y up in -1..1, the near plane at depth -1 and the far plane at 1. Together with
  /// ViewMatrix it lands points on the pixels WorldToScreenPoint gives.
  Mat4 ProjectionMatrix(float aspect) const;
  /// The projection for a viewport `viewport` pixels large in which a screen `screenSize` pixels
  /// large sits with its bottom-left corner at `screenOffset`: a point lands on that screen where
  /// WorldToScreenPoint puts it on a screen of that size, and the viewport around the screen
  /// shows more of the scene (a viewport of another shape, or a screen kept clear of the edges).
  Mat4 ProjectionMatrix(Vec2 viewport, Vec2 screenOffset, Vec2 screenSize) const;

  /// The first enabled camera of the scene on an active object.
  static Camera* Main(const class Scene& scene);

  static void Describe(TypeBuilder<Camera>& t);

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
