#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace engine {
template <class T>
class TypeBuilder;
}

class Player;

/// A name tag: the name and flag of one character.
class PlayerUI : public engine::Component {
 public:
  engine::Ref<engine::Text> name_txt;
  engine::Ref<engine::Image> flag_img;
  /// Shown only on the local player's tag, so the player finds their own character at once.
  engine::Ref<engine::SceneObject> localMark;

  Player* player() const;
  void player(Player* p);

  /// Shows the character's name and flag (empty and none without a character).
  void UpdateUI();
  /// Marks the tag as the local player's, or not.
  void ShowAsLocal(bool local);

  static void Describe(engine::TypeBuilder<PlayerUI>& t);

 private:
  engine::Ref<Player> player_;
};
