#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Text.h"
#include "game/match/GameState.h"

namespace engine {
template <class T>
class TypeBuilder;
}

class Player;

/// Shows how the match ended from the moment it is decided until its end step: the match
/// controller announces nothing then, so this watches the controller's state and result and
/// the local player. A win reads "TIME!", the local player's death "OUT!", any other defeat
/// "DEFEAT".
class MatchResultUI : public engine::Component {
 public:
  /// How the ended match is told.
  enum class Kind { Win, Out, Defeat };

  /// Shown while the result is up, hidden otherwise.
  engine::Ref<engine::SceneObject> banner;
  engine::Ref<engine::Text> title_txt;
  engine::Ref<engine::Text> detail_txt;
  std::string winTitle = "TIME!";
  std::string winDetail = "YOU SURVIVED";
  std::string outTitle = "OUT!";
  std::string outDetail;
  std::string defeatTitle = "DEFEAT";
  std::string defeatDetail;
  engine::Color winColor{1, 0.84f, 0.22f, 1};
  engine::Color defeatColor{1, 0.36f, 0.36f, 1};

  /// How a match that ended with `result` is told, given the local player (none when gone).
  static Kind KindOf(GameResult result, const Player* localPlayer);

  static void Describe(engine::TypeBuilder<MatchResultUI>& t);

 protected:
  void Update() override;

 private:
  void Show(Kind kind);

  bool shown_ = false;
};
