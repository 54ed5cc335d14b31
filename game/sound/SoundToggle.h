#pragma once

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"

namespace engine {
template <class T>
class TypeBuilder;
}

/// The menu's sound switch: Toggle (bound to its button) mutes or unmutes the game's sound and
/// vibrations, which the settings keep; its icon shows which.
class SoundToggle : public engine::Component {
 public:
  /// The image that shows the state.
  engine::Ref<engine::Image> icon;
  /// Its picture with the sound on, and muted.
  std::shared_ptr<engine::Texture> onSprite;
  std::shared_ptr<engine::Texture> offSprite;
  /// Played when the sound comes back on, so the player hears it did.
  std::string onCue = "tap";

  /// Mutes the sound, or unmutes it.
  void Toggle();

  static void Describe(engine::TypeBuilder<SoundToggle>& t);

 protected:
  void OnEnable() override;

 private:
  void Show();
};
