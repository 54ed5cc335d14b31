#pragma once

namespace arena {

/// Registers the sandbox components (test scenes of the window program) with the type registry.
void RegisterSandboxTypes();

}  // namespace arena
