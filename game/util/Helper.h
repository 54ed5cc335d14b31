#pragma once

#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

/// Searches of the scene hierarchy.
class Helper {
 public:
  /// Every descendant of `parent` whose tag is exactly `_tag`, depth-first in sibling order:
  /// a child, then its matching descendants, then the next child; `parent` itself never.
  static std::vector<engine::Ref<engine::SceneObject>> GetChildObjectsByTag(
      const engine::SceneObject& parent, std::string_view _tag);
};
