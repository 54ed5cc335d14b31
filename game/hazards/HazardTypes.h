#pragma once

/// Registers the hazard types with the type registry.
void RegisterHazardTypes();
