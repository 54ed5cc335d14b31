#pragma once

namespace engine {

/// Registers the user-interface types with the type registry.
void RegisterUITypes();

}  // namespace engine
