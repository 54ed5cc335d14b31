#pragma once

#include "engine/core/Component.h"

namespace engine {

template <class T>
class TypeBuilder;

/// The root of a user interface: its UI elements below are drawn while it is enabled.
class Canvas : public Component {
 public:
  static void Describe(TypeBuilder<Canvas>& t);
};

}  // namespace engine
