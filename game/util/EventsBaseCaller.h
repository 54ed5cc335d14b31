#pragma once

#include <functional>

#include "engine/core/Callbacks.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace engine {
template <class T>
class TypeBuilder;
}

/// Fires callback lists when its object is created, on its first frame and when enabled, each
/// after its own frame-counted delay, and at once when disabled.
class EventsBaseCaller : public engine::Component {
 public:
  /// Seconds from creation to `OnAwake_event`.
  float onAwake_delay = 0;
  /// Seconds from the first frame to `OnStart_event`.
  float onStart_delay = 0;
  /// Seconds from each enabling to `OnEnable_event`.
  float onEnable_delay = 0;
  /// Fired after creation.
  engine::Callbacks<> OnAwake_event;
  /// Fired after the first frame begins.
  engine::Callbacks<> OnStart_event;
  /// Fired after each enabling.
  engine::Callbacks<> OnEnable_event;
  /// Fired at each disabling, deactivation and destruction included.
  engine::Callbacks<> OnDisable_event;

  /// Describes the delays and callback lists.
  static void Describe(engine::TypeBuilder<EventsBaseCaller>& t);

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  engine::Routine CallDelayed(std::function<void()> action, float delay);
};
