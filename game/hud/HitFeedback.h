#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"

namespace engine {
template <class T>
class TypeBuilder;
}

class Player;

/// Lets the player feel a blow to their own character: the moment the match controller's local
/// player is knocked over or killed, a flash over the screen and a short shake of the view. Only
/// the picture changes: the shake is the camera's view offset, so the camera's object (and the
/// viewpoints it is moved between) stays exactly where it is, and the match does not notice.
class HitFeedback : public engine::Component {
 public:
  /// The image over the whole screen that flashes; it is shown only while it flashes.
  engine::Ref<engine::Image> flash_img;
  /// The camera whose view shakes.
  engine::Ref<engine::Camera> _cam;
  /// The flash when the local player is knocked over: its colour and, in alpha, its strength.
  engine::Color knockedFlashColor{1, 1, 1, 0.4f};
  /// The flash when the local player is killed.
  engine::Color killedFlashColor{1, 0.15f, 0.1f, 0.55f};
  /// How long a flash fades, in seconds.
  float flashTime = 0.35f;
  /// How far the view shakes at first, in world units, for a knock-over and for a death.
  float knockedShake = 0.12f;
  float killedShake = 0.25f;
  /// How long the shake dies down, in seconds, and how fast it swings (times a second).
  float shakeTime = 0.4f;
  float shakeFrequency = 22;

  static void Describe(engine::TypeBuilder<HitFeedback>& t);

 protected:
  void Update() override;
  void OnDisable() override;

 private:
  void Begin(engine::Color flash, float shake);
  void ShowFlash();
  void ShowShake();

  engine::Ref<Player> watched_;
  bool wasKnocked_ = false;
  bool wasDead_ = false;
  engine::Color flash_{0, 0, 0, 0};
  float flashLeft_ = 0;
  float shake_ = 0;
  float shakeLeft_ = 0;
};
