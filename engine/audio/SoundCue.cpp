/*
 * Passes the cue's name to the scene's Audio, on enabling if asked to or when called; without an
 * Audio nothing happens.
 */
#include "engine/audio/SoundCue.h"

#include "engine/audio/Audio.h"
#include "engine/content/TypeBuilder.h"
#include "engine/core/Scene.h"

namespace engine {

void SoundCue::OnEnable() {
  if (playOnEnable)
    Play();
}

void SoundCue::Play() {
  if (Audio* audio = GetScene().audio)
    audio->Play(cue);
}

void SoundCue::Describe(TypeBuilder<SoundCue>& t) {
  t.Field("cue", &SoundCue::cue);
  t.Field("playOnEnable", &SoundCue::playOnEnable);
  t.Method("Play", &SoundCue::Play);
}

}  // namespace engine
