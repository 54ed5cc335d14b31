#pragma once

/// Registers the head-up display types with the type registry.
void RegisterHudTypes();
