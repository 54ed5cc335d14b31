#pragma once

#include "engine/core/Component.h"

namespace engine {
template <class T>
class TypeBuilder;
}

/// Destroys its object, or hides it, a frame-counted delay after each enabling.
class AutoDestroy : public engine::Component {
 public:
  /// Seconds from enabling to the action.
  float delay = 1;
  /// Set: deactivate the object (again after every activation); clear: destroy it.
  bool disable = false;

  /// Describes the delay and the mode.
  static void Describe(engine::TypeBuilder<AutoDestroy>& t);

 protected:
  void OnEnable() override;
};
