/*
 * Makes random enemy records from the name and flag pools and finds skins by id. Awake publishes
 * the object as the instance that the static accessor returns. Skin ids are read from the
 * templates' prototypes, not from skins in the scene.
 */
#include "game/match/DataManager.h"

#include <algorithm>

#include "engine/content/TypeBuilder.h"
#include "game/util/SystemExt.h"

void DataManager::Awake() {
  instance_ = this;
}

void DataManager::OnDestroy() {
  if (instance_.Get() == this)
    instance_ = nullptr;
}

std::vector<std::shared_ptr<PlayerInfo>> DataManager::GetRandomPlayersInfo(int count) {
  const std::vector<std::string> pickedNames = SystemExt::RandomValues(names, count, true);
  const std::vector<std::shared_ptr<engine::Texture>> pickedFlags =
      SystemExt::RandomValues(flags, count, true);
  // Short pools give fewer records rather than records read past their end.
  const size_t made = std::min(pickedNames.size(), pickedFlags.size());
  std::vector<std::shared_ptr<PlayerInfo>> result;
  // Name and flag are paired by position: a count of 4 with 5 names but 3 flags gives 3 records.
  for (size_t i = 0; i < made; ++i) {
    auto info = std::make_shared<PlayerInfo>();
    info->Name = pickedNames[i];
    info->flag = pickedFlags[i];
    result.push_back(std::move(info));
  }
  return result;
}

engine::TemplateRef<PlayerSkin> DataManager::GetSkin(int id, bool standartInsteadNull) const {
  for (const auto& skin : skins) {
    const PlayerSkin* prototype = skin.Prototype();
    // An entry without a prototype is passed over and does not end the search.
    if (prototype && prototype->id == id)
      return skin;
  }
  // Without the fallback an unknown id gives an empty template reference, which the caller has to
  // expect.
  return standartInsteadNull ? skinStandart : engine::TemplateRef<PlayerSkin>();
}

bool DataManager::isStandartSkin(int id) const {
  const PlayerSkin* standard = skinStandart.Prototype();
  // While no standard skin is set, no id counts as standard.
  return standard && standard->id == id;
}

void DataManager::Describe(engine::TypeBuilder<DataManager>& t) {
  t.Field("localPlayerInfo", &DataManager::localPlayerInfo);
  t.Field("names", &DataManager::names);
  t.Field("flags", &DataManager::flags);
  t.Field("skins", &DataManager::skins);
  t.Field("skinStandart", &DataManager::skinStandart);
}
