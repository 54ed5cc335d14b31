#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/ui/Text.h"

namespace engine {
template <class T>
class TypeBuilder;
}

/// The scene-wide holder of interface elements other parts show and hide.
class UI : public engine::Component {
 public:
  /// The interface holder of the scene (the one created last), or nullptr.
  static UI* Instance() { return instance_.Get(); }

  /// The text announcing a new skin; shown by activating its object.
  engine::Ref<engine::Text> newSkin_txt;

  static void Describe(engine::TypeBuilder<UI>& t);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  static inline engine::Ref<UI> instance_;
};
