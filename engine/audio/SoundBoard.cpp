/*
 * Forwards the scene's bank and its callbacks' requests to the scene's Audio; in a scene without
 * one, each call does nothing.
 */
#include "engine/audio/SoundBoard.h"

#include "engine/audio/Audio.h"
#include "engine/content/TypeBuilder.h"
#include "engine/core/Scene.h"

namespace engine {

void SoundBoard::Awake() {
  if (Audio* audio = GetScene().audio)
    audio->UseBank(bank);
}

void SoundBoard::Play(const std::string& cue) {
  if (Audio* audio = GetScene().audio)
    audio->Play(cue);
}

void SoundBoard::PlayMusic(const std::string& track) {
  if (Audio* audio = GetScene().audio)
    audio->PlayMusic(track);
}

void SoundBoard::StopMusic() {
  if (Audio* audio = GetScene().audio)
    audio->StopMusic();
}

void SoundBoard::Describe(TypeBuilder<SoundBoard>& t) {
  t.Field("bank", &SoundBoard::bank);
  // Callback lists reach these methods by the strings, so a string must stay the same when its
  // method is renamed.
  t.Method("Play", &SoundBoard::Play);
  t.Method("PlayMusic", &SoundBoard::PlayMusic);
  t.Method("StopMusic", &SoundBoard::StopMusic);
}

}  // namespace engine
