#include "engine/content/Template.h"

#include <utility>
#include <vector>

#include "engine/content/LoadContext.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/Component.h"
#include "engine/core/Scene.h"

namespace engine {

namespace {

using ComponentPairs = std::vector<std::pair<const Component*, Component*>>;

// Copies the objects and components of the prototype subtree; fields come after, once every
// copy exists, so references into the template can follow the copy.
SceneObject& CloneObject(const SceneObject& source, Scene& scene, SceneObject* parent,
                         CloneContext& ctx, ComponentPairs& components) {
  SceneObject& copy = scene.CreateObject(source.name, parent);
  copy.tag = source.tag;
  copy.layer = source.layer;
  copy.SetActive(source.ActiveSelf());
  copy.SetLocalPosition(source.LocalPosition());
  copy.SetLocalRotation(source.LocalRotation());
  copy.SetLocalScale(source.LocalScale());
  ctx.Add(&source, &copy);
  for (const auto& c : source.Components()) {
    const TypeInfo* type = TypeRegistry::Instance().TypeOf(*c);
    if (!type || !type->CanCreate())
      continue;
    std::unique_ptr<Component> made = type->CreateComponent();
    made->SetEnabled(c->Enabled());
    Component* attached = copy.Attach(std::move(made), false);
    ctx.Add(c.get(), attached);
    components.emplace_back(c.get(), attached);
  }
  for (const SceneObject* child : source.Children()) {
    CloneObject(*child, scene, &copy, ctx, components);
  }
  return copy;
}

}  // namespace

SceneObject& CopyTemplate(Scene& scene, const Template& source, SceneObject* parent) {
  CloneContext ctx;
  ComponentPairs components;
  SceneObject& root = CloneObject(source.Root(), scene, parent, ctx, components);
  for (const auto& [from, to] : components) {
    const void* s = static_cast<const Component*>(from);
    void* d = static_cast<Component*>(to);
    for (const FieldInfo& f : TypeRegistry::Instance().TypeOf(*from)->Fields())
      f.copy(s, d, ctx);
  }
  return root;
}

SceneObject& Instantiate(Scene& scene, const Template& source, SceneObject* parent) {
  SceneObject& root = CopyTemplate(scene, source, parent);
  root.RunPendingAwake();
  return root;
}

}  // namespace engine
