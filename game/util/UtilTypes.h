#pragma once

/// Registers the lifecycle helper components with the type registry.
void RegisterUtilTypes();
