#pragma once

namespace engine {

/// Registers the animation types with the type registry.
void RegisterAnimTypes();

}  // namespace engine
