/*
 * Answers registry lookups by content name, C++ type or live component, and finds fields and
 * methods within a type. A failed lookup gives null or an empty optional, which callers have to
 * check. The constructor also builds the SceneObject pseudo-type, which is reached through its own
 * accessor and not through the lookup maps.
 */
#include "engine/content/TypeRegistry.h"

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

namespace engine {

std::optional<int> EnumInfo::ValueOf(std::string_view valueName) const {
  for (const auto& [n, v] : values) {
    if (n == valueName)
      return v;
  }
  return std::nullopt;
}

std::string EnumInfo::NameOf(int value) const {
  for (const auto& [n, v] : values) {
    if (v == value)
      return n;
  }
  // A value without a name comes back as its digits, so 7 gives "7".
  return std::to_string(value);
}

const FieldInfo* TypeInfo::FindField(std::string_view name) const {
  for (const FieldInfo& f : fields_) {
    if (f.name == name)
      return &f;
  }
  return nullptr;
}

const MethodInfo* TypeInfo::FindMethod(std::string_view name) const {
  // Later entries (the derived type's) take precedence over inherited ones.
  for (auto it = methods_.rbegin(); it != methods_.rend(); ++it) {
    if (it->name == name)
      return &*it;
  }
  return nullptr;
}

bool TypeInfo::IsA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base_) {
    // Comparing addresses is enough because registration keeps one TypeInfo per C++ type.
    if (t == &other)
      return true;
  }
  return false;
}

const TypeInfo* TypeRegistry::TypeOf(const Component& component) const {
  // typeid sees the object's dynamic type, and the match is exact: an unregistered class derived
  // from a registered one gives null.
  return Find(typeid(component));
}

TypeRegistry& TypeRegistry::Instance() {
  static TypeRegistry registry;
  return registry;
}

TypeRegistry::TypeRegistry() {
  sceneObjectType_ = std::make_unique<TypeInfo>("SceneObject", std::type_index(typeid(SceneObject)),
                                                TypeKind::Component);
  MethodInfo setActive;
  setActive.name = "SetActive";
  setActive.arg = MethodArgKind::Bool;
  setActive.invoke = [](Object& target, const CallArg& arg) {
    auto* o = dynamic_cast<SceneObject*>(&target);
    // The call does nothing unless the target is a scene object and the argument holds a bool.
    if (const bool* v = std::get_if<bool>(&arg); o && v)
      o->SetActive(*v);
  };
  sceneObjectType_->methods_.push_back(std::move(setActive));
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it != byName_.end() ? it->second : nullptr;
}

const TypeInfo* TypeRegistry::Find(const std::type_info& id) const {
  auto it = byId_.find(std::type_index(id));
  return it != byId_.end() ? it->second : nullptr;
}

const EnumInfo* TypeRegistry::FindEnum(const std::type_info& id) const {
  auto it = enums_.find(std::type_index(id));
  return it != enums_.end() ? &it->second : nullptr;
}

}  // namespace engine
