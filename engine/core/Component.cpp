#include "engine/core/Component.h"

#include <typeinfo>

#include "engine/content/TypeRegistry.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace engine {

Scene& Component::GetScene() const {
  return owner_->GetScene();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled)
    return;
  enabled_ = enabled;
  if (!awoken_ || !owner_->ActiveInHierarchy())
    return;
  if (enabled_ && !enabledCalled_) {
    RunEnable();
  } else if (!enabled_ && enabledCalled_) {
    RunDisable();
  }
}

bool Component::IsActiveAndEnabled() const {
  return enabled_ && !destroyed_ && owner_->ActiveInHierarchy();
}

std::string Component::TypeName() const {
  if (!type_)
    type_ = TypeRegistry::Instance().Find(typeid(*this));
  return type_ ? type_->Name() : typeid(*this).name();
}

void Component::StartRoutine(Routine routine) {
  GetScene().Routines().Start(std::move(routine), *owner_);
}

void Component::RunAwake() {
  awoken_ = true;
  Awake();
}

void Component::RunEnable() {
  enabledCalled_ = true;
  if (!started_)
    GetScene().QueueStart(*this);
  OnEnable();
}

void Component::RunDisable() {
  enabledCalled_ = false;
  OnDisable();
}

}  // namespace engine
