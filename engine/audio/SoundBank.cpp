/*
 * Looks sounds up by name and lists the fields of the bank, its sounds and their voices for the
 * type builder. Effects and music share the Sound type but sit in separate lists with separate
 * lookups, so one name may stand in both.
 */
#include "engine/audio/SoundBank.h"

#include <algorithm>

#include "engine/content/TypeBuilder.h"

namespace engine {

namespace {

// Searches from the front for an exact match, so the first of two equal names wins. The pointer
// leads into the vector and holds only until that list changes.
const Sound* FindIn(const std::vector<Sound>& list, const std::string& name) {
  const auto it =
      std::find_if(list.begin(), list.end(), [&](const Sound& s) { return s.name == name; });
  return it != list.end() ? &*it : nullptr;
}

}  // namespace

const Sound* SoundBank::FindSound(const std::string& name) const {
  return FindIn(sounds, name);
}

const Sound* SoundBank::FindMusic(const std::string& name) const {
  return FindIn(music, name);
}

void SoundVoice::Describe(TypeBuilder<SoundVoice>& t) {
  t.Field("wave", &SoundVoice::wave);
  t.Field("frequency", &SoundVoice::frequency);
  t.Field("frequencyEnd", &SoundVoice::frequencyEnd);
  t.Field("glide", &SoundVoice::glide).Seconds();
  t.Field("harmonics", &SoundVoice::harmonics);
  t.Field("fmRatio", &SoundVoice::fmRatio);
  t.Field("fmIndex", &SoundVoice::fmIndex);
  t.Field("fmDecay", &SoundVoice::fmDecay).Seconds();
  t.Field("detune", &SoundVoice::detune);
  t.Field("vibratoRate", &SoundVoice::vibratoRate);
  t.Field("vibratoDepth", &SoundVoice::vibratoDepth);
  t.Field("attack", &SoundVoice::attack).Seconds();
  t.Field("decay", &SoundVoice::decay).Seconds();
  t.Field("sustain", &SoundVoice::sustain);
  t.Field("duration", &SoundVoice::duration).Seconds();
  t.Field("release", &SoundVoice::release).Seconds();
  t.Field("filter", &SoundVoice::filter);
  t.Field("cutoff", &SoundVoice::cutoff);
  t.Field("cutoffEnd", &SoundVoice::cutoffEnd);
  t.Field("cutoffEnvelope", &SoundVoice::cutoffEnvelope);
  t.Field("resonance", &SoundVoice::resonance);
  // The finished sound is scaled to its own peak level, so voice volumes set only the balance: 0.5
  // and 0.25 sound the same as 1 and 0.5.
  t.Field("volume", &SoundVoice::volume);
  t.Field("pan", &SoundVoice::pan);
  t.Field("delay", &SoundVoice::delay).Seconds();
  // Kept as text; ParseNotes reads it when a SoundRenderer is built.
  t.Field("notes", &SoundVoice::notes);
  // Not marked as seconds because it counts beats: at 120 bpm a step of 0.5 lasts 0.25 s.
  t.Field("step", &SoundVoice::step);
}

void Sound::Describe(TypeBuilder<Sound>& t) {
  t.Field("name", &Sound::name);
  t.Field("voices", &Sound::voices);
  t.Field("bpm", &Sound::bpm);
  // Any value above 0 makes the sound a stereo loop: 16 beats at 120 bpm last 8 s.
  t.Field("beats", &Sound::beats).Count();
  t.Field("volume", &Sound::volume);
  t.Field("reverb", &Sound::reverb);
  t.Field("pitchJitter", &Sound::pitchJitter);
  t.Field("minInterval", &Sound::minInterval).Seconds();
  t.Field("maxVoices", &Sound::maxVoices);
  t.Field("ducksMusic", &Sound::ducksMusic);
  t.Field("vibrate", &Sound::vibrate);
}

void SoundBank::Describe(TypeBuilder<SoundBank>& t) {
  t.AssetMenu("Audio/New Sound Bank", "SoundBank");
  t.Field("sounds", &SoundBank::sounds);
  t.Field("music", &SoundBank::music);
  t.Field("effectsVolume", &SoundBank::effectsVolume);
  t.Field("musicVolume", &SoundBank::musicVolume);
  t.Field("duckLevel", &SoundBank::duckLevel);
}

}  // namespace engine
