/*
 * Flips the mute state held by the scene's audio. The component keeps no copy of it; Show reads it
 * afresh on enabling and after each flip.
 */
#include "game/sound/SoundToggle.h"

#include "engine/audio/Audio.h"
#include "engine/content/TypeBuilder.h"
#include "engine/core/Scene.h"

void SoundToggle::OnEnable() {
  Show();
}

void SoundToggle::Toggle() {
  engine::Audio* audio = GetScene().audio;
  if (!audio)
    return;
  audio->SetMuted(!audio->Muted());
  Show();
  if (!audio->Muted())
    audio->Play(onCue);
}

void SoundToggle::Show() {
  const engine::Audio* audio = GetScene().audio;
  // Without an audio object the icon shows the picture for sound on.
  if (icon)
    icon->sprite = audio && audio->Muted() ? offSprite : onSprite;
}

void SoundToggle::Describe(engine::TypeBuilder<SoundToggle>& t) {
  t.Field("icon", &SoundToggle::icon);
  t.Field("onSprite", &SoundToggle::onSprite);
  t.Field("offSprite", &SoundToggle::offSprite);
  t.Field("onCue", &SoundToggle::onCue);
  t.Method("Toggle", &SoundToggle::Toggle);
}
