#include "engine/content/AssetDatabase.h"

#include <nlohmann/json.hpp>

#include "engine/content/ContentError.h"
#include "engine/content/FieldTraits.h"
#include "engine/content/LoadContext.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/Scene.h"

namespace engine {

using Json = nlohmann::json;

namespace {

std::string Quote(const std::string& s) {
  return "\"" + s + "\"";
}

const char* KindName(TypeKind k) {
  switch (k) {
    case TypeKind::Component:
      return "component";
    case TypeKind::Record:
      return "record";
    case TypeKind::Asset:
      return "asset";
    case TypeKind::ValueRecord:
      return "record";
  }
  return "type";
}

int ReadLayer(const Json& v, LoadContext& ctx) {
  if (v.is_number_integer()) {
    const int layer = v.get<int>();
    if (layer < 0 || layer > 31)
      ctx.Fail("layer must be in 0..31");
    return layer;
  }
  if (v.is_string()) {
    const std::string name = v.get<std::string>();
    if (name == "Default")
      return Layers::kDefault;
    if (name == "IgnoreRaycast")
      return Layers::kIgnoreRaycast;
    if (name == "UI")
      return Layers::kUI;
    ctx.Fail("unknown layer " + Quote(name));
  }
  ctx.Fail("expected a layer number or name");
}

}  // namespace

AssetDatabase::AssetDatabase(std::unique_ptr<ContentSource> source)
    : source_(std::move(source)), prototypes_(std::make_unique<Scene>()) {}

AssetDatabase::~AssetDatabase() = default;

Json AssetDatabase::ReadJson(const std::string& path, const LoadContext* referrer) {
  std::optional<std::string> text = source_->Read(path);
  if (!text) {
    if (referrer)
      referrer->Fail("cannot read " + Quote(path));
    throw ContentError(path, "", "cannot read the file");
  }
  try {
    return Json::parse(*text);
  } catch (const Json::exception& e) {
    // Not only syntax: a number too large for a double is an out_of_range error.
    throw ContentError(path, "", std::string("bad JSON: ") + e.what());
  }
}

void AssetDatabase::ReadFields(const TypeInfo& type, void* owner, const Json& object,
                               LoadContext& ctx, std::initializer_list<const char*> reserved) {
  if (!object.is_object())
    ctx.Fail("expected an object, found " + object.dump());
  for (auto it = object.begin(); it != object.end(); ++it) {
    bool skip = false;
    for (const char* r : reserved)
      skip |= it.key() == r;
    if (skip)
      continue;
    LoadContext::Scope at(ctx, it.key());
    const FieldInfo* field = type.FindField(it.key());
    if (!field)
      ctx.Fail("unknown field " + Quote(it.key()) + " of " + type.Name());
    field->read(owner, it.value(), ctx);
  }
}

SceneObject& AssetDatabase::BuildNode(const Json& node, Scene& scene, SceneObject* parent,
                                      LoadContext& ctx) {
  if (!node.is_object())
    ctx.Fail("expected an object node, found " + node.dump());
  static const char* kKeys[] = {"name",     "tag",      "layer", "active",
                                "position", "rotation", "scale", "components",
                                "children", "template", "edits"};
  CheckKeys(node, kKeys, ctx);

  SceneObject* object;
  if (node.contains("template")) {
    LoadContext::Scope at(ctx, "template");
    if (!node["template"].is_string())
      ctx.Fail("expected a template path");
    auto t = LoadTemplate(node["template"].get<std::string>(), &ctx);
    if (!t->IsBuilt())
      ctx.Fail("template " + Quote(t->Path()) + " contains itself");
    object = &CopyTemplate(scene, *t, parent);
  } else {
    if (node.contains("edits")) {
      LoadContext::Scope at(ctx, "edits");
      ctx.Fail("only an instance of a template can be edited");
    }
    object = &scene.CreateObject("Object", parent);
  }
  ApplyNode(node, scene, *object, ctx, false);
  if (node.contains("edits")) {
    LoadContext::Scope at(ctx, "edits");
    const Json& list = node["edits"];
    if (!list.is_array())
      ctx.Fail("expected a list of edits");
    static const char* kEditKeys[] = {"path",     "name",     "tag",   "layer",      "active",
                                      "position", "rotation", "scale", "components", "children"};
    for (size_t i = 0; i < list.size(); ++i) {
      LoadContext::Scope item(ctx, i);
      const Json& edit = list[i];
      if (!edit.is_object() || !edit.contains("path") || !edit["path"].is_string())
        ctx.Fail("an edit needs a text \"path\"");
      CheckKeys(edit, kEditKeys, ctx);
      const std::string path = edit["path"].get<std::string>();
      SceneObject* target = object->Find(path);
      if (!target) {
        LoadContext::Scope at(ctx, "path");
        ctx.Fail("no object at path " + Quote(path) + " in the instance");
      }
      ApplyNode(edit, scene, *target, ctx, true);
    }
  }
  return *object;
}

void AssetDatabase::CheckKeys(const Json& node, std::span<const char* const> keys,
                              LoadContext& ctx) {
  for (auto it = node.begin(); it != node.end(); ++it) {
    bool known = false;
    for (const char* k : keys)
      known |= it.key() == k;
    if (!known) {
      LoadContext::Scope at(ctx, it.key());
      ctx.Fail("unknown key " + Quote(it.key()) + " of an object");
    }
  }
}

void AssetDatabase::ApplyNode(const Json& node, Scene& scene, SceneObject& object, LoadContext& ctx,
                              bool edit) {
  if (node.contains("name")) {
    LoadContext::Scope at(ctx, "name");
    FieldTraits<std::string>::Read(node["name"], object.name, ctx);
  }
  if (node.contains("tag")) {
    LoadContext::Scope at(ctx, "tag");
    FieldTraits<std::string>::Read(node["tag"], object.tag, ctx);
  }
  if (node.contains("layer")) {
    LoadContext::Scope at(ctx, "layer");
    object.layer = ReadLayer(node["layer"], ctx);
  }
  if (node.contains("position")) {
    LoadContext::Scope at(ctx, "position");
    Vec3 p;
    FieldTraits<Vec3>::Read(node["position"], p, ctx);
    object.SetLocalPosition(p);
  }
  if (node.contains("rotation")) {
    LoadContext::Scope at(ctx, "rotation");
    Quat q;
    FieldTraits<Quat>::Read(node["rotation"], q, ctx);
    object.SetLocalRotation(q);
  }
  if (node.contains("scale")) {
    LoadContext::Scope at(ctx, "scale");
    Vec3 s;
    FieldTraits<Vec3>::Read(node["scale"], s, ctx);
    object.SetLocalScale(s);
  }
  if (node.contains("active")) {
    LoadContext::Scope at(ctx, "active");
    bool active = true;
    FieldTraits<bool>::Read(node["active"], active, ctx);
    object.SetActive(active);
  }
  if (node.contains("components")) {
    LoadContext::Scope at(ctx, "components");
    const Json& list = node["components"];
    if (!list.is_array())
      ctx.Fail("expected a list of components");
    for (size_t i = 0; i < list.size(); ++i) {
      LoadContext::Scope item(ctx, i);
      const Json& c = list[i];
      if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
        ctx.Fail("a component needs a text \"type\"");
      }
      const std::string typeName = c["type"].get<std::string>();
      const TypeInfo* type = TypeRegistry::Instance().Find(typeName);
      if (!type) {
        LoadContext::Scope at(ctx, "type");
        ctx.Fail("unknown type " + Quote(typeName));
      }
      if (type->Kind() != TypeKind::Component || !type->CanCreate()) {
        LoadContext::Scope at(ctx, "type");
        ctx.Fail(Quote(typeName) + " is a " + KindName(type->Kind()) +
                 (type->CanCreate() ? "" : " that cannot be created") + ", not a component");
      }
      // An edit changes the instance's own component of the type; anything else adds one.
      Component* attached = nullptr;
      if (edit) {
        for (const auto& existing : object.Components()) {
          if (TypeRegistry::Instance().TypeOf(*existing) == type) {
            attached = existing.get();
            break;
          }
        }
      }
      if (!attached)
        attached = object.Attach(type->CreateComponent(), false);
      if (c.contains("enabled")) {
        LoadContext::Scope at(ctx, "enabled");
        bool enabled = true;
        FieldTraits<bool>::Read(c["enabled"], enabled, ctx);
        attached->SetEnabled(enabled);
      }
      ReadFields(*type, static_cast<Component*>(attached), c, ctx, {"type", "enabled"});
      if (loading_)
        loading_->emplace_back(attached, ctx.Pointer());
    }
  }
  if (node.contains("children")) {
    LoadContext::Scope at(ctx, "children");
    const Json& list = node["children"];
    if (!list.is_array())
      ctx.Fail("expected a list of children");
    for (size_t i = 0; i < list.size(); ++i) {
      LoadContext::Scope item(ctx, i);
      BuildNode(list[i], scene, &object, ctx);
    }
  }
}

void AssetDatabase::CheckRequired(const std::vector<std::pair<Component*, std::string>>& loaded,
                                  LoadContext& ctx) {
  for (const auto& [component, pointer] : loaded) {
    const TypeInfo* type = TypeRegistry::Instance().TypeOf(*component);
    for (const FieldInfo& f : type->Fields()) {
      if (f.required && !f.isSet(static_cast<const Component*>(component))) {
        throw ContentError(
            ctx.File(), pointer,
            "required field " + Quote(f.name) + " of " + type->Name() + " is not set");
      }
    }
  }
}

std::shared_ptr<const Template> AssetDatabase::LoadTemplate(const std::string& path,
                                                            const LoadContext* referrer) {
  if (auto it = templates_.find(path); it != templates_.end())
    return it->second;
  Json json = ReadJson(path, referrer);
  auto t = std::make_shared<Template>(path, nullptr);
  templates_[path] = t;
  Template* raw = t.get();
  LoadContext ctx(*this, path, [raw](std::string_view p) -> SceneObject* {
    return raw->IsBuilt() ? raw->Root().Find(p) : nullptr;
  });
  std::vector<std::pair<Component*, std::string>> loaded;
  auto* outer = loading_;
  loading_ = &loaded;
  try {
    t->SetRoot(&BuildNode(json, *prototypes_, nullptr, ctx));
    ctx.RunDeferred();
    CheckRequired(loaded, ctx);
  } catch (...) {
    loading_ = outer;
    throw;
  }
  loading_ = outer;
  return t;
}

std::shared_ptr<Asset> AssetDatabase::LoadAsset(const std::string& path,
                                                const LoadContext* referrer) {
  if (auto it = assets_.find(path); it != assets_.end())
    return it->second;
  Json json = ReadJson(path, referrer);
  LoadContext ctx(*this, path);
  if (!json.is_object() || !json.contains("type") || !json["type"].is_string()) {
    ctx.Fail("an asset file needs a text \"type\"");
  }
  const std::string typeName = json["type"].get<std::string>();
  const TypeInfo* type = TypeRegistry::Instance().Find(typeName);
  if (!type || type->Kind() != TypeKind::Asset || !type->CanCreate()) {
    LoadContext::Scope at(ctx, "type");
    ctx.Fail(type ? Quote(typeName) + " is not an asset type" : "unknown type " + Quote(typeName));
  }
  auto asset = std::static_pointer_cast<Asset>(type->CreateShared());
  asset->SetContentPath(path);
  assets_[path] = asset;
  ReadFields(*type, asset.get(), json, ctx, {"type"});
  ctx.RunDeferred();
  return asset;
}

std::shared_ptr<Asset> AssetDatabase::ReadAssetValue(const Json& value, const TypeInfo& declared,
                                                     LoadContext& ctx) {
  std::shared_ptr<Asset> asset;
  if (value.is_string()) {
    asset = LoadAsset(value.get<std::string>(), &ctx);
  } else if (value.is_object()) {
    const TypeInfo* type = &declared;
    if (value.contains("type")) {
      LoadContext::Scope at(ctx, "type");
      if (!value["type"].is_string())
        ctx.Fail("expected a type name");
      type = TypeRegistry::Instance().Find(value["type"].get<std::string>());
      if (!type)
        ctx.Fail("unknown type " + value["type"].dump());
    }
    if (type->Kind() != TypeKind::Asset || !type->CanCreate()) {
      ctx.Fail(type->Name() + " cannot be made inline");
    }
    if (!type->IsA(declared))
      ctx.Fail(type->Name() + " is not a " + declared.Name());
    asset = std::static_pointer_cast<Asset>(type->CreateShared());
    ReadFields(*type, asset.get(), value, ctx, {"type"});
  } else {
    ctx.Fail("expected an asset path or an inline object, found " + value.dump());
  }
  const Asset& made = *asset;
  const TypeInfo* actual = TypeRegistry::Instance().Find(typeid(made));
  if (!actual || !actual->IsA(declared)) {
    ctx.Fail("asset " + Quote(asset->ContentPath()) + " is a " +
             (actual ? actual->Name() : std::string("?")) + ", expected " + declared.Name());
  }
  return asset;
}

std::shared_ptr<Record> AssetDatabase::LoadRecord(const std::string& path, const TypeInfo& declared,
                                                  const LoadContext* referrer) {
  if (auto it = records_.find(path); it != records_.end()) {
    const Record& held = *it->second;
    const TypeInfo* actual = TypeRegistry::Instance().Find(typeid(held));
    if (referrer && (!actual || !actual->IsA(declared))) {
      referrer->Fail("record " + Quote(path) + " is not a " + declared.Name());
    }
    return it->second;
  }
  Json json = ReadJson(path, referrer);
  LoadContext ctx(*this, path);
  auto record = ReadRecordValue(json, declared, ctx);
  records_[path] = record;
  ctx.RunDeferred();
  return record;
}

std::shared_ptr<Record> AssetDatabase::ReadRecordValue(const Json& value, const TypeInfo& declared,
                                                       LoadContext& ctx) {
  if (value.is_string())
    return LoadRecord(value.get<std::string>(), declared, &ctx);
  if (!value.is_object())
    ctx.Fail("expected a record object or path, found " + value.dump());
  const TypeInfo* type = &declared;
  if (value.contains("type")) {
    LoadContext::Scope at(ctx, "type");
    if (!value["type"].is_string())
      ctx.Fail("expected a type name");
    type = TypeRegistry::Instance().Find(value["type"].get<std::string>());
    if (!type)
      ctx.Fail("unknown type " + value["type"].dump());
    if (!type->IsA(declared))
      ctx.Fail(type->Name() + " is not a " + declared.Name());
  }
  if (type->Kind() != TypeKind::Record || !type->CanCreate()) {
    ctx.Fail(type->Name() + " is not a record type");
  }
  auto record = std::static_pointer_cast<Record>(type->CreateShared());
  ReadFields(*type, record.get(), value, ctx, {"type"});
  return record;
}

void AssetDatabase::LoadScene(const std::string& path, Scene& scene) {
  Json json = ReadJson(path, nullptr);
  LoadContext ctx(*this, path, [&scene](std::string_view p) { return scene.Find(p); });
  if (!json.is_object() || !json.contains("objects") || !json["objects"].is_array()) {
    ctx.Fail("a scene file needs a list \"objects\"");
  }
  for (auto it = json.begin(); it != json.end(); ++it) {
    if (it.key() != "objects") {
      LoadContext::Scope at(ctx, it.key());
      ctx.Fail("unknown key " + Quote(it.key()) + " of a scene");
    }
  }
  std::vector<std::pair<Component*, std::string>> loaded;
  auto* outer = loading_;
  loading_ = &loaded;
  std::vector<SceneObject*> roots;
  try {
    LoadContext::Scope at(ctx, "objects");
    const Json& objects = json["objects"];
    for (size_t i = 0; i < objects.size(); ++i) {
      LoadContext::Scope item(ctx, i);
      roots.push_back(&BuildNode(objects[i], scene, nullptr, ctx));
    }
  } catch (...) {
    loading_ = outer;
    throw;
  }
  loading_ = outer;
  ctx.RunDeferred();
  CheckRequired(loaded, ctx);
  for (SceneObject* root : roots)
    root->RunPendingAwake();
}

void AssetDatabase::LoadEverything() {
  for (const std::string& path : source_->List("templates")) {
    if (path.ends_with(".json"))
      LoadTemplate(path);
  }
  for (const std::string& path : source_->List("assets")) {
    if (!path.ends_with(".json"))
      continue;
    Json json = ReadJson(path, nullptr);
    if (json.is_object() && json.contains("type") && json["type"].is_string()) {
      const TypeInfo* type = TypeRegistry::Instance().Find(json["type"].get<std::string>());
      if (type && type->Kind() == TypeKind::Record) {
        LoadRecord(path, *type);
        continue;
      }
    }
    LoadAsset(path);
  }
}

}  // namespace engine
