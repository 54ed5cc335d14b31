#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/core/Assert.h"
#include "engine/core/Object.h"

namespace engine {

/// A generation-checked handle to an Object (a scene object, a component, or a component
/// seen through one of its interfaces). It is present while set and its target not yet
/// deleted; `if (ref)` is that test. Holding a Ref never keeps its target alive.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { Reset(target); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other)
      : index_(other.index_), generation_(other.generation_), ptr_(other.ptr_) {}

  /// The target, or nullptr when missing.
  T* Get() const { return ptr_ && Object::IsAlive(index_, generation_) ? ptr_ : nullptr; }
  T* operator->() const {
    ENGINE_ASSERT(Get(), "a missing Ref is dereferenced");
    return ptr_;
  }
  T& operator*() const {
    ENGINE_ASSERT(Get(), "a missing Ref is dereferenced");
    return *ptr_;
  }
  explicit operator bool() const { return Get() != nullptr; }

  void Reset(T* target = nullptr) {
    ptr_ = target;
    if (target) {
      const Object* o = AsObject(target);
      index_ = o->HandleIndex();
      generation_ = o->HandleGeneration();
    } else {
      index_ = 0;
      generation_ = 0;
    }
  }

  /// Two Refs are equal when they name the same target (or are both unset); a missing target
  /// still compares by identity.
  template <class U>
  bool operator==(const Ref<U>& o) const {
    return index_ == o.index_ && generation_ == o.generation_ &&
           (ptr_ == nullptr) == (o.ptr_ == nullptr);
  }
  bool operator==(const T* p) const { return Get() == p; }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }

  /// Whether the Ref was ever set (regardless of whether the target still lives).
  bool IsSet() const { return ptr_ != nullptr; }

 private:
  template <class U>
  friend class Ref;

  static const Object* AsObject(T* target) {
    if constexpr (std::is_base_of_v<Object, T>) {
      return target;
    } else {
      // Interfaces are implemented by components; the cross-cast finds the Object base.
      return dynamic_cast<const Object*>(target);
    }
  }

  uint32_t index_ = 0;
  uint32_t generation_ = 0;
  T* ptr_ = nullptr;
};

}  // namespace engine
