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
  using GameEvent<Void>::Raise;
  /// Raises the channel with the empty payload.
  void Raise() { GameEvent<Void>::Raise(Void{}); }
  /// Describes the channel type (no fields; its asset-menu entry).
  static void Describe(engine::TypeBuilder<VoidEvent>& t);
};

/// The response list of a void listener.
class VoidResponse : public engine::Callbacks<Void> {};

/// A listener of a VoidEvent.
class VoidListener : public BaseGameEventListener<Void, VoidEvent, VoidResponse> {
 public:
  /// Describes the listener's channel and response fields.
  static void Describe(engine::TypeBuilder<VoidListener>& t);
};

}  // namespace Brenvik::Events

/// Kept for content that names it; it has no behaviour.
class voidevent {};
