#pragma once

#include "engine/core/Callbacks.h"
#include "game/events/BaseGameEventListener.h"
#include "game/events/GameEvent.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace Brenvik::Events {

/// The empty payload of channels that carry nothing.
struct Void {};

/// A payload-less channel.
class VoidEvent : public GameEvent<Void> {
 public:
  void Raise() { GameEvent<Void>::Raise(Void{}); }
  static void Describe(engine::TypeBuilder<VoidEvent>& t);
};

/// The response list of a void listener.
class VoidResponse : public engine::Callbacks<Void> {};

/// A listener of a VoidEvent.
class VoidListener : public BaseGameEventListener<Void, VoidEvent, VoidResponse> {
 public:
  static void Describe(engine::TypeBuilder<VoidListener>& t);
};

}  // namespace Brenvik::Events

/// Kept for content that names it; it has no behaviour.
class voidevent {};
