#pragma once

#include <algorithm>
#include <compare>
#include <cstdint>
#include <map>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/content/Record.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/Component.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"

/// Generic helpers on lists and dictionaries, and property discovery through the type registry.
/// Lists are std::vector; an argument that may be absent is a pointer that may be null.
class SystemExt {
 public:
  /// The generator of Shuffle and RandomValues, seeded from the local time at start-up.
  static engine::RandomGenerator rng;

  /// Reseeds `rng`, so a run with a given seed repeats its picks.
  static void Seed(uint32_t seed) { rng.Seed(seed); }
  /// The low 16 bits of the local time counted in 100-nanosecond ticks: the seed `rng` starts
  /// from, different at every launch.
  static uint32_t LocalTimeSeed();

  /// Shuffles `list` in place (Fisher-Yates from the back, drawing from `rng`).
  template <class T>
  static void Shuffle(std::vector<T>& list) {
    for (int n = static_cast<int>(list.size()); n > 1; --n) {
      const int k = rng.Range(0, n);
      std::swap(list[k], list[n - 1]);
    }
  }

  /// Up to `count` elements of `list` at distinct positions, in the order picked. Without
  /// `cloneList` the picked elements are removed from `list`.
  template <class T>
  static std::vector<T> RandomValues(std::vector<T>& list, int count, bool cloneList) {
    std::vector<T> copy;
    if (cloneList)
      copy = list;
    std::vector<T>& work = cloneList ? copy : list;
    const int picks = Clamp(count, 0, static_cast<int>(work.size()));
    std::vector<T> result;
    result.reserve(picks);
    for (int p = 0; p < picks; ++p) {
      const int i = rng.Range(0, static_cast<int>(work.size()));
      result.push_back(std::move(work[i]));
      work.erase(work.begin() + i);
    }
    return result;
  }

  /// An element of `list` drawn from the engine's random source; the default value when the
  /// list is empty (callers should not pass one).
  template <class T>
  static T RandomValue(const std::vector<T>& list) {
    if (list.empty())
      return T{};
    return list[engine::Random::Range(0, static_cast<int>(list.size()))];
  }

  /// A value of `dictionary` drawn as RandomValue of its values in key order (std::map keeps
  /// that order the same on every platform, so seeded runs repeat); the default value when the
  /// dictionary is absent or empty.
  template <class K, class V>
  static V RandomValue(const std::map<K, V>* dictionary) {
    if (!dictionary || dictionary->empty())
      return V{};
    std::vector<V> values;
    values.reserve(dictionary->size());
    for (const auto& entry : *dictionary)
      values.push_back(entry.second);
    return RandomValue(values);
  }

  /// `min` when `val` compares below it, else `max` when `val` compares above that, else
  /// `val` itself.
  template <class T>
  requires requires(const T& a, const T& b) { a <=> b; }
  static T Clamp(const T& val, const T& min, const T& max) {
    if ((val <=> min) < 0)
      return min;
    if ((val <=> max) > 0)
      return max;
    return val;
  }

  /// The element after the first `current` in `list`, wrapping to the first; the first when
  /// `current` is not there; `current` when the list is absent or empty.
  template <class T>
  static T GetNextOrDefault(const std::vector<T>* list, const T& current) {
    if (!list || list->empty())
      return current;
    const auto it = std::find(list->begin(), list->end(), current);
    if (it == list->end() || it + 1 == list->end())
      return list->front();
    return *(it + 1);
  }

  /// The element before the first `current` in `list`, wrapping to the last; the last when
  /// `current` is not there; `current` when the list is absent or empty.
  template <class T>
  static T GetPrevOrDefault(const std::vector<T>* list, const T& current) {
    if (!list || list->empty())
      return current;
    const auto it = std::find(list->begin(), list->end(), current);
    if (it == list->end() || it == list->begin())
      return list->back();
    return *(it - 1);
  }

  /// Removes from `list` the first occurrence of each element of `removeList`, in order (each
  /// occurrence in `removeList` removes at most one); null elements and an absent `removeList`
  /// remove nothing.
  template <class T>
  static void RemovePart(std::vector<T>& list, const std::vector<T>* removeList) {
    if (!removeList)
      return;
    // Removing a list from itself walks a copy, so the walk never follows the erasing.
    const std::vector<T> aliasCopy = removeList == &list ? list : std::vector<T>{};
    const std::vector<T>& remove = removeList == &list ? aliasCopy : *removeList;
    for (const T& element : remove) {
      if constexpr (requires { element == nullptr; }) {
        if (element == nullptr)
          continue;
      }
      const auto it = std::find(list.begin(), list.end(), element);
      if (it != list.end())
        list.erase(it);
    }
  }

  /// Whether `potentialDescendant` is `potentialBase` or derives from it through the bases the
  /// registry records (class inheritance only).
  static bool IsSameOrSubclass(const engine::TypeInfo& potentialDescendant,
                               const engine::TypeInfo& potentialBase) {
    return potentialDescendant.IsA(potentialBase);
  }

  /// Values of the described fields of `data` whose declared type is T, and the elements of
  /// those declared as std::vector<T>, in declaration order, leaving out obsolete fields.
  /// Components, records and assets are read as their run-time type, other types as their
  /// own registered type; nothing is found for an absent `data` or an unregistered type. A
  /// C++ field holds its value, so a field of a type derived from T is not taken (it would
  /// be sliced); the registry has no static fields.
  template <class T, class D>
  static std::vector<T> FindProperties(const D* data) {
    std::vector<T> result;
    if (!data)
      return result;
    const engine::TypeInfo* type = nullptr;
    const void* owner = nullptr;
    if constexpr (std::is_base_of_v<engine::Component, D>) {
      const auto* root = static_cast<const engine::Component*>(data);
      type = engine::TypeRegistry::Instance().TypeOf(*root);
      owner = root;
    } else if constexpr (std::is_base_of_v<engine::Record, D>) {
      const auto* root = static_cast<const engine::Record*>(data);
      type = engine::TypeRegistry::Instance().Find(typeid(*root));
      owner = root;
    } else if constexpr (std::is_base_of_v<engine::Asset, D>) {
      const auto* root = static_cast<const engine::Asset*>(data);
      type = engine::TypeRegistry::Instance().Find(typeid(*root));
      owner = root;
    } else {
      type = engine::TypeRegistry::Instance().Find(typeid(D));
      owner = data;
    }
    if (type)
      CollectFields(*type, owner, result);
    return result;
  }

  /// FindProperties over every described component on the object of `obj` and its active
  /// descendants (none when that object is inactive), in hierarchy order, the object first.
  template <class T>
  static std::vector<T> FindProperties(const engine::Component& obj) {
    return FindProperties<T>(obj.Owner());
  }

  /// FindProperties over every described component on `obj` and its active descendants (none
  /// when `obj` is inactive), enabled or not, in hierarchy order, `obj` first.
  template <class T>
  static std::vector<T> FindProperties(const engine::SceneObject& obj) {
    std::vector<T> result;
    for (const engine::Component* c : obj.GetComponentsInChildren<engine::Component>()) {
      std::vector<T> found = FindProperties<T>(c);
      result.insert(result.end(), found.begin(), found.end());
    }
    return result;
  }

  /// The value declared after `src` in its registered enumeration, wrapping to the first;
  /// `src` itself when the enumeration is not registered or does not name `src`.
  template <class T>
  requires std::is_enum_v<T>
  static T NextEnumValue(T src) {
    const engine::EnumInfo* info = engine::TypeRegistry::Instance().FindEnum(typeid(T));
    if (!info)
      return src;
    const auto& values = info->values;
    const auto it = std::find_if(values.begin(), values.end(), [src](const auto& v) {
      return v.second == static_cast<int>(src);
    });
    if (it == values.end())
      return src;
    return static_cast<T>(it + 1 == values.end() ? values.front().second : (it + 1)->second);
  }

 private:
  template <class T>
  static void CollectFields(const engine::TypeInfo& type, const void* owner,
                            std::vector<T>& result) {
    // Field accessors take the owner as writable; discovery only reads through them.
    void* mutableOwner = const_cast<void*>(owner);
    for (const engine::FieldInfo& f : type.Fields()) {
      if (f.obsolete || !f.address)
        continue;
      if (f.valueType == std::type_index(typeid(T))) {
        result.push_back(*static_cast<const T*>(f.address(mutableOwner)));
      } else if (f.valueType == std::type_index(typeid(std::vector<T>))) {
        const auto& list = *static_cast<const std::vector<T>*>(f.address(mutableOwner));
        result.insert(result.end(), list.begin(), list.end());
      }
    }
  }
};
