/*
 * Enters the head-up display's components in the one shared type registry, each under a string
 * equal to its class name; renaming a class leaves its registered name as it was unless the string
 * is changed too.
 */
#include "game/hud/HudTypes.h"

#include "engine/content/TypeBuilder.h"
#include "game/hud/DebugOverlay.h"
#include "game/hud/FPSshower.h"
#include "game/hud/HitFeedback.h"
#include "game/hud/MatchResultUI.h"
#include "game/hud/PlayerUI.h"
#include "game/hud/PlayersUIController.h"
#include "game/hud/PopIn.h"
#include "game/hud/ProgressNotice.h"
#include "game/hud/TimerUI.h"

void RegisterHudTypes() {
  engine::TypeRegistry& r = engine::TypeRegistry::Instance();
  r.Register<TimerUI>("TimerUI");
  r.Register<FPSshower>("FPSshower");
  r.Register<HitFeedback>("HitFeedback");
  r.Register<PlayerUI>("PlayerUI");
  r.Register<PlayersUIController>("PlayersUIController");
  r.Register<MatchResultUI>("MatchResultUI");
  r.Register<PopIn>("PopIn");
  r.Register<DebugOverlay>("DebugOverlay");
  r.Register<ProgressNotice>("ProgressNotice");
}
