/*
 * Enters the audio enums and classes in the shared type registry under text names, the enums as
 * pairs of name and value.
 */
#include "engine/audio/AudioTypes.h"

#include "engine/audio/SoundBank.h"
#include "engine/audio/SoundBoard.h"
#include "engine/audio/SoundCue.h"
#include "engine/content/TypeBuilder.h"

namespace engine {

void RegisterAudioTypes() {
  TypeRegistry& r = TypeRegistry::Instance();
  // The pairs are written out by hand, so a new Waveform enumerator stays unknown to the registry
  // until it gets a pair here.
  r.RegisterEnum<Waveform>("Waveform", {{"Sine", static_cast<int>(Waveform::Sine)},
                                        {"Triangle", static_cast<int>(Waveform::Triangle)},
                                        {"Saw", static_cast<int>(Waveform::Saw)},
                                        {"Square", static_cast<int>(Waveform::Square)},
                                        {"Noise", static_cast<int>(Waveform::Noise)}});
  r.RegisterEnum<FilterKind>("FilterKind", {{"None", static_cast<int>(FilterKind::None)},
                                            {"LowPass", static_cast<int>(FilterKind::LowPass)},
                                            {"BandPass", static_cast<int>(FilterKind::BandPass)},
                                            {"HighPass", static_cast<int>(FilterKind::HighPass)}});
  // The string is independent of the C++ name: renaming a class in code leaves its registered name
  // as it was.
  r.Register<SoundVoice>("SoundVoice");
  r.Register<Sound>("Sound");
  r.Register<SoundBank>("SoundBank");
  r.Register<SoundBoard>("SoundBoard");
  r.Register<SoundCue>("SoundCue");
}

}  // namespace engine
