#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class AssetDatabase;
class Object;
class SceneObject;

/// State of loading one content file: where in the JSON the reader is (for error messages),
/// how object paths resolve, and the references to resolve once the whole tree exists.
class LoadContext {
 public:
  using ObjectFinder = std::function<SceneObject*(std::string_view path)>;

  /// `depth`: how many levels down the file's values start (0 for a file loaded on its own,
  /// one more than the place that names it otherwise).
  LoadContext(AssetDatabase& assets, std::string file, int depth = 0, ObjectFinder findObject = {})
      : assets_(assets),
        file_(std::move(file)),
        depth_(depth),
        findObject_(std::move(findObject)) {}

  AssetDatabase& Assets() const { return assets_; }
  const std::string& File() const { return file_; }
  /// The JSON pointer of the value being read ("/components/1/moveSpeed").
  std::string Pointer() const;
  /// How many levels down the value being read is, counting the files that lead to it.
  int Depth() const { return depth_ + static_cast<int>(segments_.size()); }
  /// A member name as one segment of a JSON pointer: "~" and "/" escaped, a long name cut short.
  static std::string PointerSegment(std::string_view member);

  /// Enters a member or an array element for the lifetime of the scope.
  class Scope {
   public:
    Scope(LoadContext& ctx, std::string_view member);
    Scope(LoadContext& ctx, size_t index);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    LoadContext& ctx_;
  };

  /// Stops loading with a fault at the current place.
  [[noreturn]] void Fail(const std::string& problem) const;

  /// Runs `fixup` after the whole tree is built, with the current place restored for errors.
  void Defer(std::function<void()> fixup);
  /// Runs the deferred fixups (each may defer more; they run too).
  void RunDeferred();

  /// The object a path names (relative to the template root, or from the scene top).
  SceneObject* FindObject(std::string_view path) const;
  void SetObjectFinder(ObjectFinder finder) { findObject_ = std::move(finder); }

 private:
  AssetDatabase& assets_;
  std::string file_;
  int depth_;
  ObjectFinder findObject_;
  std::vector<std::string> segments_;
  std::vector<std::pair<std::vector<std::string>, std::function<void()>>> deferred_;
};

/// Maps the objects and components of a template's prototype to their copies while the
/// template is instantiated; references into the template follow the copy, others stay.
class CloneContext {
 public:
  /// `sources`: each copied part of the prototype with its place in `copies`, sorted by address.
  CloneContext(std::span<const std::pair<const Object*, uint32_t>> sources,
               std::span<Object* const> copies)
      : sources_(sources), copies_(copies) {}
  /// The copy of `source`, or `source` itself when it lies outside the template.
  Object* Map(const Object* source) const;

 private:
  std::span<const std::pair<const Object*, uint32_t>> sources_;
  std::span<Object* const> copies_;
};

}  // namespace engine
