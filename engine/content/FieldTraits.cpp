/*
 * Implements the checks and conversions that the field traits share for numbers, lists of numbers,
 * object paths and callback bindings. Numbers are read straight away, while a binding is finished
 * in two steps: its keys are checked as the JSON is read, and its target and method are looked up
 * by a deferred fixup once the tree exists. Faults in the content go through LoadContext::Fail,
 * which throws, so code after a failed check does not run. Cloning a binding list later only
 * redirects its targets.
 */
#include "engine/content/FieldTraits.h"

#include <cstdio>

#include "engine/core/Component.h"

namespace engine::detail {

std::string JsonTypeName(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a true/false value";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "a number";
    case Json::value_t::string:
      return "a text";
    case Json::value_t::array:
      return "a list";
    case Json::value_t::object:
      return "an object";
    default:
      return "an unsupported value";
  }
}

float ReadFloat(const Json& v, LoadContext& ctx) {
  if (!v.is_number())
    ctx.Fail("expected a number, found " + JsonTypeName(v));
  // The range is checked before narrowing, because casting a double beyond the float range is
  // undefined. 1e39 fails, as the limit is about 3.4e38, while 0.1 passes and is rounded.
  const double d = v.get<double>();
  if (!std::isfinite(d) || std::abs(d) > std::numeric_limits<float>::max()) {
    ctx.Fail("number " + v.dump() + " does not fit a 32-bit float");
  }
  return static_cast<float>(d);
}

// `out` must have room for `count` floats. A shorter list that still meets `minimum` leaves the
// remaining places untouched, so the caller sets their defaults first.
void ReadFloats(const Json& v, float* out, size_t count, size_t minimum, LoadContext& ctx) {
  if (!v.is_array() || v.size() < minimum || v.size() > count) {
    // The wording names just the two bounds, so it suits a minimum equal to `count` or one below
    // it: 3 and 4 give "3 or 4".
    const std::string wanted = minimum == count
                                   ? std::to_string(count)
                                   : std::to_string(minimum) + " or " + std::to_string(count);
    ctx.Fail("expected a list of " + wanted + " numbers, found " +
             (v.is_array() ? std::to_string(v.size()) + " entries" : JsonTypeName(v)));
  }
  for (size_t i = 0; i < v.size(); ++i) {
    LoadContext::Scope at(ctx, i);
    out[i] = ReadFloat(v[i], ctx);
  }
}

std::string FormatFloat(float f) {
  char buf[32];
  // %g keeps six significant digits: 0.1f shows as 0.1 and 1234567 as 1.23457e+06, well within the
  // buffer.
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
  return buf;
}

// Does not return null: an unknown path throws, so callers use the result without a check.
SceneObject* ResolveObject(std::string_view path, LoadContext& ctx) {
  SceneObject* o = ctx.FindObject(path);
  if (!o)
    ctx.Fail("no object at path " + QuoteText(path));
  return o;
}

// A missing registration is a mistake in the program, not in the content, hence a logic_error that
// carries no file or JSON place.
const TypeInfo& RequireType(const std::type_info& id, const char* what) {
  const TypeInfo* t = TypeRegistry::Instance().Find(id);
  if (!t)
    throw std::logic_error(std::string("unregistered ") + what + " type " + id.name());
  return *t;
}

namespace {

const char* ArgKindName(MethodArgKind k) {
  switch (k) {
    case MethodArgKind::None:
      return "nothing";
    case MethodArgKind::Bool:
      return "true/false";
    case MethodArgKind::Int:
      return "a whole number";
    case MethodArgKind::Float:
      return "a number";
    case MethodArgKind::String:
      return "a text";
  }
  return "?";
}

// Goes through the field readers, so a constant obeys the same checks as a field: 2.5 is refused
// for an Int argument.
CallArg ReadConstant(const Json& v, MethodArgKind kind, LoadContext& ctx) {
  LoadContext::Scope at(ctx, "arg");
  switch (kind) {
    case MethodArgKind::Bool: {
      bool b = false;
      FieldTraits<bool>::Read(v, b, ctx);
      return b;
    }
    case MethodArgKind::Int: {
      int i = 0;
      FieldTraits<int>::Read(v, i, ctx);
      return i;
    }
    case MethodArgKind::Float:
      return ReadFloat(v, ctx);
    case MethodArgKind::String: {
      std::string s;
      FieldTraits<std::string>::Read(v, s, ctx);
      return s;
    }
    case MethodArgKind::None:
      break;
  }
  return std::monostate{};
}

}  // namespace

void ReadBindings(const Json& v, CallbacksBase& list, MethodArgKind listArg, LoadContext& ctx) {
  if (!v.is_array())
    ctx.Fail("expected a list of bindings, found " + JsonTypeName(v));
  list.Bindings().clear();
  // Sized before the loop because the fixups below hold pointers to the elements; the list must
  // not be resized until they have run.
  list.Bindings().resize(v.size());
  for (size_t i = 0; i < v.size(); ++i) {
    LoadContext::Scope at(ctx, i);
    const Json& b = v[i];
    if (!b.is_object())
      ctx.Fail("expected a binding object, found " + JsonTypeName(b));
    for (auto it = b.begin(); it != b.end(); ++it) {
      if (it.key() != "object" && it.key() != "component" && it.key() != "method" &&
          it.key() != "arg") {
        LoadContext::Scope key(ctx, it.key());
        ctx.Fail("unknown key " + QuoteText(it.key()) + " in a binding");
      }
    }
    for (const char* key : {"object", "component", "method"}) {
      if (!b.contains(key) || !b[key].is_string()) {
        ctx.Fail(std::string("a binding needs a text \"") + key + "\"");
      }
    }
    const std::string objectPath = b["object"].get<std::string>();
    const std::string typeName = b["component"].get<std::string>();
    const std::string methodName = b["method"].get<std::string>();
    const Json arg = b.contains("arg") ? b["arg"] : Json();
    CallbackBinding* binding = &list.Bindings()[i];
    // The strings, the argument and the list kind are captured by value, so the fixup does not
    // depend on the JSON still existing. Only ctx is held by reference, and it owns the fixup.
    ctx.Defer([=, &ctx] {
      SceneObject* object;
      {
        LoadContext::Scope at(ctx, "object");
        object = ResolveObject(objectPath, ctx);
      }
      const TypeRegistry& registry = TypeRegistry::Instance();
      const TypeInfo* type =
          typeName == "SceneObject" ? &registry.SceneObjectType() : registry.Find(typeName);
      if (!type) {
        LoadContext::Scope at(ctx, "component");
        ctx.Fail("unknown type " + QuoteText(typeName));
      }
      Object* target = object;
      // SceneObject means the object itself. For another type the first component that is of that
      // type or derives from it is taken, so naming a base type is enough.
      if (type != &registry.SceneObjectType()) {
        target = nullptr;
        for (const auto& c : object->Components()) {
          const TypeInfo* componentType = registry.TypeOf(*c);
          if (componentType && componentType->IsA(*type)) {
            target = c.get();
            break;
          }
        }
        if (!target) {
          LoadContext::Scope at(ctx, "component");
          ctx.Fail("object " + QuoteText(objectPath) + " has no " + typeName);
        }
      }
      const MethodInfo* method = type->FindMethod(methodName);
      if (!method) {
        LoadContext::Scope at(ctx, "method");
        ctx.Fail(typeName + " has no bindable method " + QuoteText(methodName));
      }
      binding->target = Ref<Object>(target);
      binding->call = [method](Object& t, const CallArg& a) { method->invoke(t, a); };
      binding->description = objectPath + " " + typeName + "." + methodName;
      // A written argument wins over the one the list sends. For a Float list and a Float method,
      // "arg": 0.5 is stored as the constant, and no "arg" passes the list's value on. An Int list
      // does not feed a Float method, so there "arg" is required. A null "arg" counts as absent.
      if (method->arg == MethodArgKind::None) {
        if (!arg.is_null()) {
          LoadContext::Scope at(ctx, "arg");
          ctx.Fail(typeName + "." + methodName + " takes no argument");
        }
      } else if (!arg.is_null()) {
        binding->constant = ReadConstant(arg, method->arg, ctx);
      } else if (method->arg == listArg) {
        binding->passListArgument = true;
      } else {
        ctx.Fail(typeName + "." + methodName + " needs an \"arg\" (" + ArgKindName(method->arg) +
                 ")");
      }
    });
  }
}

void CopyBindings(const CallbacksBase& source, CallbacksBase& target, CloneContext& ctx) {
  target.Bindings() = source.Bindings();
  // The stored call takes its target as a parameter, so redirecting the target is enough. Targets
  // outside the template stay as they are.
  for (CallbackBinding& b : target.Bindings()) {
    if (Object* t = b.target.Get())
      b.target = Ref<Object>(ctx.Map(t));
  }
}

std::string DescribeBindings(const CallbacksBase& list) {
  std::string out;
  for (const CallbackBinding& b : list.Bindings()) {
    if (!out.empty())
      out += "; ";
    out += b.description;
  }
  return out.empty() ? "(empty)" : out;
}

}  // namespace engine::detail
