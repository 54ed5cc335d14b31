#pragma once

namespace Brenvik::Events {

/// Registers the event channel types with the type registry.
void RegisterEventTypes();

}  // namespace Brenvik::Events
