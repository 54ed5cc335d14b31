#pragma once

#include <memory>
#include <type_traits>

#include "engine/core/Callbacks.h"
#include "engine/core/Component.h"
#include "game/events/GameEvent.h"

namespace engine {
template <class T>
class TypeBuilder;
}

namespace Brenvik::Events {

/// A component that follows one channel while it is enabled and answers each raise by invoking
/// its response list with the payload.
template <class T, class E, class UER>
class BaseGameEventListener : public engine::Component, public IGameEventListener<T> {
  static_assert(std::is_base_of_v<GameEvent<T>, E>);
  static_assert(std::is_base_of_v<engine::Callbacks<T>, UER>);

 public:
  /// The channel followed.
  std::shared_ptr<E> gameEvent() const { return _gameEvent; }
  /// Writing the channel does not touch any registration.
  void gameEvent(std::shared_ptr<E> channel) { _gameEvent = std::move(channel); }

  /// Invokes the response list with the payload (an empty list does nothing).
  void OnEventRaised(T item) override { _eventResponce.Invoke(item); }

  /// Describes the two fields for a concrete listener type.
  template <class Self>
  static void DescribeListener(engine::TypeBuilder<Self>& t) {
    t.Field("_gameEvent", &Self::_gameEvent);
    t.Field("_eventResponce", &Self::_eventResponce);
  }

 protected:
  void OnEnable() override {
    if (!_gameEvent)
      return;
    _gameEvent->RegisterListener(this);
    registeredWith_ = _gameEvent;
  }
  // Leaves the channel it joined, even when `_gameEvent` was rewritten meanwhile: a channel
  // must never keep a listener that is gone.
  void OnDisable() override {
    if (auto channel = registeredWith_.lock())
      channel->UnregisterListener(this);
    registeredWith_.reset();
  }

  std::shared_ptr<E> _gameEvent;
  UER _eventResponce;

 private:
  std::weak_ptr<E> registeredWith_;
};

}  // namespace Brenvik::Events
