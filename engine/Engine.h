#pragma once

namespace engine {

/// Registers every engine type (physics, animation, rendering, UI, sound) with the type registry,
/// so content can name them. Safe to call more than once.
void RegisterEngineTypes();

}  // namespace engine
