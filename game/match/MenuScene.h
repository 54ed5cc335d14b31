#pragma once

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace engine {
template <class T>
class TypeBuilder;
}

class Player;

/// The menu stage: a stand-alone copy of the local player's character in the saved skin,
/// waiting, winning or losing, and the one-time celebration of a new skin.
class MenuScene : public engine::Component {
 public:
  /// The menu stage of the scene (the one created last), or nullptr.
  static MenuScene* Instance() { return instance_.Get(); }

  /// Where the menu character stands and which way it faces.
  engine::Ref<engine::SceneObject> playerPosition;

  /// The menu character, or nullptr.
  Player* localPlayer() const;

  /// Switches the stage on and puts a fresh menu character on it.
  void EnableScene();
  /// Removes the menu character and switches the stage off.
  void DisableScene();
  /// Replaces the menu character by a new one in the saved skin.
  void RespawnLocalPlayer();
  /// Shows a pending new-skin reward once, or hides the reward display.
  void UpdatePlayerRewardState();
  void PlayWinAnimation();
  void PlayDefeatAnimation();
  void PlayWaitAnimation();

  static void Describe(engine::TypeBuilder<MenuScene>& t);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  engine::Ref<Player> localPlayer_;
  static inline engine::Ref<MenuScene> instance_;
};
