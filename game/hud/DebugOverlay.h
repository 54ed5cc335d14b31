#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

namespace engine {
template <class T>
class TypeBuilder;
}

/// Shows a debug readout (the frame rate) only to someone debugging: in the match controller's
/// debug mode, or while a debug view of the scene (the window's inspector) is open.
class DebugOverlay : public engine::Component {
 public:
  /// The object shown only then.
  engine::Ref<engine::SceneObject> target;

  static void Describe(engine::TypeBuilder<DebugOverlay>& t);

 protected:
  void Update() override;
};
