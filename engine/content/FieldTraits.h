/*
 * Gives each supported field type one static interface, chosen at compile time: Read checks a JSON
 * value and stores it, Copy carries it from a prototype to its clone, and IsSet and Describe
 * report on it. Plain values are complete when Read returns. References to objects, components and
 * callback targets are resolved only when LoadContext::RunDeferred runs, so such a field must stay
 * at its address until then. Cloning sends those references through CloneContext::Map, whereas
 * templates, assets and shared records stay shared. Lists and value records apply the traits of
 * their parts in turn.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/content/AssetDatabase.h"
#include "engine/content/ContentJson.h"
#include "engine/content/LoadContext.h"
#include "engine/content/Record.h"
#include "engine/content/Template.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/Callbacks.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"

// How each kind of field value is read from JSON, copied when a template is instantiated, and
// shown by the inspector. A type without traits cannot be described (compile error).
namespace engine {

using Json = nlohmann::json;

// Left undefined, so an unsupported type stops the build. `Enable` lets a specialization claim a
// whole family, such as enumerations; the conditions must not overlap, or the choice becomes
// ambiguous.
template <class V, class Enable = void>
struct FieldTraits;

namespace detail {
std::string JsonTypeName(const Json& v);
float ReadFloat(const Json& v, LoadContext& ctx);
void ReadFloats(const Json& v, float* out, size_t count, size_t minimum, LoadContext& ctx);
std::string FormatFloat(float f);
SceneObject* ResolveObject(std::string_view path, LoadContext& ctx);
void ReadBindings(const Json& v, CallbacksBase& list, MethodArgKind listArg, LoadContext& ctx);
void CopyBindings(const CallbacksBase& source, CallbacksBase& target, CloneContext& ctx);
std::string DescribeBindings(const CallbacksBase& list);
const TypeInfo& RequireType(const std::type_info& id, const char* what);

// The pointer serves only to deduce the argument types, also from a class derived from Callbacks,
// and is not read, so null will do. Only the first argument counts, stripped of const and
// reference: Callbacks<const std::string&, int> gives String. A first argument of another type
// gives None, and methods that take an argument then need a constant in the binding.
template <class... A>
constexpr MethodArgKind ListArgKindOf(const Callbacks<A...>*) {
  if constexpr (sizeof...(A) == 0) {
    return MethodArgKind::None;
  } else {
    using First = std::decay_t<std::tuple_element_t<0, std::tuple<A...>>>;
    if constexpr (std::is_same_v<First, bool>)
      return MethodArgKind::Bool;
    if constexpr (std::is_same_v<First, int>)
      return MethodArgKind::Int;
    if constexpr (std::is_same_v<First, float>)
      return MethodArgKind::Float;
    if constexpr (std::is_same_v<First, std::string>)
      return MethodArgKind::String;
    return MethodArgKind::None;
  }
}

// Accepts a described class that is held by value. Records, assets and objects are excluded
// because they have identity and are reached through shared_ptr or Ref; without the exclusions a
// field could hold one directly and copy it field by field.
template <class T>
concept ValueRecordType = std::is_class_v<T> && requires {
  &T::Describe;
} && !std::is_base_of_v<Record, T> && !std::is_base_of_v<Asset, T> && !std::is_base_of_v<Object, T>;
}  // namespace detail

/// Default copy: plain assignment. Default "is set": always.
template <class V>
struct PlainTraits {
  // Ignores the clone context, so it suits only values that hold no reference into the template;
  // such a reference would go on pointing at the prototype.
  static void Copy(const V& s, V& d, CloneContext&) { d = s; }
  static bool IsSet(const V&) { return true; }
};

template <>
struct FieldTraits<bool> : PlainTraits<bool> {
  static constexpr FieldKind kKind = FieldKind::Bool;
  static void Read(const Json& v, bool& out, LoadContext& ctx) {
    // Numbers are not converted: 0 and 1 are refused.
    if (!v.is_boolean())
      ctx.Fail("expected true or false, found " + detail::JsonTypeName(v));
    out = v.get<bool>();
  }
  static std::string Describe(const bool& v) { return v ? "true" : "false"; }
};

template <>
struct FieldTraits<int> : PlainTraits<int> {
  static constexpr FieldKind kKind = FieldKind::Int;
  static void Read(const Json& v, int& out, LoadContext& ctx) {
    // The JSON library tells integers from floats by how they are written, so 3.0 is refused
    // although it is whole. The float case is split off to show the number itself in the message.
    if (!v.is_number_integer()) {
      if (v.is_number_float())
        ctx.Fail("expected a whole number, found " + v.dump());
      ctx.Fail("expected a whole number, found " + detail::JsonTypeName(v));
    }
    // Read at 64 bits first, so that 3000000000 is seen as too large for an int (limit 2147483647)
    // instead of being wrapped by the conversion.
    const auto wide = v.get<long long>();
    if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max()) {
      ctx.Fail("number " + v.dump() + " is out of the 32-bit range");
    }
    out = static_cast<int>(wide);
  }
  static std::string Describe(const int& v) { return std::to_string(v); }
};

template <>
struct FieldTraits<float> : PlainTraits<float> {
  static constexpr FieldKind kKind = FieldKind::Float;
  static void Read(const Json& v, float& out, LoadContext& ctx) { out = detail::ReadFloat(v, ctx); }
  static std::string Describe(const float& v) { return detail::FormatFloat(v); }
};

template <>
struct FieldTraits<std::string> : PlainTraits<std::string> {
  static constexpr FieldKind kKind = FieldKind::String;
  static void Read(const Json& v, std::string& out, LoadContext& ctx) {
    if (!v.is_string())
      ctx.Fail("expected a text, found " + detail::JsonTypeName(v));
    out = v.get<std::string>();
  }
  static std::string Describe(const std::string& v) { return v; }
};

template <>
struct FieldTraits<Vec2> : PlainTraits<Vec2> {
  static constexpr FieldKind kKind = FieldKind::Vec2;
  static void Read(const Json& v, Vec2& out, LoadContext& ctx) {
    // Writes both numbers through the address of x, which relies on x and y being adjacent floats
    // in that order. Vec3 relies on the same layout for its three.
    detail::ReadFloats(v, &out.x, 2, 2, ctx);
  }
  static std::string Describe(const Vec2& v) {
    return "(" + detail::FormatFloat(v.x) + ", " + detail::FormatFloat(v.y) + ")";
  }
};

template <>
struct FieldTraits<Vec3> : PlainTraits<Vec3> {
  static constexpr FieldKind kKind = FieldKind::Vec3;
  static void Read(const Json& v, Vec3& out, LoadContext& ctx) {
    detail::ReadFloats(v, &out.x, 3, 3, ctx);
  }
  static std::string Describe(const Vec3& v) {
    return "(" + detail::FormatFloat(v.x) + ", " + detail::FormatFloat(v.y) + ", " +
           detail::FormatFloat(v.z) + ")";
  }
};

/// Colours are [r, g, b] or [r, g, b, a] in 0..1.
template <>
struct FieldTraits<Color> : PlainTraits<Color> {
  static constexpr FieldKind kKind = FieldKind::Color;
  static void Read(const Json& v, Color& out, LoadContext& ctx) {
    // Preset to 1 because a list of three leaves the fourth place alone: [1, 0.5, 0] becomes the
    // opaque colour (1, 0.5, 0, 1).
    float c[4] = {1, 1, 1, 1};
    detail::ReadFloats(v, c, 4, 3, ctx);
    out = Color{c[0], c[1], c[2], c[3]};
  }
  static std::string Describe(const Color& c) {
    return "rgba(" + detail::FormatFloat(c.r) + ", " + detail::FormatFloat(c.g) + ", " +
           detail::FormatFloat(c.b) + ", " + detail::FormatFloat(c.a) + ")";
  }
};

/// Rotations are Euler angles in degrees [x, y, z].
template <>
struct FieldTraits<Quat> : PlainTraits<Quat> {
  static constexpr FieldKind kKind = FieldKind::Rotation;
  static void Read(const Json& v, Quat& out, LoadContext& ctx) {
    // The angles are read into a temporary and only the quaternion is kept. Describe computes
    // angles back from it, so they can differ from those in the file while meaning the same
    // rotation.
    Vec3 e(0);
    detail::ReadFloats(v, &e.x, 3, 3, ctx);
    out = EulerDegrees(e);
  }
  static std::string Describe(const Quat& q) {
    return FieldTraits<Vec3>::Describe(ToEulerDegrees(q));
  }
};

/// Enumerations: the value's name, or its number.
template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> : PlainTraits<E> {
  static constexpr FieldKind kKind = FieldKind::Enum;
  static void Read(const Json& v, E& out, LoadContext& ctx) {
    // Null when the enumeration is not registered. Names and numbers are then both refused, and
    // the message leaves out the type's name.
    const EnumInfo* info = TypeRegistry::Instance().FindEnum(typeid(E));
    if (v.is_number_integer()) {
      // A number must name one of the values, like a name must.
      const auto wide = v.get<long long>();
      // With the values 0, 1 and 2 registered, 1 is accepted and 7 fails. This keeps the cast
      // below from producing a value that has no name.
      const bool named = info && std::any_of(info->values.begin(), info->values.end(),
                                             [wide](const auto& n) { return n.second == wide; });
      if (!named) {
        ctx.Fail("number " + v.dump() + " is no value" +
                 (info ? " of " + info->name : std::string()));
      }
      out = static_cast<E>(wide);
      return;
    }
    if (!v.is_string())
      ctx.Fail("expected a name, found " + detail::JsonTypeName(v));
    const auto value = info ? info->ValueOf(v.get<std::string>()) : std::nullopt;
    if (!value) {
      ctx.Fail("unknown value " + QuoteText(v.get<std::string>()) +
               (info ? " of " + info->name : std::string()));
    }
    out = static_cast<E>(*value);
  }
  static std::string Describe(const E& v) {
    const EnumInfo* info = TypeRegistry::Instance().FindEnum(typeid(E));
    // An unregistered enumeration can still be shown, as its number.
    return info ? info->NameOf(static_cast<int>(v)) : std::to_string(static_cast<int>(v));
  }
};

/// A scene object named by its path (inside the template, or from the scene top).
template <>
struct FieldTraits<Ref<SceneObject>> {
  static constexpr FieldKind kKind = FieldKind::ObjectRef;
  static void Read(const Json& v, Ref<SceneObject>& out, LoadContext& ctx) {
    if (v.is_null()) {
      out = nullptr;
      return;
    }
    if (!v.is_string())
      ctx.Fail("expected an object path, found " + detail::JsonTypeName(v));
    const std::string path = v.get<std::string>();
    // The named object may come later in the file, so the lookup waits for the whole tree. The
    // path is copied into the fixup, but `out` is held by reference and must not move before it
    // runs.
    ctx.Defer([&out, path, &ctx] { out = detail::ResolveObject(path, ctx); });
  }
  static void Copy(const Ref<SceneObject>& s, Ref<SceneObject>& d, CloneContext& ctx) {
    // A reference into the template leads to the matching copy; one to an object elsewhere in the
    // scene is kept, and an empty one stays empty.
    d = s ? static_cast<SceneObject*>(ctx.Map(s.Get())) : nullptr;
  }
  static bool IsSet(const Ref<SceneObject>& v) { return static_cast<bool>(v); }
  static std::string Describe(const Ref<SceneObject>& v) { return v ? v->Path() : "none"; }
};

/// A component (or interface) named by the path of its object; the first one of the type.
template <class T>
struct FieldTraits<Ref<T>, std::enable_if_t<!std::is_same_v<T, SceneObject>>> {
  static constexpr FieldKind kKind = FieldKind::ComponentRef;
  static void Read(const Json& v, Ref<T>& out, LoadContext& ctx) {
    if (v.is_null()) {
      out = nullptr;
      return;
    }
    if (!v.is_string())
      ctx.Fail("expected an object path, found " + detail::JsonTypeName(v));
    const std::string path = v.get<std::string>();
    ctx.Defer([&out, path, &ctx] {
      // ResolveObject throws on an unknown path, so its result can be used directly. What remains
      // to check is whether the object carries a T.
      T* c = detail::ResolveObject(path, ctx)->template GetComponent<T>();
      if (!c)
        ctx.Fail("object " + QuoteText(path) + " has no " + TypeLabel());
      out = c;
    });
  }
  static void Copy(const Ref<T>& s, Ref<T>& d, CloneContext& ctx) {
    T* src = s.Get();
    // T may be an interface that does not derive from Object, while Map searches by the address of
    // the Object part. The inner cast therefore crosses over to that part, and the outer one
    // returns from its copy to T.
    d = src ? dynamic_cast<T*>(ctx.Map(dynamic_cast<const Object*>(src))) : nullptr;
  }
  static bool IsSet(const Ref<T>& v) { return static_cast<bool>(v); }
  static std::string Describe(const Ref<T>& v) {
    // The cast to Component is needed to reach the owner when T is an interface. An empty
    // reference gives null here as well and shows as "none".
    const auto* c = dynamic_cast<const Component*>(v.Get());
    return c ? c->Owner().Path() : "none";
  }
  // Falls back on the compiler's own type name, so that an unregistered interface can still be
  // named in a message.
  static const char* TypeLabel() {
    const TypeInfo* t = TypeRegistry::Instance().Find(typeid(T));
    return t ? t->Name().c_str() : typeid(T).name();
  }
};

/// A template named by its content path; its root must carry a T.
template <class T>
struct FieldTraits<TemplateRef<T>> {
  static constexpr FieldKind kKind = FieldKind::Template;
  static void Read(const Json& v, TemplateRef<T>& out, LoadContext& ctx) {
    if (v.is_null()) {
      out = TemplateRef<T>();
      return;
    }
    if (!v.is_string())
      ctx.Fail("expected a template path, found " + detail::JsonTypeName(v));
    const std::string path = v.get<std::string>();
    // The template is requested at once, with ctx passed along as the place that names it.
    out = TemplateRef<T>(ctx.Assets().LoadTemplate(path, &ctx));
    // Any root is a SceneObject, so that case needs no check. For a component type the check waits
    // for the fixups, and a fault is still reported at this field because Defer keeps the place.
    if constexpr (!std::is_same_v<T, SceneObject>) {
      ctx.Defer([&out, path, &ctx] {
        if (out && !out.Prototype()) {
          ctx.Fail("template " + QuoteText(path) + " has no " + FieldTraits<Ref<T>>::TypeLabel() +
                   " on its root");
        }
      });
    }
  }
  // The clone refers to the same template; nothing is mapped, since a template is not a part of
  // the prototype being copied.
  static void Copy(const TemplateRef<T>& s, TemplateRef<T>& d, CloneContext&) { d = s; }
  static bool IsSet(const TemplateRef<T>& v) { return static_cast<bool>(v); }
  static std::string Describe(const TemplateRef<T>& v) { return v ? v.Get()->Path() : "none"; }
};

/// A settings asset: its content path, or an inline object.
template <class A>
struct FieldTraits<std::shared_ptr<A>, std::enable_if_t<std::is_base_of_v<Asset, A>>> {
  static constexpr FieldKind kKind = FieldKind::Asset;
  static void Read(const Json& v, std::shared_ptr<A>& out, LoadContext& ctx) {
    if (v.is_null()) {
      out = nullptr;
      return;
    }
    const TypeInfo& declared = detail::RequireType(typeid(A), "asset");
    // The declared type is handed over to guide the reading. The cast brings the result back to A
    // and would give null for an asset of another type.
    out = std::dynamic_pointer_cast<A>(ctx.Assets().ReadAssetValue(v, declared, ctx));
  }
  // Only the pointer is copied, so a change made to the asset through one clone is seen by the
  // others.
  static void Copy(const std::shared_ptr<A>& s, std::shared_ptr<A>& d, CloneContext&) { d = s; }
  static bool IsSet(const std::shared_ptr<A>& v) { return v != nullptr; }
  static std::string Describe(const std::shared_ptr<A>& v) {
    return v ? (v->ContentPath().empty() ? "(inline)" : v->ContentPath()) : "none";
  }
};

/// A shared record: inline, or the path of a record file. Copies share it.
template <class R>
struct FieldTraits<std::shared_ptr<R>, std::enable_if_t<std::is_base_of_v<Record, R>>> {
  static constexpr FieldKind kKind = FieldKind::Record;
  static void Read(const Json& v, std::shared_ptr<R>& out, LoadContext& ctx) {
    if (v.is_null()) {
      out = nullptr;
      return;
    }
    const TypeInfo& declared = detail::RequireType(typeid(R), "record");
    out = std::dynamic_pointer_cast<R>(ctx.Assets().ReadRecordValue(v, declared, ctx));
  }
  static void Copy(const std::shared_ptr<R>& s, std::shared_ptr<R>& d, CloneContext&) { d = s; }
  static bool IsSet(const std::shared_ptr<R>& v) { return v != nullptr; }
  static std::string Describe(const std::shared_ptr<R>& v) {
    if (!v)
      return "none";
    const R& record = *v;
    // typeid of a reference to a polymorphic object gives its actual type, so a derived record is
    // shown under its own name and not as R.
    const TypeInfo* t = TypeRegistry::Instance().Find(typeid(record));
    return t ? t->Name() : "record";
  }
};

/// A record held by value: an inline object; copies copy each field (following references).
template <class R>
struct FieldTraits<R, std::enable_if_t<detail::ValueRecordType<R>>> {
  static constexpr FieldKind kKind = FieldKind::ValueRecord;
  static void Read(const Json& v, R& out, LoadContext& ctx) {
    const TypeInfo& type = detail::RequireType(typeid(R), "record");
    if (!v.is_object())
      ctx.Fail("expected an object, found " + detail::JsonTypeName(v));
    AssetDatabase::ReadFields(type, &out, v, ctx, {});
  }
  static void Copy(const R& s, R& d, CloneContext& ctx) {
    // Fields are copied one by one through their own traits, so that references inside the record
    // follow the clone; assigning the whole record would leave them on the prototype. A member
    // absent from Fields() keeps the value it had in `d`.
    const TypeInfo& type = detail::RequireType(typeid(R), "record");
    for (const FieldInfo& f : type.Fields())
      f.copy(&s, &d, ctx);
  }
  static bool IsSet(const R&) { return true; }
  static std::string Describe(const R&) {
    const TypeInfo* t = TypeRegistry::Instance().Find(typeid(R));
    return t ? t->Name() : "record";
  }
};

/// A list: a JSON array of the element kind.
template <class X>
struct FieldTraits<std::vector<X>> {
  static constexpr FieldKind kKind = FieldKind::List;
  static void Read(const Json& v, std::vector<X>& out, LoadContext& ctx) {
    if (!v.is_array())
      ctx.Fail("expected a list, found " + detail::JsonTypeName(v));
    // Clearing first makes resize create fresh elements, so nothing from an earlier value shows
    // through where an element's JSON leaves fields out.
    out.clear();
    out.resize(v.size());  // sized once: deferred references keep element addresses
    for (size_t i = 0; i < v.size(); ++i) {
      LoadContext::Scope at(ctx, i);
      FieldTraits<X>::Read(v[i], out[i], ctx);
    }
  }
  static void Copy(const std::vector<X>& s, std::vector<X>& d, CloneContext& ctx) {
    // The old elements are dropped, then each new one is copied by its own traits: a list of
    // references ends up pointing at the clones.
    d.clear();
    d.resize(s.size());
    for (size_t i = 0; i < s.size(); ++i)
      FieldTraits<X>::Copy(s[i], d[i], ctx);
  }
  static bool IsSet(const std::vector<X>&) { return true; }
  static std::string Describe(const std::vector<X>& v) {
    return std::to_string(v.size()) + " entries";
  }
};

/// A callback list: an array of { "object", "component", "method", "arg"? } bindings.
template <class C>
struct FieldTraits<C, std::enable_if_t<std::is_base_of_v<CallbacksBase, C>>> {
  static constexpr FieldKind kKind = FieldKind::Callbacks;
  static void Read(const Json& v, C& out, LoadContext& ctx) {
    // The typed null pointer passes on only the list's type, from which the kind of argument it
    // sends is worked out. ReadBindings itself is not a template, so it needs that kind as a
    // value.
    detail::ReadBindings(v, out, detail::ListArgKindOf(static_cast<C*>(nullptr)), ctx);
  }
  static void Copy(const C& s, C& d, CloneContext& ctx) { detail::CopyBindings(s, d, ctx); }
  static bool IsSet(const C&) { return true; }
  static std::string Describe(const C& v) { return detail::DescribeBindings(v); }
};

}  // namespace engine
