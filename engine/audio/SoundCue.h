#pragma once

#include <string>

#include "engine/core/Component.h"

namespace engine {

template <class T>
class TypeBuilder;

/// Raises a sound cue by name: each time its object becomes active (with playOnEnable), or when
/// a callback list calls Play.
class SoundCue : public Component {
 public:
  /// The name of the effect in the scene's sound bank.
  std::string cue;
  /// Play whenever the component is enabled on an active object (a template coming into being,
  /// a screen shown).
  bool playOnEnable = false;

  /// Plays the cue.
  void Play();

  static void Describe(TypeBuilder<SoundCue>& t);

 protected:
  void OnEnable() override;
};

}  // namespace engine
