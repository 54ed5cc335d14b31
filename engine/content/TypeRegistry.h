#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Callbacks.h"

namespace engine {

class Component;
class Object;
class LoadContext;
class CloneContext;
template <class T>
class TypeBuilder;

/// What a registered type is: a component, a shared record, a settings asset, or a record held
/// by value inside its owner.
enum class TypeKind { Component, Record, Asset, ValueRecord };

/// How a field is shown and edited by the inspector.
enum class FieldKind {
  Bool,
  Int,
  Float,
  String,
  Vec2,
  Vec3,
  Color,
  Rotation,
  Enum,
  ObjectRef,
  ComponentRef,
  Template,
  Asset,
  Record,
  ValueRecord,
  List,
  Callbacks,
  Other
};

/// Names of the values of a registered enumeration.
struct EnumInfo {
  std::string name;
  std::vector<std::pair<std::string, int>> values;
  std::optional<int> ValueOf(std::string_view valueName) const;
  std::string NameOf(int value) const;
};

/// What a number field measures, where the content limits hold it (ContentLimits.h).
enum class FieldMeasure { Plain, Count, Seconds };

/// One described field. Owner pointers are the type's root base (Component*, Record*, Asset*)
/// converted to void*, or the record itself for value records.
struct FieldInfo {
  std::string name;
  FieldKind kind = FieldKind::Other;
  bool required = false;
  /// Marked obsolete: property discovery leaves it out.
  bool obsolete = false;
  FieldMeasure measure = FieldMeasure::Plain;
  /// The field's declared C++ type.
  std::type_index valueType = typeid(void);
  const EnumInfo* enumInfo = nullptr;
  std::function<void(void* owner, const nlohmann::json& value, LoadContext& ctx)> read;
  std::function<void(const void* source, void* target, CloneContext& ctx)> copy;
  /// Address of the value inside the owner (the inspector edits plain kinds through it).
  std::function<void*(void* owner)> address;
  /// Whether a reference-like field names something (required fields must).
  std::function<bool(const void* owner)> isSet;
  /// A short text of the value for the inspector.
  std::function<std::string(const void* owner)> describe;

  FieldInfo& Required() {
    required = true;
    return *this;
  }
  /// Marks the field obsolete.
  FieldInfo& Obsolete() {
    obsolete = true;
    return *this;
  }
  /// Marks a count of things (cannons in a group, characters): content gives at most
  /// content_limits::kMaxCount.
  FieldInfo& Count() {
    measure = FieldMeasure::Count;
    return *this;
  }
  /// Marks a time or delay in seconds: content gives at most content_limits::kMaxSeconds.
  FieldInfo& Seconds() {
    measure = FieldMeasure::Seconds;
    return *this;
  }
};

/// Kinds of argument a bindable method takes.
enum class MethodArgKind { None, Bool, Int, Float, String };

/// One method that callback lists can bind.
struct MethodInfo {
  std::string name;
  MethodArgKind arg = MethodArgKind::None;
  std::function<void(Object& target, const CallArg& arg)> invoke;
};

/// The description of one registered type: its fields (base fields first) and methods.
class TypeInfo {
 public:
  TypeInfo(std::string name, std::type_index id, TypeKind kind)
      : name_(std::move(name)), id_(id), kind_(kind) {}

  const std::string& Name() const { return name_; }
  std::type_index Id() const { return id_; }
  TypeKind Kind() const { return kind_; }
  const TypeInfo* Base() const { return base_; }
  const std::vector<FieldInfo>& Fields() const { return fields_; }
  const std::vector<MethodInfo>& Methods() const { return methods_; }
  const FieldInfo* FindField(std::string_view name) const;
  const MethodInfo* FindMethod(std::string_view name) const;
  /// This type or one derived from `other`.
  bool IsA(const TypeInfo& other) const;

  /// A new component of this type (components only).
  std::unique_ptr<Component> CreateComponent() const { return createComponent_(); }
  /// A new record or asset of this type, as its root base converted to void.
  std::shared_ptr<void> CreateShared() const { return createShared_(); }
  bool CanCreate() const { return createComponent_ || createShared_; }
  /// The editor's asset-menu entry and default file name (settings assets; "" otherwise).
  const std::string& AssetMenuEntry() const { return assetMenuEntry_; }
  const std::string& DefaultFileName() const { return defaultFileName_; }

 private:
  template <class T>
  friend class TypeBuilder;
  friend class TypeRegistry;

  std::string name_;
  std::type_index id_;
  TypeKind kind_;
  const TypeInfo* base_ = nullptr;
  std::vector<FieldInfo> fields_;
  std::vector<MethodInfo> methods_;
  std::function<std::unique_ptr<Component>()> createComponent_;
  std::function<std::shared_ptr<void>()> createShared_;
  std::string assetMenuEntry_;
  std::string defaultFileName_;
};

/// Every type content can name. Filled once at start-up by explicit Register...Types calls.
class TypeRegistry {
 public:
  static TypeRegistry& Instance();

  /// Registers T under `name`; T describes itself through `static void Describe(TypeBuilder<T>&)`.
  /// Registering the same type again changes nothing.
  template <class T>
  TypeInfo& Register(std::string name);
  /// Registers an enumeration with the names of its values.
  template <class E>
  const EnumInfo& RegisterEnum(std::string name, std::vector<std::pair<std::string, int>> values) {
    auto [it, inserted] = enums_.try_emplace(std::type_index(typeid(E)));
    if (inserted)
      it->second = EnumInfo{std::move(name), std::move(values)};
    return it->second;
  }

  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(const std::type_info& id) const;
  template <class T>
  const TypeInfo* Of() const {
    return Find(typeid(T));
  }
  /// The registered type of a component (nullptr for types never registered).
  const TypeInfo* TypeOf(const Component& component) const;
  const EnumInfo* FindEnum(const std::type_info& id) const;
  /// The pseudo-type "SceneObject": methods that callback lists can bind on a scene object.
  const TypeInfo& SceneObjectType() const { return *sceneObjectType_; }

 private:
  TypeRegistry();
  std::vector<std::unique_ptr<TypeInfo>> types_;
  std::unordered_map<std::string, TypeInfo*> byName_;
  std::unordered_map<std::type_index, TypeInfo*> byId_;
  std::unordered_map<std::type_index, EnumInfo> enums_;
  std::unique_ptr<TypeInfo> sceneObjectType_;
};

}  // namespace engine
