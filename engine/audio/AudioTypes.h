#pragma once

namespace engine {

/// Registers the sound types (the sound bank and its records, SoundBoard, SoundCue) with the
/// type registry.
void RegisterAudioTypes();

}  // namespace engine
