/*
 * Checks the scene's store each frame and switches the notice only when its visibility differs
 * from what the store's state calls for.
 */
#include "game/hud/ProgressNotice.h"

#include "engine/content/TypeBuilder.h"
#include "engine/core/Scene.h"
#include "engine/prefs/PrefsStore.h"

void ProgressNotice::Update() {
  if (!notice)
    return;
  const engine::PrefsStore* prefs = GetScene().prefs;
  // A scene without a store shows no notice.
  const bool show = prefs && !prefs->Keeping();
  if (notice->ActiveSelf() != show)
    notice->SetActive(show);
}

void ProgressNotice::Describe(engine::TypeBuilder<ProgressNotice>& t) {
  t.Field("notice", &ProgressNotice::notice).Required();
}
