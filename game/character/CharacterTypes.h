#pragma once

/// Registers the character types with the type registry.
void RegisterCharacterTypes();
