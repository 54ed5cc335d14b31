/*
 * Keeps the object tree, with each object's active state and cached world pose. Transform setters
 * write local values and mark the object and its descendants stale; the world getters recompute
 * through UpdateWorld on demand, ancestors first. Activity is instead pushed down the tree at once
 * by PropagateActivity, which awakens, enables or disables components on the way. Those callbacks
 * may change the tree or flip the state again, so the walks index or copy their lists and test the
 * flags anew.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include "engine/core/Scene.h"

namespace engine {

SceneObject::SceneObject(Scene& scene, std::string objectName)
    : name(std::move(objectName)), scene_(&scene) {
  SetInstanceId(scene.NextInstanceId());
}

SceneObject::~SceneObject() = default;

SceneObject& SceneObject::Root() {
  SceneObject* o = this;
  while (o->parent_)
    o = o->parent_;
  return *o;
}

// An object counts as its own child here, and SetParent relies on that to refuse an object as its
// own parent.
bool SceneObject::IsChildOf(const SceneObject& other) const {
  for (const SceneObject* o = this; o; o = o->parent_) {
    if (o == &other)
      return true;
  }
  return false;
}

// Moves the object to the end and keeps the others in order: from a, b, c, d, moving b gives a, c,
// d, b.
void SceneObject::SetAsLastSibling() {
  auto& siblings = parent_ ? parent_->children_ : scene_->roots_;
  const auto at = std::find(siblings.begin(), siblings.end(), this);
  std::rotate(at, at + 1, siblings.end());
}

void SceneObject::SetParent(SceneObject* parent, bool worldPositionStays) {
  if (parent == parent_)
    return;
  if (parent && parent->IsChildOf(*this))
    return;  // would make a cycle
  // Read before relinking, because afterwards the same calls would go through the new parent.
  const Vec3 worldPos = Position();
  const Quat worldRot = Rotation();
  const Mat4 worldMatrix = LocalToWorld();

  auto& oldList = parent_ ? parent_->children_ : scene_->roots_;
  const auto it = std::find(oldList.begin(), oldList.end(), this);
  ENGINE_ASSERT(it != oldList.end(), "an object is among its parent's children");
  oldList.erase(it);
  parent_ = parent;
  (parent_ ? parent_->children_ : scene_->roots_).push_back(this);
  ++scene_->hierarchyChanges_;
  MarkWorldStale();

  if (worldPositionStays) {
    // Scales are the lengths of the matrix columns: a world scale of 6 under a parent of scale 2
    // becomes a local 3. The 1e-6 floor below avoids dividing by a zero parent scale.
    const Vec3 worldScale(glm::length(Vec3(worldMatrix[0])), glm::length(Vec3(worldMatrix[1])),
                          glm::length(Vec3(worldMatrix[2])));
    Vec3 parentScale(1);
    if (parent_) {
      const Mat4 pm = parent_->LocalToWorld();
      parentScale =
          Vec3(glm::length(Vec3(pm[0])), glm::length(Vec3(pm[1])), glm::length(Vec3(pm[2])));
    }
    localScale_ = worldScale / glm::max(parentScale, Vec3(1e-6f));
    SetPositionAndRotation(worldPos, worldRot);
  }
  // localScale_ was written without its setter, and without worldPositionStays no setter ran, so
  // the version is advanced here.
  MarkTransformChanged();
  PropagateActivity(parent_ ? parent_->activeInHierarchy_ : true);
}

// Empty and "." parts are skipped, so "A//B" finds what "A/B" does, and an empty path gives this
// object. The first child of a matching name is taken without backtracking: if it lacks the next
// part, a later namesake is not tried.
SceneObject* SceneObject::Find(std::string_view path) const {
  const SceneObject* current = this;
  while (!path.empty() && current) {
    const size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty() || part == ".")
      continue;
    const SceneObject* next = nullptr;
    for (const SceneObject* child : current->children_) {
      if (child->name == part) {
        next = child;
        break;
      }
    }
    current = next;
  }
  return const_cast<SceneObject*>(current);
}

std::string SceneObject::Path() const {
  return parent_ ? parent_->Path() + "/" + name : name;
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active)
    return;
  activeSelf_ = active;
  PropagateActivity(parent_ ? parent_->activeInHierarchy_ : true);
}

// An unchanged result ends the walk, since the descendants already follow this object's state;
// setting an object active under an inactive parent therefore runs no callbacks.
void SceneObject::PropagateActivity(bool parentActive) {
  const bool now = activeSelf_ && parentActive;
  if (now == activeInHierarchy_)
    return;
  activeInHierarchy_ = now;
  // Callbacks may add components or change the hierarchy: walk by index and re-check.
  for (size_t i = 0; i < components_.size(); ++i) {
    Component& c = *components_[i];
    if (c.destroyed_)
      continue;
    if (activeInHierarchy_ != now)
      return;  // a callback flipped us back; that call finished
    if (now) {
      if (!c.awoken_)
        c.RunAwake();
      if (c.enabled_ && !c.enabledCalled_ && activeInHierarchy_)
        c.RunEnable();
    } else if (c.enabledCalled_) {
      c.RunDisable();
    }
  }
  if (!now)
    scene_->routines_.StopOwnedBy(*this);
  // Callbacks may change the children: walk a copy, kept on the stack for the usual few so that
  // showing and hiding objects allocates nothing.
  constexpr size_t kInlineChildren = 16;
  std::array<SceneObject*, kInlineChildren> inlineKids;
  std::vector<SceneObject*> manyKids;
  std::span<SceneObject* const> kids;
  if (children_.size() <= kInlineChildren) {
    std::copy(children_.begin(), children_.end(), inlineKids.begin());
    kids = std::span<SceneObject* const>(inlineKids.data(), children_.size());
  } else {
    manyKids = children_;
    kids = manyKids;
  }
  for (SceneObject* child : kids) {
    // A child that a callback moved away got its state from SetParent; the rest receive the
    // current state, which a callback may have changed.
    if (child->parent_ == this)
      child->PropagateActivity(activeInHierarchy_);
  }
}

void SceneObject::SetLayer(int layer) {
  if (layer == layer_)
    return;
  layer_ = layer;
  if (moveWatch_ != kNotWatched)
    ++scene_->layerChanges_;
}

void SceneObject::MarkTransformChanged() {
  ++transformVersion_;
  MarkWorldStale();
}

// The walk relies on a stale object having only stale descendants, so it stops at one already
// stale: ten writes between two reads visit the subtree once. UpdateWorld keeps to this by
// refreshing ancestors first.
void SceneObject::MarkWorldStale() {
  if (worldStale_)
    return;
  worldStale_ = true;
  if (moveWatch_ != kNotWatched && movedSlot_ < 0)
    scene_->ListMoved(*this);
  for (SceneObject* child : children_)
    child->MarkWorldStale();
}

void SceneObject::UpdateWorld() const {
  if (!worldStale_)
    return;
  // Builds translation * rotation * scale: scaling the rotation's columns makes the scale apply
  // first, and the fourth column holds the position.
  Mat4 local = glm::mat4_cast(localRotation_);
  local[0] *= localScale_.x;
  local[1] *= localScale_.y;
  local[2] *= localScale_.z;
  local[3] = Vec4(localPosition_, 1);
  if (parent_) {
    parent_->UpdateWorld();
    worldMatrix_ = parent_->worldMatrix_ * local;
    worldPosition_ = Vec3(parent_->worldMatrix_ * Vec4(localPosition_, 1));
    worldRotation_ = parent_->worldRotation_ * localRotation_;
  } else {
    worldMatrix_ = local;
    worldPosition_ = localPosition_;
    worldRotation_ = localRotation_;
  }
  worldStale_ = false;
  ++worldVersion_;
}

// Writing the value a transform already has changes nothing, so it invalidates nothing either:
// animation rewrites every joint every frame, and many hold still.
void SceneObject::SetLocalPosition(Vec3 p) {
  if (p == localPosition_)
    return;
  localPosition_ = p;
  MarkTransformChanged();
}

void SceneObject::SetLocalRotation(Quat q) {
  // Rotations made by the engine are unit already (to rounding); only others are normalised.
  const float length2 = glm::dot(q, q);
  const Quat unit = std::abs(length2 - 1) <= 1e-6f ? q : glm::normalize(q);
  if (unit == localRotation_)
    return;
  localRotation_ = unit;
  MarkTransformChanged();
}

void SceneObject::SetLocalScale(Vec3 s) {
  if (s == localScale_)
    return;
  localScale_ = s;
  MarkTransformChanged();
}

Mat4 SceneObject::LocalToWorld() const {
  UpdateWorld();
  return worldMatrix_;
}

Vec3 SceneObject::Position() const {
  UpdateWorld();
  return worldPosition_;
}

Quat SceneObject::Rotation() const {
  UpdateWorld();
  return worldRotation_;
}

void SceneObject::SetPosition(Vec3 world) {
  if (!parent_) {
    SetLocalPosition(world);
    return;
  }
  // With an unrotated parent at x = 10 of scale 2, world x = 14 becomes local (14 - 10) / 2 = 2.
  SetLocalPosition(Vec3(glm::inverse(parent_->LocalToWorld()) * Vec4(world, 1)));
}

void SceneObject::SetRotation(Quat world) {
  SetLocalRotation(parent_ ? glm::inverse(parent_->Rotation()) * world : world);
}

void SceneObject::SetPositionAndRotation(Vec3 world, Quat rotation) {
  SetPosition(world);
  SetRotation(rotation);
}

// Owner, number and list place are set before the callbacks run. Without runAwake, or on an
// inactive object, the component stays unawoken until RunPendingAwake or PropagateActivity reaches
// it on an active object.
Component* SceneObject::Attach(std::unique_ptr<Component> component, bool runAwake) {
  Component* c = component.get();
  c->owner_ = this;
  c->SetInstanceId(scene_->NextInstanceId());
  components_.push_back(std::move(component));
  if (runAwake && activeInHierarchy_) {
    c->RunAwake();
    if (c->enabled_ && !c->enabledCalled_ && activeInHierarchy_)
      c->RunEnable();
  }
  return c;
}

// Catches up components attached without runAwake, an object's own before its children's; those
// already awoken and enabled are passed over.
void SceneObject::RunPendingAwake() {
  if (!activeInHierarchy_)
    return;
  for (size_t i = 0; i < components_.size(); ++i) {
    Component& c = *components_[i];
    if (c.destroyed_ || !activeInHierarchy_)
      continue;
    if (!c.awoken_)
      c.RunAwake();
    if (c.enabled_ && !c.enabledCalled_ && activeInHierarchy_)
      c.RunEnable();
  }
  const std::vector<SceneObject*> kids = children_;
  for (SceneObject* child : kids) {
    if (child->parent_ == this)
      child->RunPendingAwake();
  }
}

}  // namespace engine
