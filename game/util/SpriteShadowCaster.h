#pragma once

#include "engine/core/Component.h"

namespace engine {
template <class T>
class TypeBuilder;
}

/// Sets the shadow flags of the renderer on its object (made for sprites, good for any).
class SpriteShadowCaster : public engine::Component {
 public:
  /// The renderer casts shadows.
  bool castShadow = true;
  /// The renderer receives shadows.
  bool receiveShadow = true;

  /// Applies the two flags to the renderer on the same object, if it has one.
  void UpdateRenderer();
  /// Reapplies the flags after an edit in the inspector.
  void OnValidate() override;

  /// Describes the two flags and the bindable UpdateRenderer.
  static void Describe(engine::TypeBuilder<SpriteShadowCaster>& t);

 protected:
  void Start() override;
};
