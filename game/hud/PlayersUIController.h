#pragma once

#include <vector>

#include "engine/content/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/render/Camera.h"
#include "game/hud/PlayerUI.h"

namespace engine {
template <class T>
class TypeBuilder;
}

class Player;

/// Keeps a name tag on screen for every living character: made when the character is
/// restored, removed when it dies, moved to its screen point every frame.
class PlayersUIController : public engine::Component {
 public:
  /// Camera for screen points (the scene's main camera when left empty).
  engine::Ref<engine::Camera> _cam;
  engine::TemplateRef<PlayerUI> uiPrefab;
  /// The container tags are placed in; it must place a child at a position in screen pixels.
  engine::Ref<engine::SceneObject> uiParent;
  /// Offset added to a character's screen point, in screen pixels.
  engine::Vec2 screenPosOffset{0};
  /// The tags managed now, in creation order.
  std::vector<engine::Ref<PlayerUI>> uiList;

  void CreateUI(Player* player);
  void RemoveUI(Player* player);
  void ClearUI();
  /// Refreshes the tags and drops those whose character is gone.
  void UpdateUIList();

  static void Describe(engine::TypeBuilder<PlayersUIController>& t);

 protected:
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void OnPlayerRestored(Player* player) { CreateUI(player); }
  void OnPlayerDead(Player* player) { RemoveUI(player); }
};
