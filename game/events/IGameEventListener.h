#pragma once

namespace Brenvik::Events {

/// Something a channel calls when it is raised.
template <class T>
class IGameEventListener {
 public:
  virtual ~IGameEventListener() = default;
  virtual void OnEventRaised(T item) = 0;
};

}  // namespace Brenvik::Events
