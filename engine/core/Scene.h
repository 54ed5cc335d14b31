#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/LayerTable.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace engine {

class Audio;
class PrefsStore;

/// A subsystem the frame function drives in its physics step (the physics world).
class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  /// Advances the system by one frame of `dt` seconds.
  virtual void Step(float dt) = 0;
};

/// Owns every scene object and runs frames. One frame of duration dt, in this order:
///   1. input for the frame (set by the runner before Step);
///   2. Start for components that have not started, then the work the runner hands Step (its
///      script's match commands, which so meet a started scene, as the frame's input does);
///   3. Update of every started, enabled component on an active object, in creation order;
///   4. scene systems (physics: fixed steps, contacts and triggers);
///   5. timed routines that are due, in the order they were started;
///   6. due delayed destructions are marked, then every marked object is disabled and
///      destroyed (its subtree with it).
class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Time time;
  Input input;
  /// Layer names and which layers collide (the content's, once a scene is loaded).
  LayerTable layers;
  /// The persistent store the game saves progress in (set by the runner or the test).
  PrefsStore* prefs = nullptr;
  /// Whether a debug view of the scene is open (the window's inspector); debug readouts show
  /// themselves while it is.
  bool debugView = false;
  /// The game's sound, which components raise cues through (set by the runner or the test;
  /// none: silence).
  Audio* audio = nullptr;

  /// A new active object with no components, at the top of the scene or under `parent`.
  SceneObject& CreateObject(std::string name, SceneObject* parent = nullptr);
  /// Marks `object` and its subtree for destruction at the end of this frame, or schedules
  /// the mark `delay` seconds of game time from now.
  void Destroy(SceneObject& object, float delay = 0);
  /// Marks one component for removal at the end of this frame.
  void Destroy(Component& component);

  /// Runs one frame of `dt` seconds; `afterStarts`, when given, runs right after the starts.
  void Step(float dt, const std::function<void()>& afterStarts = {});

  const std::vector<SceneObject*>& Roots() const { return roots_; }
  /// The object reached by a path of names from the top of the scene ("Root/Child").
  SceneObject* Find(std::string_view path) const;
  /// The first T in hierarchy order over the top-level objects.
  template <class T>
  T* FindFirst(bool includeInactive = false) const {
    for (SceneObject* root : roots_) {
      if (root->destroying_)
        continue;
      if (T* t = root->GetComponentInChildren<T>(includeInactive))
        return t;
    }
    return nullptr;
  }
  /// The first T in hierarchy order over the top-level objects for which `test(T&)` holds.
  template <class T, class Test>
  T* FindFirstWhere(const Test& test, bool includeInactive = false) const {
    for (SceneObject* root : roots_) {
      if (root->destroying_)
        continue;
      if (T* t = root->FindInChildren<T>(test, includeInactive))
        return t;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindAll(bool includeInactive = false) const {
    std::vector<T*> out;
    FindAll(out, includeInactive);
    return out;
  }
  /// FindAll into `out`, emptied first; its storage is reused.
  template <class T>
  void FindAll(std::vector<T*>& out, bool includeInactive = false) const {
    out.clear();
    for (SceneObject* root : roots_) {
      if (!root->destroying_)
        root->CollectInChildren(out, includeInactive);
    }
  }
  /// Number of live objects (marked ones included until they are destroyed).
  size_t ObjectCount() const { return objectCount_; }
  /// The instance number given last, to objects and components alike: it moves on with every
  /// creation, so while it stays nothing was created.
  int LastInstanceId() const { return lastInstanceId_; }
  /// Counts every change of an object's parent in this scene.
  uint64_t HierarchyChanges() const { return hierarchyChanges_; }
  /// Counts the layer changes of watched objects (see WatchMoves): the only ones a scene system
  /// has built anything from.
  uint64_t LayerChanges() const { return layerChanges_; }

  /// Move watching, for the one system that keeps copies of world poses (the physics world). A
  /// watched object is listed, under the key its watcher gave it, whenever its world pose may
  /// have changed (its own transform, an ancestor's or its parent), once until the list is
  /// taken. Watching starts with the object listed.
  void WatchMoves(SceneObject& object, uint32_t key);
  /// Ends the watch of `object` and takes it off the list.
  void UnwatchMoves(SceneObject& object);
  /// Hands over the keys of the objects listed since the last call, in no set order, into
  /// `keys` (emptied first), and brings their world poses up to date, so that their next move
  /// lists them again.
  void TakeMoves(std::vector<uint32_t>& keys);

  RoutineScheduler& Routines() { return routines_; }

  /// The scene system of type T, created on first use.
  template <class T>
  T& GetSystem() {
    for (auto& s : systems_) {
      if (s.type == std::type_index(typeid(T)))
        return static_cast<T&>(*s.system);
    }
    auto owned = std::make_unique<T>(*this);
    T& ref = *owned;
    systems_.push_back({std::type_index(typeid(T)), std::move(owned)});
    return ref;
  }
  template <class T>
  T* FindSystem() const {
    for (auto& s : systems_) {
      if (s.type == std::type_index(typeid(T)))
        return static_cast<T*>(s.system.get());
    }
    return nullptr;
  }

 private:
  friend class SceneObject;
  friend class Component;

  struct SystemSlot {
    std::type_index type;
    std::unique_ptr<SceneSystem> system;
  };
  struct DelayedDestroy {
    Ref<SceneObject> object;
    double dueTime;
  };
  struct UpdateSlot {
    int order;             // the component's instance number: creation order
    Component* component;  // nullptr once taken off
  };

  void ListMoved(SceneObject& object);
  void UnlistMoved(SceneObject& object);
  void RunStarts();
  void RunUpdates();
  void FlushDestroyed();
  void DestroyNow(SceneObject& object);
  void QueueStart(Component& c);
  /// Puts a started component whose OnEnable ran on the update list, in its creation place.
  void ListUpdate(Component& c);
  /// Takes a component off the update list (its slot empties; the list closes up after a pass).
  void UnlistUpdate(Component& c);
  /// The update list's slot of the component with instance number `order`, if it has one.
  UpdateSlot* UpdateSlotOf(int order);
  int NextInstanceId() { return ++lastInstanceId_; }

  std::vector<SceneObject*> roots_;
  // Exactly the components that are started, enabled and active and have a frame tick, in
  // creation order, so the update pass touches nothing else.
  std::vector<UpdateSlot> updates_;
  size_t updateCursor_ = 0;  // the slot the update pass is at
  bool updating_ = false;
  bool updateSlotsEmptied_ = false;
  std::vector<Component*> startQueue_;
  std::vector<Component*> spareStartQueue_;  // the queue's other buffer, see RunStarts
  std::vector<Ref<SceneObject>> pendingDestroy_;
  std::vector<Component*> pendingComponentDestroy_;
  std::vector<DelayedDestroy> delayedDestroy_;
  std::vector<SystemSlot> systems_;
  std::vector<SceneObject*> moved_;  // watched objects that may have moved, see WatchMoves
  size_t watchedObjects_ = 0;
  RoutineScheduler routines_{*this};
  size_t objectCount_ = 0;
  uint64_t hierarchyChanges_ = 0;
  uint64_t layerChanges_ = 0;
  int lastInstanceId_ = 0;
  bool tearingDown_ = false;
};

}  // namespace engine
