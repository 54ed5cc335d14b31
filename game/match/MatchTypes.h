#pragma once

/// Registers the match-flow types with the type registry.
void RegisterMatchTypes();
