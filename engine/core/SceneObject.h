#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ComponentCast.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {

class Scene;

/// Layers of scene objects (bit indices for physics and ray masks).
namespace Layers {
inline constexpr int kDefault = 0;
inline constexpr int kIgnoreRaycast = 2;
inline constexpr int kUI = 5;
}  // namespace Layers

/// An object of the scene: name, tag, layer, active flag, transform and an ordered list of
/// components, with ordered children. The Scene owns every object; an object owns its
/// components.
class SceneObject final : public Object {
 public:
  ~SceneObject() override;

  std::string name;
  std::string tag = "Untagged";

  Scene& GetScene() const { return *scene_; }

  /// The object's layer (see Scene::layers).
  int Layer() const { return layer_; }
  /// Moves the object to another layer; a watched object's change is counted by the scene
  /// (Scene::LayerChanges), so the physics world sees it at its next step.
  void SetLayer(int layer);

  // Hierarchy --------------------------------------------------------------------------------
  SceneObject* Parent() const { return parent_; }
  const std::vector<SceneObject*>& Children() const { return children_; }
  /// The topmost ancestor (this object when it has no parent).
  SceneObject& Root();
  /// Moves the object under `parent` (nullptr: to the top of the scene), last among its
  /// siblings. With `worldPositionStays` the world pose is kept, otherwise the local one.
  void SetParent(SceneObject* parent, bool worldPositionStays = true);
  /// Moves the object after all its siblings, keeping its parent (UI draws later siblings on
  /// top of earlier ones).
  void SetAsLastSibling();
  /// Whether `other` is this object or one of its ancestors.
  bool IsChildOf(const SceneObject& other) const;
  /// The descendant reached by a path of child names separated by '/' ("." is this object).
  SceneObject* Find(std::string_view path) const;
  /// Names from the top of the scene down to this object, joined by '/'.
  std::string Path() const;

  // Activity ---------------------------------------------------------------------------------
  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  /// Sets the object's own active flag; components below run OnEnable / OnDisable (and Awake
  /// at a first activation) as the change reaches them, in hierarchy order.
  void SetActive(bool active);
  /// Marked for destruction (the object still exists until the end of the frame).
  bool IsDestroying() const { return destroying_; }

  // Transform --------------------------------------------------------------------------------
  Vec3 LocalPosition() const { return localPosition_; }
  Quat LocalRotation() const { return localRotation_; }
  Vec3 LocalScale() const { return localScale_; }
  void SetLocalPosition(Vec3 p);
  void SetLocalRotation(Quat q);
  void SetLocalScale(Vec3 s);
  /// World position, rotation and the local-to-world matrix through the parent chain. They are
  /// kept from the last time they were needed until a transform on the chain changes.
  Vec3 Position() const;
  Quat Rotation() const;
  Mat4 LocalToWorld() const;
  void SetPosition(Vec3 world);
  void SetRotation(Quat world);
  void SetPositionAndRotation(Vec3 world, Quat rotation);
  Vec3 Forward() const { return Rotation() * kForward; }
  Vec3 Up() const { return Rotation() * kUp; }
  Vec3 Right() const { return Rotation() * kRight; }
  /// The key under which the scene's move watcher watches this object (Scene::WatchMoves), or
  /// kNotWatched.
  uint32_t MoveWatchKey() const { return moveWatch_; }
  static constexpr uint32_t kNotWatched = ~uint32_t{0};
  /// Counts every change of this object's local transform (physics uses it to spot moves).
  uint64_t TransformVersion() const { return transformVersion_; }
  /// Counts the recomputations of the world pose, each following a change of this object's
  /// transform, an ancestor's or the parent: while it stays, the world pose is the same.
  uint64_t WorldVersion() const {
    UpdateWorld();
    return worldVersion_;
  }

  // Components -------------------------------------------------------------------------------
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  /// Adds a component; Awake and OnEnable run at once when the object is active.
  template <class T>
  T* AddComponent() {
    auto owned = std::make_unique<T>();
    T* raw = owned.get();
    Attach(std::move(owned));
    return raw;
  }
  /// Adds a component built elsewhere (the type registry's factory); `runAwake` false defers
  /// Awake and OnEnable to the caller (Instantiate runs them after every field is set).
  Component* Attach(std::unique_ptr<Component> component, bool runAwake = true);
  /// Makes room for `components` components and `children` children, for a builder that knows
  /// how many it is about to add.
  void Reserve(size_t components, size_t children) {
    components_.reserve(components);
    children_.reserve(children);
  }
  /// Runs the deferred Awake and OnEnable of this active subtree, in hierarchy order.
  void RunPendingAwake();

  /// The first component of type T on this object (interfaces included), or nullptr.
  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_) {
      if (c->destroyed_)
        continue;
      if (auto* t = ComponentCast<T>(c.get()))
        return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
      if (c->destroyed_)
        continue;
      if (auto* t = ComponentCast<T>(c.get()))
        out.push_back(t);
    }
    return out;
  }
  /// The first T on this object or its nearest ancestor that has one.
  template <class T>
  T* GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_) {
      if (T* t = o->GetComponent<T>())
        return t;
    }
    return nullptr;
  }
  /// The first T in hierarchy order (this object first, then children depth-first). Inactive
  /// objects are skipped, with their subtrees, unless `includeInactive`.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_)
      return nullptr;
    if (T* t = GetComponent<T>())
      return t;
    for (const SceneObject* child : children_) {
      if (T* t = child->GetComponentInChildren<T>(includeInactive))
        return t;
    }
    return nullptr;
  }
  /// The first T in hierarchy order, as GetComponentInChildren, for which `test(T&)` holds.
  template <class T, class Test>
  T* FindInChildren(const Test& test, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_)
      return nullptr;
    for (const auto& c : components_) {
      if (c->destroyed_)
        continue;
      if (auto* t = ComponentCast<T>(c.get()); t && test(*t))
        return t;
    }
    for (const SceneObject* child : children_) {
      if (T* t = child->FindInChildren<T>(test, includeInactive))
        return t;
    }
    return nullptr;
  }
  /// Every T in hierarchy order, as GetComponentInChildren.
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive);
    return out;
  }
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_)
      return;
    for (const auto& c : components_) {
      if (c->destroyed_)
        continue;
      if (auto* t = ComponentCast<T>(c.get()))
        out.push_back(t);
    }
    for (const SceneObject* child : children_)
      child->CollectInChildren(out, includeInactive);
  }

 private:
  friend class Scene;
  friend class Component;
  explicit SceneObject(Scene& scene, std::string objectName);

  void PropagateActivity(bool parentActive);
  void MarkTransformChanged();
  /// Marks the kept world pose of this subtree as stale. A stale object's descendants are all
  /// stale, so the walk stops at the first one already marked. A watched object is listed as
  /// moved when it turns stale: while it stays stale it stays listed.
  void MarkWorldStale();
  /// Recomputes the kept world pose when it is stale (the parent's first).
  void UpdateWorld() const;

  // Laid out so that a transform write (animation writes many each frame) touches as few cache
  // lines as it can: the children it marks, the local transform, its version and the stale and
  // move-watch marks sit together.
  Scene* scene_;
  SceneObject* parent_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<SceneObject*> children_;
  Vec3 localPosition_{0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1};
  uint64_t transformVersion_ = 0;
  int64_t movedSlot_ = -1;  // its place in the scene's list of moved objects
  uint32_t moveWatch_ = kNotWatched;
  mutable bool worldStale_ = true;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroying_ = false;
  mutable Mat4 worldMatrix_{1};
  mutable Quat worldRotation_{1, 0, 0, 0};
  mutable Vec3 worldPosition_{0};
  mutable uint64_t worldVersion_ = 0;
  int layer_ = Layers::kDefault;
};

}  // namespace engine
