#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/content/Template.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/Texture.h"
#include "game/character/PlayerSkin.h"
#include "game/match/PlayerInfo.h"

namespace engine {
template <class T>
class TypeBuilder;
}

/// The scene-wide provider of display names, flags and skins.
class DataManager : public engine::Component {
 public:
  /// The data manager of the scene (the one created last), or nullptr.
  static DataManager* Instance() { return instance_.Get(); }

  /// Name and flag of the local player, handed to every local player by reference.
  std::shared_ptr<PlayerInfo> localPlayerInfo = std::make_shared<PlayerInfo>();
  /// Pool of enemy display names.
  std::vector<std::string> names;
  /// Pool of enemy flags.
  std::vector<std::shared_ptr<engine::Texture>> flags;
  /// Skins the local player can wear, looked up by id.
  std::vector<engine::TemplateRef<PlayerSkin>> skins;
  /// The standard skin (need not be in `skins`).
  engine::TemplateRef<PlayerSkin> skinStandart;

  /// New records with distinct random names and distinct random flags: `count` of them, or as
  /// many as the shorter pool allows.
  std::vector<std::shared_ptr<PlayerInfo>> GetRandomPlayersInfo(int count);
  /// The first skin whose id is `id`; else the standard skin when `standartInsteadNull`.
  engine::TemplateRef<PlayerSkin> GetSkin(int id, bool standartInsteadNull) const;
  /// Whether `id` is the standard skin's id.
  bool isStandartSkin(int id) const;

  static void Describe(engine::TypeBuilder<DataManager>& t);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  static inline engine::Ref<DataManager> instance_;
};
