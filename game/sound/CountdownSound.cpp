/*
 * Compares the countdown's text with the last one seen on each update and plays a cue when it has
 * changed.
 */
#include "game/sound/CountdownSound.h"

#include "engine/audio/Audio.h"
#include "engine/content/TypeBuilder.h"
#include "engine/core/Scene.h"
#include "engine/ui/Text.h"
#include "game/hud/TimerUI.h"

void CountdownSound::OnEnable() {
  sounded_.clear();
}

void CountdownSound::Update() {
  const engine::Text* text = Owner().GetComponent<engine::Text>();
  const TimerUI* timer = Owner().GetComponent<TimerUI>();
  if (!text || !timer || text->text == sounded_)
    return;
  // Stored before the checks for audio and empty text, so a text passed over in silence is not
  // sounded late.
  sounded_ = text->text;
  engine::Audio* audio = GetScene().audio;
  if (!audio || sounded_.empty())
    return;
  audio->Play(sounded_ == timer->finalText ? finalCue : numberCue);
}

void CountdownSound::Describe(engine::TypeBuilder<CountdownSound>& t) {
  t.Field("numberCue", &CountdownSound::numberCue);
  t.Field("finalCue", &CountdownSound::finalCue);
}
