#pragma once

#include "engine/content/Template.h"
#include "engine/core/Component.h"

namespace engine {
template <class T>
class TypeBuilder;
}

/// Marks a place of a level where a hazard template may be placed.
class SpawnPoint : public engine::Component {
 public:
  /// The template that may be placed here (the cannon spawner selects its points by it).
  engine::TemplateRef<engine::SceneObject> prefab;
  /// Order of the point along the ring of cannon points.
  int number = 0;

  static void Describe(engine::TypeBuilder<SpawnPoint>& t);
};
