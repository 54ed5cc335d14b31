#pragma once

#include <algorithm>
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
    if (std::find(_listeners.begin(), _listeners.end(), listener) == _listeners.end()) {
      _listeners.push_back(listener);
    }
  }
  /// Removes `listener` if it is registered.
  void UnregisterListener(IGameEventListener<T>* listener) {
    auto it = std::find(_listeners.begin(), _listeners.end(), listener);
    if (it != _listeners.end())
      _listeners.erase(it);
  }
  /// Calls every listener registered when the raise began, newest first. A listener that
  /// leaves during the raise (itself or through another's response) is not called after it
  /// left; one that arrives during the raise is first called by the next raise.
  void Raise(T item) {
    const std::vector<IGameEventListener<T>*> walk = _listeners;
    for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
      if (std::find(_listeners.begin(), _listeners.end(), *it) != _listeners.end()) {
        (*it)->OnEventRaised(item);
      }
    }
  }
  size_t ListenerCount() const { return _listeners.size(); }

 private:
  std::vector<IGameEventListener<T>*> _listeners;
};

}  // namespace Brenvik::Events
