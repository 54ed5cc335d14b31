#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"

namespace engine {
template <class T>
class TypeBuilder;
}

/// Activates another object a frame-counted delay after each enabling.
class AutoEnable : public engine::Component {
 public:
  /// The object to activate.
  engine::Ref<engine::SceneObject> obj;
  /// Seconds from enabling to the activation.
  float delay = 0;

  /// Describes the object and the delay.
  static void Describe(engine::TypeBuilder<AutoEnable>& t);

 protected:
  void OnEnable() override;

 private:
  engine::Routine EnableDelayed();
};
