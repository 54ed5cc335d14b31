#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/render/Material.h"
#include "engine/render/RenderLists.h"

namespace engine {

template <class T>
class TypeBuilder;

/// Base of everything that draws: a renderer draws while it is enabled and its object active.
/// It draws with `sharedMaterial`, which many renderers may share; `GetMaterial()` gives this
/// renderer a copy of its own the first time it is asked, so changes made through it reach no
/// other renderer. While it draws it is on the scene's render lists, under its kind.
class Renderer : public Component {
 public:
  Renderer() = default;
  ~Renderer() override;
  /// Whether the renderer casts shadows on others.
  bool castShadows = true;
  /// Whether shadows fall on it.
  bool receiveShadows = true;
  /// The material it draws with (none: the kind's default look). Writing it directly swaps the
  /// material; the next `GetMaterial()` then copies the new one.
  std::shared_ptr<Material> sharedMaterial;

  /// This renderer's own material: on the first call (and the first after the material was
  /// replaced) a copy of the shared material is made and drawn from then on; the shared one is
  /// left unchanged. None when the renderer has no material.
  Material* GetMaterial();
  /// Replaces the material with `shared` (which the renderer shares again until `GetMaterial()`).
  void SetMaterial(std::shared_ptr<Material> shared);
  /// Whether the renderer has a material.
  bool HasMaterial() const { return sharedMaterial != nullptr; }
  /// Whether `sharedMaterial` is this renderer's own copy.
  bool HasOwnMaterial() const { return sharedMaterial && sharedMaterial == ownMaterial_; }

  /// What it draws (a plain Renderer draws nothing).
  RendererKind Kind() const { return kind_; }

  static void Describe(TypeBuilder<Renderer>& t);

 protected:
  explicit Renderer(RendererKind kind) : kind_(kind) {}
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class RenderLists;

  RendererKind kind_ = RendererKind::None;
  RenderLists* lists_ = nullptr;  // while listed
  size_t listIndex_ = 0;
  std::shared_ptr<Material> ownMaterial_;  // the copy `GetMaterial()` made, while it is drawn
};

}  // namespace engine
