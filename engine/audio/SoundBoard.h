#pragma once

#include <memory>
#include <string>

#include "engine/audio/SoundBank.h"
#include "engine/core/Component.h"

namespace engine {

template <class T>
class TypeBuilder;

/// The scene's sounds: hands its sound bank to the game's audio when it is created, and lets
/// callback lists play effects and music by name.
class SoundBoard : public Component {
 public:
  /// The sounds the scene plays.
  std::shared_ptr<SoundBank> bank;

  /// Plays the effect `cue`.
  void Play(const std::string& cue);
  /// Fades the music over to the loop `track`.
  void PlayMusic(const std::string& track);
  /// Fades the music out.
  void StopMusic();

  static void Describe(TypeBuilder<SoundBoard>& t);

 protected:
  void Awake() override;
};

}  // namespace engine
