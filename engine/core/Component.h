#pragma once

#include <string>
#include <string_view>
#include <typeindex>

#include "engine/core/Assert.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {

class Scene;
class SceneObject;
struct Collision;
class Collider;

/// A piece of behaviour or data on a scene object; the object owns it.
///
/// Lifecycle, per component, in this order:
///   Awake      once, when created on an object that is active in the hierarchy (otherwise at
///              the object's first activation). Inside Instantiate every field is set first,
///              then Awake and OnEnable run object by object in hierarchy order.
///   OnEnable   each time the component becomes enabled while its object is active in the
///              hierarchy (right after Awake when it starts so).
///   Start      once, in the start step of the first frame that begins while it is enabled and
///              active; components created during a frame start in the next one.
///   Update     every frame after it started, while enabled and active, in creation order.
///   OnDisable  each time it stops being enabled-and-active: disabled, deactivated, destroyed.
///   OnDestroy  once, when its object (or the component itself) is destroyed, if it had awoken.
/// Physics messages (OnCollisionEnter, OnTriggerEnter) reach enabled components on active
/// objects after each physics step.
class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  SceneObject& Owner() const {
    ENGINE_ASSERT(owner_, "a component is used before it is attached to an object");
    return *owner_;
  }
  Scene& GetScene() const;

  bool Enabled() const { return enabled_; }
  /// Enables or disables the component, running OnEnable / OnDisable as they apply.
  void SetEnabled(bool enabled);
  /// Enabled, and its object active in the hierarchy.
  bool IsActiveAndEnabled() const;
  /// Whether Start has run.
  bool HasStarted() const { return started_; }
  bool HasAwoken() const { return awoken_; }

  /// The name content knows this component's type by, or the C++ name for types never named.
  std::string TypeName() const;
  /// Names a component type for TypeName (the type registry names every type it registers).
  static void NameType(std::type_index type, std::string_view name);

  /// Starts a timed routine owned by this component's scene object.
  void StartRoutine(Routine routine);

  /// Physics: a collision of this component's body (or collider) began.
  virtual void OnCollisionEnter(const Collision&) {}
  /// Physics: another collider entered a trigger of this component's object.
  virtual void OnTriggerEnter(Collider&) {}
  /// The inspector changed a field of this component.
  virtual void OnValidate() {}

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  /// The base version marks the component as one without a frame tick, so the frame function
  /// stops calling it.
  virtual void Update() { updates_ = false; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 private:
  friend class SceneObject;
  friend class Scene;

  void RunAwake();
  void RunEnable();
  void RunDisable();

  SceneObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool enabledCalled_ = false;  // OnEnable ran without a matching OnDisable yet
  bool started_ = false;
  bool startQueued_ = false;
  bool updates_ = true;  // cleared when the base Update runs
  bool destroyed_ = false;
};

}  // namespace engine
