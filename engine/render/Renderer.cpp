/*
 * Ties a renderer's place on the scene's render lists to its enabled state, and copies its
 * material only when asked.
 */
#include "engine/render/Renderer.h"

#include "engine/content/TypeBuilder.h"
#include "engine/core/Scene.h"

namespace engine {

Renderer::~Renderer() {
  // A renderer destroyed while still listed would otherwise leave a dangling pointer in the list.
  if (lists_)
    lists_->Remove(*this);
}

void Renderer::OnEnable() {
  GetScene().GetSystem<RenderLists>().Add(*this);
}

void Renderer::OnDisable() {
  if (lists_)
    lists_->Remove(*this);
}

Material* Renderer::GetMaterial() {
  if (!sharedMaterial)
    return nullptr;
  // Replacing sharedMaterial makes this test fail, so an outdated copy is never returned.
  if (!HasOwnMaterial()) {
    ownMaterial_ = std::make_shared<Material>(*sharedMaterial);
    ownMaterial_->SetContentPath("");
    sharedMaterial = ownMaterial_;
  }
  return ownMaterial_.get();
}

void Renderer::SetMaterial(std::shared_ptr<Material> shared) {
  sharedMaterial = std::move(shared);
  ownMaterial_.reset();
}

void Renderer::Describe(TypeBuilder<Renderer>& t) {
  t.Field("castShadows", &Renderer::castShadows);
  t.Field("receiveShadows", &Renderer::receiveShadows);
  t.Field("sharedMaterial", &Renderer::sharedMaterial);
}

}  // namespace engine
