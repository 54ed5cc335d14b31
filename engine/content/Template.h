#pragma once

#include <memory>
#include <string>

#include "engine/core/SceneObject.h"

namespace engine {

class Scene;

/// A loaded object template: a prototype tree that is never awake and never simulated.
/// Instantiating copies it into a scene. Templates belong to the AssetDatabase that loaded
/// them, which must outlive every scene built from it.
class Template {
 public:
  Template(std::string path, SceneObject* root);
  ~Template();
  const std::string& Path() const { return path_; }
  /// The prototype's root object (read it, never change it: its objects and components are
  /// listed once, at the first copy, and every later copy follows that list).
  SceneObject& Root() const { return *root_; }
  void SetRoot(SceneObject* root);
  bool IsBuilt() const { return root_ != nullptr; }

  /// The steps of a copy, in the order it makes them (defined with CopyTemplate).
  struct CopyPlan;
  /// The steps of a copy, listed on first use.
  const CopyPlan& Plan() const;

 private:
  std::string path_;
  SceneObject* root_;
  mutable std::unique_ptr<const CopyPlan> plan_;
};

/// Builds a copy of `source` under `parent` (or at the top of the scene): objects, components
/// and every described field, references into the template following the copy. Awake and
/// OnEnable then run in hierarchy order, inside this call. The copy keeps the template root's
/// local pose.
SceneObject& Instantiate(Scene& scene, const Template& source, SceneObject* parent = nullptr);
/// Builds the same copy but leaves Awake and OnEnable to the caller: the loader copies a
/// template into the file it is building and wakes the whole file at once.
SceneObject& CopyTemplate(Scene& scene, const Template& source, SceneObject* parent);

/// A reference to a template whose root carries a T (SceneObject: any template).
template <class T>
class TemplateRef {
 public:
  TemplateRef() = default;
  explicit TemplateRef(std::shared_ptr<const Template> t) : template_(std::move(t)) {}

  explicit operator bool() const { return template_ != nullptr; }
  const Template* Get() const { return template_.get(); }
  const std::shared_ptr<const Template>& Shared() const { return template_; }

  /// The root's T on the prototype, for reading template data (ids, tags, offsets).
  T* Prototype() const {
    if (!template_ || !template_->IsBuilt())
      return nullptr;
    if constexpr (std::is_same_v<T, SceneObject>) {
      return &template_->Root();
    } else {
      return template_->Root().template GetComponent<T>();
    }
  }
  SceneObject* PrototypeRoot() const {
    return template_ && template_->IsBuilt() ? &template_->Root() : nullptr;
  }

  /// Instantiates the template; returns the new root's T.
  T* Instantiate(Scene& scene, SceneObject* parent = nullptr) const {
    if (!template_)
      return nullptr;
    SceneObject& root = engine::Instantiate(scene, *template_, parent);
    if constexpr (std::is_same_v<T, SceneObject>) {
      return &root;
    } else {
      return root.GetComponent<T>();
    }
  }

  template <class U>
  bool operator==(const TemplateRef<U>& o) const {
    return template_ == o.Shared();
  }
  /// Untyped view of the same template.
  TemplateRef<SceneObject> AsObject() const { return TemplateRef<SceneObject>(template_); }

 private:
  std::shared_ptr<const Template> template_;
};

}  // namespace engine
