#pragma once

namespace engine {

/// Registers the rendering types with the type registry.
void RegisterRenderTypes();

}  // namespace engine
