#pragma once

#include <algorithm>
#include <vector>

#include "engine/core/Scene.h"

namespace engine {

/// Whether a search of its scene finds `component` among the enabled ones on active objects (the
/// searches pass over subtrees marked for destruction from their top).
bool FoundEnabled(const Component& component);
/// Whether `a` comes before `b`, both of one scene, in hierarchy order: an object before its
/// children, siblings in order, components in the order added.
bool ComesBefore(const Component& a, const Component& b);

/// The components of type T whose OnEnable ran without a matching OnDisable yet, in every scene,
/// so that the first enabled one of a scene (the main camera, the sun) is had without a walk
/// over the scene every frame. T joins in its OnEnable and leaves in its OnDisable.
template <class T>
class EnabledSet {
 public:
  static void Join(T& member) { Members().push_back(&member); }
  static void Leave(T& member) {
    auto& members = Members();
    members.erase(std::remove(members.begin(), members.end(), &member), members.end());
  }
  /// The first, in hierarchy order, that a search of `scene` for an enabled T on an active
  /// object finds, or none.
  static T* First(const Scene& scene) {
    T* first = nullptr;
    for (T* member : Members()) {
      if (&member->GetScene() == &scene && FoundEnabled(*member) &&
          (!first || ComesBefore(*member, *first)))
        first = member;
    }
    return first;
  }

 private:
  static std::vector<T*>& Members() {
    // Never freed, so that a scene torn down at exit still finds it.
    static auto* members = new std::vector<T*>;
    return *members;
  }
};

}  // namespace engine
