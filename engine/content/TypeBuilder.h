/*
 * Turns a C++ type's static Describe into a run-time TypeInfo. Register creates the entry, picks
 * its kind and factory from T's base class, lists it by name and by type, then runs Describe with
 * a builder that writes into that entry. The builder wraps member and method pointers in
 * type-erased functions, so callers can read, copy and invoke through void* or Object& without
 * knowing T. Bases and enumerations are looked up while Describe runs, so they have to be
 * registered earlier.
 */
#pragma once

#include <type_traits>

#include "engine/content/FieldTraits.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/Component.h"

namespace engine {

/// Fills a TypeInfo from a type's static Describe: fields in declaration order, methods that
/// callback lists may bind, and the base whose fields come first.
template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  /// The root base owner pointers are converted through.
  using Root = std::conditional_t<
      std::is_base_of_v<Component, T>, Component,
      std::conditional_t<std::is_base_of_v<Record, T>, Record,
                         std::conditional_t<std::is_base_of_v<Asset, T>, Asset, T>>>;

  // A void* has to be cast back to the type it was made from, so the pointer becomes Root* first
  // and T* second. Casting straight to T* would give a wrong address wherever T's Root part does
  // not sit at its start.
  static T* Self(void* owner) { return static_cast<T*>(static_cast<Root*>(owner)); }
  static const T* Self(const void* owner) {
    return static_cast<const T*>(static_cast<const Root*>(owner));
  }

  /// Takes the fields and methods of the registered base B first.
  template <class B>
  void Base() {
    static_assert(std::is_base_of_v<B, T>);
    const TypeInfo* base = TypeRegistry::Instance().Find(typeid(B));
    if (!base)
      throw std::logic_error("base type registered after " + info_.Name());
    info_.base_ = base;
    // Copies go in at the front, so base fields precede T's own even when Describe calls Field
    // before Base.
    info_.fields_.insert(info_.fields_.begin(), base->Fields().begin(), base->Fields().end());
    info_.methods_.insert(info_.methods_.begin(), base->Methods().begin(), base->Methods().end());
  }

  /// Names the editor's asset-menu entry and default file name of a settings asset type.
  void AssetMenu(const char* entry, const char* defaultFileName) {
    info_.assetMenuEntry_ = entry;
    info_.defaultFileName_ = defaultFileName;
  }

  /// Describes a field; `member` may belong to a base class of T.
  template <class C, class V>
  FieldInfo& Field(const char* name, V C::*member) {
    static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>);
    using Traits = FieldTraits<V>;
    FieldInfo f;
    f.name = name;
    f.kind = Traits::kKind;
    f.valueType = std::type_index(typeid(V));
    // An enumeration not yet registered leaves enumInfo null. A pointer that is found stays valid
    // as more are added, because unordered_map does not move its elements.
    if constexpr (std::is_enum_v<V>)
      f.enumInfo = TypeRegistry::Instance().FindEnum(typeid(V));
    f.read = [member](void* owner, const Json& v, LoadContext& ctx) {
      Traits::Read(v, Self(owner)->*member, ctx);
    };
    f.copy = [member](const void* s, void* d, CloneContext& ctx) {
      Traits::Copy(Self(s)->*member, Self(d)->*member, ctx);
    };
    f.address = [member](void* owner) -> void* { return &(Self(owner)->*member); };
    f.isSet = [member](const void* owner) { return Traits::IsSet(Self(owner)->*member); };
    f.describe = [member](const void* owner) { return Traits::Describe(Self(owner)->*member); };
    info_.fields_.push_back(std::move(f));
    // The reference points into a growing vector, so chain calls such as Required() on it at once;
    // the next Field or Base call may move the elements.
    return info_.fields_.back();
  }

  /// Describes a method callback lists may bind (no argument, or one plain argument).
  template <class C, class R>
  MethodInfo& Method(const char* name, R (C::*fn)()) {
    MethodInfo m;
    m.name = name;
    m.arg = MethodArgKind::None;
    m.invoke = [fn](Object& target, const CallArg&) {
      if (T* self = dynamic_cast<T*>(&target))
        (self->*fn)();
    };
    return AddMethod(std::move(m));
  }
  template <class C, class R, class A>
  MethodInfo& Method(const char* name, R (C::*fn)(A)) {
    using Arg = std::decay_t<A>;
    MethodInfo m;
    m.name = name;
    m.arg = ArgKind<Arg>();
    m.invoke = [fn](Object& target, const CallArg& arg) {
      T* self = dynamic_cast<T*>(&target);
      if (!self)
        return;
      // The variant must hold exactly Arg, since get_if does not convert: an int sent to a method
      // taking float makes no call. An empty Arg has nothing to carry, so a fresh one is built.
      if constexpr (std::is_empty_v<Arg>) {
        (self->*fn)(Arg{});
      } else if (const Arg* value = std::get_if<Arg>(&arg)) {
        (self->*fn)(*value);
      }
    };
    return AddMethod(std::move(m));
  }

 private:
  template <class A>
  static constexpr MethodArgKind ArgKind() {
    if constexpr (std::is_same_v<A, bool>)
      return MethodArgKind::Bool;
    if constexpr (std::is_same_v<A, int>)
      return MethodArgKind::Int;
    if constexpr (std::is_same_v<A, float>)
      return MethodArgKind::Float;
    if constexpr (std::is_same_v<A, std::string>)
      return MethodArgKind::String;
    static_assert(std::is_empty_v<A> || std::is_same_v<A, bool> || std::is_same_v<A, int> ||
                      std::is_same_v<A, float> || std::is_same_v<A, std::string>,
                  "bindable methods take no argument or one plain value");
    return MethodArgKind::None;
  }
  MethodInfo& AddMethod(MethodInfo m) {
    info_.methods_.push_back(std::move(m));
    return info_.methods_.back();
  }

  TypeInfo& info_;
};

template <class T>
TypeInfo& TypeRegistry::Register(std::string name) {
  // The first registration wins: registering T as "A" and then as "B" returns the entry named "A",
  // and "B" is never listed.
  if (auto it = byId_.find(std::type_index(typeid(T))); it != byId_.end())
    return *it->second;
  TypeKind kind = TypeKind::ValueRecord;
  if constexpr (std::is_base_of_v<Component, T>) {
    kind = TypeKind::Component;
    Component::NameType(std::type_index(typeid(T)), name);
  } else if constexpr (std::is_base_of_v<Asset, T>) {
    kind = TypeKind::Asset;
  } else if constexpr (std::is_base_of_v<Record, T>) {
    kind = TypeKind::Record;
  }
  // Each TypeInfo has its own heap block, so the pointers in both maps and in base_ survive growth
  // of types_.
  auto info = std::make_unique<TypeInfo>(name, std::type_index(typeid(T)), kind);
  TypeInfo& ref = *info;
  if constexpr (!std::is_abstract_v<T>) {
    if constexpr (std::is_base_of_v<Component, T>) {
      ref.createComponent_ = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    } else if constexpr (std::is_base_of_v<Asset, T>) {
      ref.createShared_ = [] {
        // Converting to Asset before void makes the stored address the one that TypeBuilder's Self
        // casts back from.
        return std::static_pointer_cast<void>(std::shared_ptr<Asset>(std::make_shared<T>()));
      };
    } else if constexpr (std::is_base_of_v<Record, T>) {
      ref.createShared_ = [] {
        return std::static_pointer_cast<void>(std::shared_ptr<Record>(std::make_shared<T>()));
      };
    }
  }
  types_.push_back(std::move(info));
  byName_[name] = &ref;
  byId_[std::type_index(typeid(T))] = &ref;
  // T is already listed here, so a lookup of T inside its own Describe finds the entry, still
  // partly filled.
  TypeBuilder<T> builder(ref);
  T::Describe(builder);
  return ref;
}

}  // namespace engine
