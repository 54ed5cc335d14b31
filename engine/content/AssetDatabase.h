#pragma once

// How content loads. Each file goes through the same five steps, in this order:
//  1. Read the JSON: the ContentSource hands over the file's text (a regular file within the
//     size limit), parsed into one document within the depth limit (ContentJson.h and
//     ContentLimits.h).
//  2. Build nodes: BuildNode makes the objects of a template or scene file top down, copying
//     each template a node names (CopyTemplate, Template.cpp) and reading component fields
//     through their FieldTraits (counts and times held to their limits). A template, asset or
//     record named by path is loaded on the spot, through these same steps, and kept for every
//     later reference to that path; a template that copies itself or a record that leads back
//     to itself is a fault.
//  3. Deferred fix-ups: references by object path and callback bindings wait until the whole
//     tree of the file exists, then LoadContext::RunDeferred resolves them.
//  4. Required-field checks: every component the file built must have its required fields set.
//  5. Awake: a scene's objects run Awake and OnEnable once the whole scene is built. A
//     template's prototype never wakes; each copy wakes inside Instantiate.
// The first fault anywhere stops the load with a ContentError naming the file and JSON pointer.

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/content/ContentSource.h"
#include "engine/content/Record.h"
#include "engine/content/Template.h"
#include "engine/core/LayerTable.h"

namespace engine {

class LoadContext;
class Scene;
class TypeInfo;

/// The loaded content of one run: templates, settings assets and shared records, each loaded
/// once per path and shared by every reference. It owns the prototype trees of the templates
/// and must outlive every scene built from it. Every fault throws ContentError.
class AssetDatabase {
 public:
  explicit AssetDatabase(std::unique_ptr<ContentSource> source);
  ~AssetDatabase();
  AssetDatabase(const AssetDatabase&) = delete;
  AssetDatabase& operator=(const AssetDatabase&) = delete;

  /// The template at `path`; `referrer` (when given) is blamed for a missing file.
  std::shared_ptr<const Template> LoadTemplate(const std::string& path,
                                               const LoadContext* referrer = nullptr);
  /// The settings asset at `path` (its file names its type).
  std::shared_ptr<Asset> LoadAsset(const std::string& path, const LoadContext* referrer = nullptr);
  /// A shared record kept in a file of its own (its file may name a derived type).
  std::shared_ptr<Record> LoadRecord(const std::string& path, const TypeInfo& declared,
                                     const LoadContext* referrer = nullptr);
  /// Builds the objects of a scene file into `scene`, then runs their Awake and OnEnable.
  void LoadScene(const std::string& path, Scene& scene);
  /// Loads every template, asset and scene of the content (a check for level designers).
  void LoadEverything();

  const ContentSource& Source() const { return *source_; }

  /// The content's layer names and collision matrix, read once from `kLayersFile`; the built-in
  /// table when the content has no such file. LoadScene gives it to the scene.
  const LayerTable& Layers();
  static constexpr const char* kLayersFile = "settings/layers.json";

  /// Builds one object node (and its subtree) of `ctx`'s file under `parent`. Used for template
  /// and scene files alike; Awake is left to the caller. A node naming a `template` may list
  /// `edits`: each names an object of the instance by its `path` and changes its keys, its
  /// components of the types given (adding those it lacks) and adds children.
  SceneObject& BuildNode(const nlohmann::json& node, Scene& scene, SceneObject* parent,
                         LoadContext& ctx);
  /// Reads the described fields of `owner` from a JSON object, skipping `reserved` keys.
  static void ReadFields(const TypeInfo& type, void* owner, const nlohmann::json& object,
                         LoadContext& ctx, std::initializer_list<const char*> reserved);
  /// Reads a settings asset given inline or by path, checking it is a `declared`.
  std::shared_ptr<Asset> ReadAssetValue(const nlohmann::json& value, const TypeInfo& declared,
                                        LoadContext& ctx);
  /// Reads a shared record given inline or by path, checking it is a `declared`.
  std::shared_ptr<Record> ReadRecordValue(const nlohmann::json& value, const TypeInfo& declared,
                                          LoadContext& ctx);

 private:
  LayerTable ReadLayers();
  nlohmann::json ReadJson(const std::string& path, const LoadContext* referrer);
  static void CheckKeys(const nlohmann::json& node, std::span<const char* const> keys,
                        LoadContext& ctx);
  // Reads a node's keys onto `object`; in an edit, components change those of their type.
  void ApplyNode(const nlohmann::json& node, Scene& scene, SceneObject& object, LoadContext& ctx,
                 bool edit);
  void CheckRequired(const std::vector<std::pair<Component*, std::string>>& loaded,
                     LoadContext& ctx);
  // What was kept, in order, so a load that fails can take back everything it added: a
  // template, asset or record that names a half-built one is never left behind.
  enum class Kept { Template, Asset, Record };
  void Keep(Kept kind, const std::string& path);
  void Forget(size_t mark);

  std::unique_ptr<ContentSource> source_;
  std::unique_ptr<Scene> prototypes_;
  std::optional<LayerTable> layers_;
  std::unordered_map<std::string, std::shared_ptr<Template>> templates_;
  std::unordered_map<std::string, std::shared_ptr<Asset>> assets_;
  std::unordered_map<std::string, std::shared_ptr<Record>> records_;
  std::vector<std::pair<Kept, std::string>> kept_;
  std::unordered_set<std::string> recordsReading_;  // records whose files are being read
  // Components built by the load in progress, with their JSON pointers, for required checks.
  std::vector<std::pair<Component*, std::string>>* loading_ = nullptr;
};

}  // namespace engine
