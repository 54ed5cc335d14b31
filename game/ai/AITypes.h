#pragma once

/// Registers the enemy AI types with the type registry.
void RegisterAITypes();
