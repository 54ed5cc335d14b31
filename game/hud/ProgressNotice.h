#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

namespace engine {
template <class T>
class TypeBuilder;
}

/// Shows `notice` while the scene's progress store is not keeping what the player earns (it
/// could not be opened, or its last save failed), and hides it once a save succeeds.
class ProgressNotice : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> notice;

  static void Describe(engine::TypeBuilder<ProgressNotice>& t);

 protected:
  void Update() override;
};
