/*
 * Carries a component through enabling and disabling, and keeps the scene's start queue and update
 * list in step. enabledCalled_ remembers an OnEnable not yet matched by OnDisable, which keeps the
 * two paired.
 */
#include "engine/core/Component.h"

#include <typeinfo>
#include <unordered_map>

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
  // Before Awake only the flag changes. CopyTemplate depends on this: it sets the flag before
  // attaching, while owner_ is still null, and the awoken_ test comes first.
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

namespace {

// Process-wide like the type registry that fills it; read only for log lines and the inspector.
std::unordered_map<std::type_index, std::string>& TypeNames() {
  static std::unordered_map<std::type_index, std::string> names;
  return names;
}

}  // namespace

std::string Component::TypeName() const {
  const auto& names = TypeNames();
  const auto it = names.find(std::type_index(typeid(*this)));
  return it != names.end() ? it->second : typeid(*this).name();
}

void Component::NameType(std::type_index type, std::string_view name) {
  TypeNames().insert_or_assign(type, std::string(name));
}

void Component::StartRoutine(Routine routine) {
  GetScene().Routines().Start(std::move(routine), *owner_);
}

void Component::RunAwake() {
  awoken_ = true;
  Awake();
}

void Component::RunEnable() {
  // Set before OnEnable runs, so a SetEnabled(false) made inside it still reaches RunDisable.
  enabledCalled_ = true;
  if (started_)
    GetScene().ListUpdate(*this);
  else
    GetScene().QueueStart(*this);
  OnEnable();
}

void Component::RunDisable() {
  enabledCalled_ = false;
  if (started_)
    GetScene().UnlistUpdate(*this);
  OnDisable();
}

}  // namespace engine
