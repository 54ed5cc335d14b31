#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

template <class T>
class TypeBuilder;
class Scene;

/// Sunlight: parallel light shining along its object's forward (+Z), casting shadows.
class DirectionalLight : public Component {
 public:
  /// Colour of the light.
  Color color{1, 0.96f, 0.9f, 1};
  /// Brightness factor of `color`.
  float intensity = 1;
  /// How dark shadows are: 0 none, 1 no light at all from this light.
  float shadowStrength = 0.8f;
  /// Light reaching every surface from all sides (sky light), added to this light's.
  Color ambientColor{0.35f, 0.38f, 0.45f, 1};

  /// The direction the light travels (its object's forward).
  Vec3 Direction() const;

  /// The first enabled light of the scene on an active object, or none.
  static DirectionalLight* Main(const Scene& scene);

  static void Describe(TypeBuilder<DirectionalLight>& t);

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace engine
