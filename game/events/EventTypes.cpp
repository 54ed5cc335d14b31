/*
 * Describes the payload-less channel and its listener, and registers both under the names given
 * here, so a renamed class can keep its registered name.
 */
#include "game/events/EventTypes.h"

#include "engine/content/TypeBuilder.h"
#include "game/events/VoidEvent.h"

namespace Brenvik::Events {

void VoidEvent::Describe(engine::TypeBuilder<VoidEvent>& t) {
  t.AssetMenu("Events/New Event", "NewEvent");
}

void VoidListener::Describe(engine::TypeBuilder<VoidListener>& t) {
  DescribeListener(t);
}

void RegisterEventTypes() {
  engine::TypeRegistry& r = engine::TypeRegistry::Instance();
  r.Register<VoidEvent>("VoidEvent");
  r.Register<VoidListener>("VoidListener");
}

}  // namespace Brenvik::Events
