/*
 * Keeps track of one new-skin effect: spawning removes the old one, instantiates the prefab and
 * remembers the instance in newSkin_fx, through which it is later destroyed.
 */
#include "game/match/FXController.h"

#include "engine/content/TypeBuilder.h"
#include "engine/core/Scene.h"

void FXController::Awake() {
  instance_ = this;
}

void FXController::OnDestroy() {
  if (instance_.Get() == this)
    instance_ = nullptr;
}

engine::SceneObject* FXController::SpawnFXSingle_newSkin(engine::Vec3 position) {
  RemoveFX_newSkin();
  engine::SceneObject* fx = newSkinFX_prefab.Instantiate(GetScene());
  if (fx)
    fx->SetPosition(position);
  // Null is stored too when nothing was made, so the old effect is not kept here.
  newSkin_fx = fx;
  return fx;
}

void FXController::RemoveFX_newSkin() {
  if (newSkin_fx)
    GetScene().Destroy(*newSkin_fx);
}

void FXController::Describe(engine::TypeBuilder<FXController>& t) {
  t.Field("newSkinFX_prefab", &FXController::newSkinFX_prefab);
}
