#pragma once

/// Registers the game's sound types with the type registry.
void RegisterSoundTypes();
