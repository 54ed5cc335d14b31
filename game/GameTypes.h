#pragma once

/// Registers every game type with the type registry, so content can name them. Safe to call
/// more than once.
void RegisterGameTypes();
