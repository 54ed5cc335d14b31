#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/content/Record.h"
#include "game/events/IGameEventListener.h"

namespace Brenvik::Events {

/// An event channel: a settings asset shared by reference. Code raises it; the listeners
/// registered with it answer. The registry lives in memory only, as long as the asset.
template <class T>
class GameEvent : public engine::Asset {
 public:
  /// Appends `listener` unless it is already registered.
  void RegisterListener(IGameEventListener<T>* listener) {
    if (Find(listener) == _listeners.end())
      _listeners.push_back({listener, ++lastTicket_});
  }
  /// Removes `listener` if it is registered.
  void UnregisterListener(IGameEventListener<T>* listener) {
    auto it = Find(listener);
    if (it != _listeners.end())
      _listeners.erase(it);
  }
  /// Calls every listener registered when the raise began, newest first. A listener that
  /// leaves during the raise (itself or through another's response) is not called after it
  /// left; one that arrives during the raise, even one that left and came back, is first
  /// called by the next raise.
  void Raise(T item) {
    // The walk follows a copy, so responses may change the registry without the walk ever
    // reading past its end; each entry's ticket tells whether that registration still holds.
    const std::vector<Entry> walk = _listeners;
    for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
      const auto current = Find(it->listener);
      if (current != _listeners.end() && current->ticket == it->ticket) {
        it->listener->OnEventRaised(item);
      }
    }
  }
  /// Number of registered listeners.
  size_t ListenerCount() const { return _listeners.size(); }

 private:
  struct Entry {
    IGameEventListener<T>* listener;
    uint64_t ticket;  // unique per registration
  };

  typename std::vector<Entry>::iterator Find(IGameEventListener<T>* listener) {
    return std::find_if(_listeners.begin(), _listeners.end(),
                        [listener](const Entry& e) { return e.listener == listener; });
  }

  std::vector<Entry> _listeners;
  uint64_t lastTicket_ = 0;
};

}  // namespace Brenvik::Events
