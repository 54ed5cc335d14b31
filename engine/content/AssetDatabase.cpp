/*
 * Turns JSON content into templates, assets, records and scenes, keeping the first three by path
 * so that later requests share one object. A loader reads and parses the file, finds its type in
 * the TypeRegistry and hands each key to that field's reader, while a LoadContext tracks the place
 * in the file for error messages. Work deferred during reading runs once the objects exist, and
 * required fields of components are checked after that. Two pieces of shared state tie nested
 * loads together: `loading_` lists the components of the file being built, and `kept_` logs cache
 * entries so a failed load can be undone.
 */
#include "engine/content/AssetDatabase.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/content/ContentError.h"
#include "engine/content/ContentJson.h"
#include "engine/content/ContentLimits.h"
#include "engine/content/FieldTraits.h"
#include "engine/content/LoadContext.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/Scene.h"

namespace engine {

using Json = nlohmann::json;

namespace {

// How many levels down a file named from `referrer` starts.
int DepthBelow(const LoadContext* referrer) {
  // A file loaded directly starts at level 0; one named from a file at level 2 starts at 3. The
  // same number goes to the JSON parser and to the file's own LoadContext.
  return referrer ? referrer->Depth() + 1 : 0;
}

// Holds a number a field of counts or seconds is given to the content limits.
void CheckMeasure(const FieldInfo& field, const Json& value, LoadContext& ctx) {
  // A value that is not a number passes through here and is left to the field's own reader.
  if (field.measure == FieldMeasure::Plain || !value.is_number())
    return;
  const double v = value.get<double>();
  // Only values above the limit are refused; one equal to it passes.
  if (field.measure == FieldMeasure::Count && v > content_limits::kMaxCount) {
    ctx.Fail("count " + Excerpt(value) + " is above the limit of " +
             std::to_string(content_limits::kMaxCount));
  }
  if (field.measure == FieldMeasure::Seconds && v > content_limits::kMaxSeconds) {
    // The cast keeps the message to whole seconds, since to_string of a floating-point value would
    // print six decimals.
    ctx.Fail("time " + Excerpt(value) + " is above the limit of " +
             std::to_string(static_cast<int>(content_limits::kMaxSeconds)) + " seconds");
  }
}

// Words for error messages only; both record kinds read the same to a content author.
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
  // Reached only by a value outside the listed kinds. Without a default case, a compiler can warn
  // when a new kind is not handled above.
  return "type";
}

// Accepts a layer as a number or as a name looked up in `layers`. The table is a parameter because
// ReadLayers calls this with a table it is still filling.
int ReadLayer(const Json& v, const LayerTable& layers, LoadContext& ctx) {
  // A number written as 3.0 is not an integer to the JSON library, so it falls through to the last
  // Fail.
  if (v.is_number_integer()) {
    const int layer = v.get<int>();
    if (!LayerTable::InRange(layer))
      ctx.Fail("layer must be in 0..31");
    return layer;
  }
  if (v.is_string()) {
    const std::string name = v.get<std::string>();
    const int layer = layers.Find(name);
    if (layer < 0)
      ctx.Fail("unknown layer " + QuoteText(name));
    return layer;
  }
  // Fail does not return, which is why no value follows it here and why code after a Fail
  // elsewhere can rely on the tested condition.
  ctx.Fail("expected a layer number or name");
}

}  // namespace

// Takes ownership of the source. The private scene `prototypes_` holds the objects of loaded
// templates, apart from any scene being played.
AssetDatabase::AssetDatabase(std::unique_ptr<ContentSource> source)
    : source_(std::move(source)), prototypes_(std::make_unique<Scene>()) {}

AssetDatabase::~AssetDatabase() = default;

// Reports an unreadable file at the place in the referring file that named it, or against the file
// itself when nothing refers to it.
Json AssetDatabase::ReadJson(const std::string& path, const LoadContext* referrer) {
  std::string problem;
  std::optional<std::string> text = source_->Read(path, &problem);
  if (!text) {
    if (referrer)
      referrer->Fail("cannot read " + QuoteText(path) + ": " + problem);
    throw ContentError(Shortened(path), "", "cannot read the file: " + problem);
  }
  return ParseContentJson(path, *text, DepthBelow(referrer));
}

// Reads every key of `object` into the field of that name. `owner` is untyped, so callers must
// pass a pointer to the base the field readers expect: Component, Asset or Record. Fields without
// a key keep their value, which lets an edit state only what it changes.
void AssetDatabase::ReadFields(const TypeInfo& type, void* owner, const Json& object,
                               LoadContext& ctx, std::initializer_list<const char*> reserved) {
  if (!object.is_object())
    ctx.Fail("expected an object, found " + Excerpt(object));
  for (auto it = object.begin(); it != object.end(); ++it) {
    bool skip = false;
    // Reserved keys, such as "type", are dealt with by the caller and would otherwise fail as
    // unknown fields.
    for (const char* r : reserved)
      skip |= it.key() == r;
    if (skip)
      continue;
    // Adds the key to the context's place until the end of this turn, so a failure inside the
    // reader points at this field.
    LoadContext::Scope at(ctx, it.key());
    const FieldInfo* field = type.FindField(it.key());
    if (!field)
      ctx.Fail("unknown field " + QuoteText(it.key()) + " of " + type.Name());
    CheckMeasure(*field, it.value(), ctx);
    field->read(owner, it.value(), ctx);
  }
}

// Makes one object and, through ApplyNode, everything below it. An instance is a copy of its
// template with the node's own keys laid over it, and the edits are applied last.
SceneObject& AssetDatabase::BuildNode(const Json& node, Scene& scene, SceneObject* parent,
                                      LoadContext& ctx) {
  if (!node.is_object())
    ctx.Fail("expected an object node, found " + Excerpt(node));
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
    // LoadTemplate registers a template before building it, so one reached again during its own
    // build comes back without a root. If A holds an instance of B and B one of A, the inner
    // request for A stops here instead of recursing without end.
    if (!t->IsBuilt())
      ctx.Fail("template " + QuoteText(t->Path()) + " contains itself");
    object = &CopyTemplate(scene, *t, parent);
  } else {
    if (node.contains("edits")) {
      LoadContext::Scope at(ctx, "edits");
      ctx.Fail("only an instance of a template can be edited");
    }
    // "Object" is the name until the node gives its own.
    object = &scene.CreateObject("Object", parent);
  }
  // With `edit` false, components listed on an instance are added beside the copied ones; changing
  // a copied component takes an entry in "edits".
  ApplyNode(node, scene, *object, ctx, false);
  if (node.contains("edits")) {
    LoadContext::Scope at(ctx, "edits");
    const Json& list = node["edits"];
    if (!list.is_array())
      ctx.Fail("expected a list of edits");
    // "template" and "edits" are left out: an edit cannot turn an existing object into an
    // instance, though children it adds may be instances.
    static const char* kEditKeys[] = {"path",     "name",     "tag",   "layer",      "active",
                                      "position", "rotation", "scale", "components", "children"};
    for (size_t i = 0; i < list.size(); ++i) {
      LoadContext::Scope item(ctx, i);
      const Json& edit = list[i];
      if (!edit.is_object() || !edit.contains("path") || !edit["path"].is_string())
        ctx.Fail("an edit needs a text \"path\"");
      CheckKeys(edit, kEditKeys, ctx);
      const std::string path = edit["path"].get<std::string>();
      // The path is looked up from the instance's root, in the state earlier edits left it, so the
      // order of the list matters.
      SceneObject* target = object->Find(path);
      if (!target) {
        LoadContext::Scope at(ctx, "path");
        ctx.Fail("no object at path " + QuoteText(path) + " in the instance");
      }
      ApplyNode(edit, scene, *target, ctx, true);
    }
  }
  return *object;
}

// Refuses keys outside `keys`, so a misspelt one fails instead of being ignored. `node` must be a
// JSON object, because key() throws for iterators over anything else.
void AssetDatabase::CheckKeys(const Json& node, std::span<const char* const> keys,
                              LoadContext& ctx) {
  for (auto it = node.begin(); it != node.end(); ++it) {
    bool known = false;
    for (const char* k : keys)
      known |= it.key() == k;
    if (!known) {
      LoadContext::Scope at(ctx, it.key());
      ctx.Fail("unknown key " + QuoteText(it.key()) + " of an object");
    }
  }
}

// Applies the keys that are present and leaves the rest of the object alone. BuildNode uses it for
// a new node and, with `edit` true, for an object already inside an instance.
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
    // The first layer met may cause the layer settings file to be read, through Layers().
    object.SetLayer(ReadLayer(node["layer"], Layers(), ctx));
  }
  // The transform parts are read into locals because they must go through the object's setters,
  // unlike the plain name and tag members.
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
        ctx.Fail("unknown type " + QuoteText(typeName));
      }
      if (type->Kind() != TypeKind::Component || !type->CanCreate()) {
        LoadContext::Scope at(ctx, "type");
        ctx.Fail(QuoteText(typeName) + " is a " + KindName(type->Kind()) +
                 (type->CanCreate() ? "" : " that cannot be created") + ", not a component");
      }
      // An edit changes the instance's own component of the type; anything else adds one.
      Component* attached = nullptr;
      if (edit) {
        // Takes the first component of exactly this type; a derived type does not match. Two
        // entries of one type in the same edit therefore both change the same component.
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
      // The cast fixes which base the untyped owner pointer refers to; CheckRequired passes the
      // same base to isSet.
      ReadFields(*type, static_cast<Component*>(attached), c, ctx, {"type", "enabled"});
      // The place is stored as text now because the scopes that form it are gone when
      // CheckRequired runs. Components reached by an edit are listed too, so their required fields
      // are checked again for this file.
      if (loading_)
        loading_->emplace_back(attached, ctx.Pointer());
    }
  }
  // Children are added in both modes. An edit that lists a child with an existing name makes
  // another object; changing the existing one takes an edit with its path.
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

// Must run after RunDeferred, since a field may be set only by deferred work. It throws with the
// stored place rather than through ctx.Fail, whose current place no longer points at the
// component. The first unset field ends the check.
void AssetDatabase::CheckRequired(const std::vector<std::pair<Component*, std::string>>& loaded,
                                  LoadContext& ctx) {
  for (const auto& [component, pointer] : loaded) {
    const TypeInfo* type = TypeRegistry::Instance().TypeOf(*component);
    for (const FieldInfo& f : type->Fields()) {
      if (f.required && !f.isSet(static_cast<const Component*>(component))) {
        throw ContentError(
            ctx.File(), pointer,
            "required field " + QuoteText(f.name) + " of " + type->Name() + " is not set");
      }
    }
  }
}

// Returns the kept template or builds it into the prototype scene. While a template is being
// built, a request for the same path gets the unfinished one, which callers detect with IsBuilt.
std::shared_ptr<const Template> AssetDatabase::LoadTemplate(const std::string& path,
                                                            const LoadContext* referrer) {
  if (auto it = templates_.find(path); it != templates_.end())
    return it->second;
  Json json = ReadJson(path, referrer);
  // Taken before this template is logged, so that a failure drops it and whatever was kept while
  // it loaded.
  const size_t mark = kept_.size();
  auto t = std::make_shared<Template>(path, nullptr);
  Keep(Kept::Template, path);
  templates_[path] = t;
  Template* raw = t.get();
  // Object paths in the file are looked up under the template's root. There is no root until
  // SetRoot, so lookups before then find nothing.
  LoadContext ctx(*this, path, DepthBelow(referrer), [raw](std::string_view p) -> SceneObject* {
    return raw->IsBuilt() ? raw->Root().Find(p) : nullptr;
  });
  std::vector<std::pair<Component*, std::string>> loaded;
  // Building a node can load another template, so the outer list is set aside and each file's
  // components are checked against their own file.
  auto* outer = loading_;
  loading_ = &loaded;
  try {
    t->SetRoot(&BuildNode(json, *prototypes_, nullptr, ctx));
    // Runs after SetRoot so that the path lookup above can find the objects.
    ctx.RunDeferred();
    CheckRequired(loaded, ctx);
  } catch (...) {
    // `loaded` is a local, so `loading_` must stop pointing at it before the exception leaves.
    loading_ = outer;
    Forget(mark);
    throw;
  }
  loading_ = outer;
  return t;
}

// Returns the kept asset or reads it from its file. The result is only known to be an Asset;
// ReadAssetValue compares it with the type a field declares. A hit may still be in the middle of
// its own reading when the asset leads back to itself.
std::shared_ptr<Asset> AssetDatabase::LoadAsset(const std::string& path,
                                                const LoadContext* referrer) {
  if (auto it = assets_.find(path); it != assets_.end())
    return it->second;
  Json json = ReadJson(path, referrer);
  LoadContext ctx(*this, path, DepthBelow(referrer));
  if (!json.is_object() || !json.contains("type") || !json["type"].is_string()) {
    ctx.Fail("an asset file needs a text \"type\"");
  }
  const std::string typeName = json["type"].get<std::string>();
  const TypeInfo* type = TypeRegistry::Instance().Find(typeName);
  if (!type || type->Kind() != TypeKind::Asset || !type->CanCreate()) {
    LoadContext::Scope at(ctx, "type");
    ctx.Fail(type ? QuoteText(typeName) + " is not an asset type"
                  : "unknown type " + QuoteText(typeName));
  }
  const size_t mark = kept_.size();
  // The static cast checks nothing at run time; the test of Kind above is what makes it valid.
  auto asset = std::static_pointer_cast<Asset>(type->CreateShared());
  asset->SetContentPath(path);
  // Kept before its fields are read: an asset may name itself, and gets itself.
  Keep(Kept::Asset, path);
  assets_[path] = asset;
  try {
    ReadFields(*type, asset.get(), json, ctx, {"type"});
    ctx.RunDeferred();
  } catch (...) {
    // Also drops assets that were completed during this load, as they may hold the failed one.
    Forget(mark);
    throw;
  }
  return asset;
}

// A string names a file whose asset is shared with other users of the path; an object makes a new
// asset that is not kept under any path. Deferred work of an inline asset belongs to the enclosing
// file's context and runs with it.
std::shared_ptr<Asset> AssetDatabase::ReadAssetValue(const Json& value, const TypeInfo& declared,
                                                     LoadContext& ctx) {
  std::shared_ptr<Asset> asset;
  if (value.is_string()) {
    asset = LoadAsset(value.get<std::string>(), &ctx);
  } else if (value.is_object()) {
    // An inline object without "type" is made as the declared type, so the tests below apply to
    // that type as well.
    const TypeInfo* type = &declared;
    if (value.contains("type")) {
      LoadContext::Scope at(ctx, "type");
      if (!value["type"].is_string())
        ctx.Fail("expected a type name");
      type = TypeRegistry::Instance().Find(value["type"].get<std::string>());
      if (!type)
        ctx.Fail("unknown type " + Excerpt(value["type"]));
    }
    if (type->Kind() != TypeKind::Asset || !type->CanCreate()) {
      ctx.Fail(type->Name() + " cannot be made inline");
    }
    if (!type->IsA(declared))
      ctx.Fail(type->Name() + " is not a " + declared.Name());
    asset = std::static_pointer_cast<Asset>(type->CreateShared());
    ReadFields(*type, asset.get(), value, ctx, {"type"});
  } else {
    ctx.Fail("expected an asset path or an inline object, found " + Excerpt(value));
  }
  // typeid on a reference to the object gives its run-time type. The check is needed for the path
  // case, because LoadAsset does not know what the field declares.
  const Asset& made = *asset;
  const TypeInfo* actual = TypeRegistry::Instance().Find(typeid(made));
  if (!actual || !actual->IsA(declared)) {
    ctx.Fail("asset " + QuoteText(asset->ContentPath()) + " is a " +
             (actual ? actual->Name() : std::string("?")) + ", expected " + declared.Name());
  }
  return asset;
}

// Unlike an asset, a record may not lead back to itself: `recordsReading_` holds the paths being
// read, and meeting one again is an error.
std::shared_ptr<Record> AssetDatabase::LoadRecord(const std::string& path, const TypeInfo& declared,
                                                  const LoadContext* referrer) {
  if (auto it = records_.find(path); it != records_.end()) {
    // The record may first have been loaded for a field of another type, so a hit is compared with
    // what this referrer declares.
    const Record& held = *it->second;
    const TypeInfo* actual = TypeRegistry::Instance().Find(typeid(held));
    if (referrer && (!actual || !actual->IsA(declared))) {
      referrer->Fail("record " + QuoteText(path) + " is not a " + declared.Name());
    }
    return it->second;
  }
  // A record is kept only once read, so one that leads back to itself is caught on the way.
  if (recordsReading_.count(path) != 0) {
    if (referrer)
      referrer->Fail("record " + QuoteText(path) + " contains itself");
    throw ContentError(path, "", "the record contains itself");
  }
  Json json = ReadJson(path, referrer);
  // Records and assets loaded on the way are logged before this record is, so the mark has to be
  // taken before reading starts.
  const size_t mark = kept_.size();
  recordsReading_.insert(path);
  try {
    LoadContext ctx(*this, path, DepthBelow(referrer));
    // The file may itself be just a path string; this path then shares the record of the file it
    // names.
    auto record = ReadRecordValue(json, declared, ctx);
    Keep(Kept::Record, path);
    records_[path] = record;
    // The record is already kept here, so deferred work that asks for this path finds it instead
    // of failing as a cycle.
    ctx.RunDeferred();
    recordsReading_.erase(path);
    return record;
  } catch (...) {
    recordsReading_.erase(path);
    Forget(mark);
    throw;
  }
}

// Reads a record given in place or by path. Only the path form is kept and shared; an object gives
// a new record each time.
std::shared_ptr<Record> AssetDatabase::ReadRecordValue(const Json& value, const TypeInfo& declared,
                                                       LoadContext& ctx) {
  if (value.is_string())
    return LoadRecord(value.get<std::string>(), declared, &ctx);
  if (!value.is_object())
    ctx.Fail("expected a record object or path, found " + Excerpt(value));
  const TypeInfo* type = &declared;
  if (value.contains("type")) {
    LoadContext::Scope at(ctx, "type");
    if (!value["type"].is_string())
      ctx.Fail("expected a type name");
    type = TypeRegistry::Instance().Find(value["type"].get<std::string>());
    if (!type)
      ctx.Fail("unknown type " + Excerpt(value["type"]));
    if (!type->IsA(declared))
      ctx.Fail(type->Name() + " is not a " + declared.Name());
  }
  // Also covers the declared type itself, used when the object has no "type".
  if (type->Kind() != TypeKind::Record || !type->CanCreate()) {
    ctx.Fail(type->Name() + " is not a record type");
  }
  auto record = std::static_pointer_cast<Record>(type->CreateShared());
  ReadFields(*type, record.get(), value, ctx, {"type"});
  return record;
}

// Reads the table on first use and keeps it. If reading throws, nothing is stored and the next
// call tries again.
const LayerTable& AssetDatabase::Layers() {
  if (!layers_)
    layers_ = ReadLayers();
  return *layers_;
}

// {"layers": {"Name": number, ...}, "ignoredCollisions": [["Name", "Name"], ...]}
LayerTable AssetDatabase::ReadLayers() {
  LayerTable table;
  // A content without the file keeps the built-in table; one that has it must read it.
  const std::vector<std::string> settings = source_->List("settings");
  if (std::find(settings.begin(), settings.end(), kLayersFile) == settings.end())
    return table;
  const Json json = ReadJson(kLayersFile, nullptr);
  LoadContext ctx(*this, kLayersFile);
  if (!json.is_object())
    ctx.Fail("expected an object");
  static const char* kKeys[] = {"layers", "ignoredCollisions"};
  CheckKeys(json, kKeys, ctx);
  if (json.contains("layers")) {
    LoadContext::Scope at(ctx, "layers");
    if (!json["layers"].is_object())
      ctx.Fail("expected an object of layer numbers by name");
    for (const auto& [name, number] : json["layers"].items()) {
      LoadContext::Scope item(ctx, name);
      if (!number.is_number_integer() || !LayerTable::InRange(number.get<int>()))
        ctx.Fail("a layer number must be in 0..31");
      const int layer = number.get<int>();
      // Together with the next check this keeps names and numbers one to one. If the table has
      // "Water" as 4, then "Water": 4 may be repeated, "Water": 5 fails here, and "Lava": 4 fails
      // below.
      if (const int named = table.Find(name); named >= 0 && named != layer)
        ctx.Fail("layer " + QuoteText(name) + " already has the number " + std::to_string(named));
      if (!table.Name(layer).empty() && table.Name(layer) != name)
        ctx.Fail("layer " + std::to_string(layer) + " is already " + QuoteText(table.Name(layer)));
      table.SetName(layer, name);
    }
  }
  if (json.contains("ignoredCollisions")) {
    LoadContext::Scope at(ctx, "ignoredCollisions");
    const Json& pairs = json["ignoredCollisions"];
    if (!pairs.is_array())
      ctx.Fail("expected a list of layer pairs");
    for (size_t i = 0; i < pairs.size(); ++i) {
      LoadContext::Scope item(ctx, i);
      if (!pairs[i].is_array() || pairs[i].size() != 2)
        ctx.Fail("expected a pair of layers");
      int sides[2];
      for (size_t side = 0; side < 2; ++side) {
        LoadContext::Scope one(ctx, side);
        // Uses the local table, not Layers(), which would call back into this function because
        // nothing is stored yet. The names above are already in it, whatever order the file puts
        // its keys in.
        sides[side] = ReadLayer(pairs[i][side], table, ctx);
      }
      table.SetCollide(sides[0], sides[1], false);
    }
  }
  return table;
}

// Adds the file's objects to `scene`, beside what it already holds. Objects built before a failure
// stay in it.
void AssetDatabase::LoadScene(const std::string& path, Scene& scene) {
  scene.layers = Layers();
  Json json = ReadJson(path, nullptr);
  // Object paths are looked up in the whole scene, not under a single root as for a template.
  LoadContext ctx(*this, path, 0, [&scene](std::string_view p) { return scene.Find(p); });
  if (!json.is_object() || !json.contains("objects") || !json["objects"].is_array()) {
    ctx.Fail("a scene file needs a list \"objects\"");
  }
  for (auto it = json.begin(); it != json.end(); ++it) {
    if (it.key() != "objects") {
      LoadContext::Scope at(ctx, it.key());
      ctx.Fail("unknown key " + QuoteText(it.key()) + " of a scene");
    }
  }
  std::vector<std::pair<Component*, std::string>> loaded;
  auto* outer = loading_;
  loading_ = &loaded;
  // Remembers this file's roots, so the awake step at the end covers them and not others in the
  // scene.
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
  // Waits until all roots are built, so an object can refer to one that comes later in the list.
  ctx.RunDeferred();
  CheckRequired(loaded, ctx);
  // Comes last, so pending awakes run with fields read, deferred work done and required fields
  // checked.
  for (SceneObject* root : roots)
    root->RunPendingAwake();
}

// Each entry into a cache map needs a matching call, or Forget could not remove it after a
// failure.
void AssetDatabase::Keep(Kept kind, const std::string& path) {
  kept_.emplace_back(kind, path);
}

// Undoes the cache entries logged since `mark`, newest first. With 5 entries and a mark of 3 it
// visits 4 and 3; with nothing logged since, the loop does not run. Holders of a shared pointer
// keep their object; only the lookup by path is gone.
void AssetDatabase::Forget(size_t mark) {
  for (size_t i = kept_.size(); i-- > mark;) {
    const auto& [kind, path] = kept_[i];
    switch (kind) {
      case Kept::Template:
        templates_.erase(path);
        break;
      case Kept::Asset:
        assets_.erase(path);
        break;
      case Kept::Record:
        records_.erase(path);
        break;
    }
  }
  kept_.resize(mark);
}

// Loads the layers and the JSON files listed under templates and assets; the first error ends it
// with an exception.
void AssetDatabase::LoadEverything() {
  // Called for its effect, so that bad layer settings fail even when no template names a layer.
  Layers();
  for (const std::string& path : source_->List("templates")) {
    if (path.ends_with(".json"))
      LoadTemplate(path);
  }
  for (const std::string& path : source_->List("assets")) {
    if (!path.ends_with(".json"))
      continue;
    // Parsed here only to learn the type, since records share this folder with assets; the loader
    // chosen below reads the file itself.
    Json json = ReadJson(path, nullptr);
    if (json.is_object() && json.contains("type") && json["type"].is_string()) {
      const TypeInfo* type = TypeRegistry::Instance().Find(json["type"].get<std::string>());
      if (type && type->Kind() == TypeKind::Record) {
        // The record's own type serves as the declared one, as no field is asking for it.
        LoadRecord(path, *type);
        continue;
      }
    }
    // Files without a usable type come here too, and LoadAsset reports what is wrong with them.
    LoadAsset(path);
  }
}

}  // namespace engine
