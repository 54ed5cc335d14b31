#pragma once

#include "engine/content/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
template <class T>
class TypeBuilder;
}

/// Owns the one new-skin effect of the scene.
class FXController : public engine::Component {
 public:
  /// The effect controller of the scene (the one created last), or nullptr.
  static FXController* Instance() { return instance_.Get(); }

  /// The effect instance shown now (missing once it is removed).
  engine::Ref<engine::SceneObject> newSkin_fx;

  /// Shows a new effect at `position`, removing any previous one first.
  engine::SceneObject* SpawnFXSingle_newSkin(engine::Vec3 position);
  /// Removes the effect if one is shown.
  void RemoveFX_newSkin();

  static void Describe(engine::TypeBuilder<FXController>& t);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  engine::TemplateRef<engine::SceneObject> newSkinFX_prefab;
  static inline engine::Ref<FXController> instance_;
};
