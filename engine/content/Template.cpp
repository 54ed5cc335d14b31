#include "engine/content/Template.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/content/LoadContext.h"
#include "engine/content/TypeRegistry.h"
#include "engine/core/Component.h"
#include "engine/core/Scene.h"

namespace engine {

/// A copy's steps in the order it makes them: each object, then its components, then its
/// children the same way (so the copies' instance numbers and update order follow the
/// prototype's), with each step's source found once.
struct Template::CopyPlan {
  struct Step {
    const SceneObject* object = nullptr;   // an object to create, or the owner of `component`
    const Component* component = nullptr;  // a component to attach (with `type`), or none
    const TypeInfo* type = nullptr;
    int32_t owner = -1;  // the step that made the parent object (-1: the copy's own parent)
    // An object's components and children, so its lists grow once.
    uint32_t components = 0;
    uint32_t children = 0;
  };
  std::vector<Step> steps;
  // Each step's source with the step's place, sorted by address, for references to follow.
  std::vector<std::pair<const Object*, uint32_t>> sources;
};

namespace {

void AddSteps(const SceneObject& object, int32_t parent, Template::CopyPlan& plan) {
  const auto self = static_cast<int32_t>(plan.steps.size());
  plan.steps.push_back({&object, nullptr, nullptr, parent});
  plan.steps.back().children = static_cast<uint32_t>(object.Children().size());
  for (const auto& c : object.Components()) {
    const TypeInfo* type = TypeRegistry::Instance().TypeOf(*c);
    if (type && type->CanCreate()) {
      plan.steps.push_back({&object, c.get(), type, self});
      ++plan.steps[static_cast<size_t>(self)].components;
    }
  }
  for (const SceneObject* child : object.Children())
    AddSteps(*child, self, plan);
}

// The copies of one instantiation, kept from one to the next; a copy made while another is
// being made (none is today) takes a fresh list.
std::vector<Object*>& SpareCopies() {
  static std::vector<Object*> spare;
  return spare;
}

}  // namespace

Template::Template(std::string path, SceneObject* root) : path_(std::move(path)), root_(root) {}

Template::~Template() = default;

void Template::SetRoot(SceneObject* root) {
  root_ = root;
  plan_.reset();
}

const Template::CopyPlan& Template::Plan() const {
  if (!plan_) {
    auto plan = std::make_unique<CopyPlan>();
    AddSteps(Root(), -1, *plan);
    for (size_t i = 0; i < plan->steps.size(); ++i) {
      const CopyPlan::Step& step = plan->steps[i];
      const Object* source = step.component ? static_cast<const Object*>(step.component)
                                            : static_cast<const Object*>(step.object);
      plan->sources.emplace_back(source, static_cast<uint32_t>(i));
    }
    std::sort(plan->sources.begin(), plan->sources.end(), [](const auto& a, const auto& b) {
      return std::less<const Object*>()(a.first, b.first);
    });
    plan_ = std::move(plan);
  }
  return *plan_;
}

SceneObject& CopyTemplate(Scene& scene, const Template& source, SceneObject* parent) {
  const Template::CopyPlan& plan = source.Plan();
  std::vector<Object*> copies = std::exchange(SpareCopies(), {});
  copies.resize(plan.steps.size());
  // Objects and components first; fields after, once every copy exists, so references into
  // the template can follow the copy.
  for (size_t i = 0; i < plan.steps.size(); ++i) {
    const Template::CopyPlan::Step& step = plan.steps[i];
    SceneObject* owner = step.owner < 0
                             ? parent
                             : static_cast<SceneObject*>(copies[static_cast<size_t>(step.owner)]);
    if (step.component) {
      std::unique_ptr<Component> made = step.type->CreateComponent();
      made->SetEnabled(step.component->Enabled());
      copies[i] = owner->Attach(std::move(made), false);
      continue;
    }
    const SceneObject& from = *step.object;
    SceneObject& copy = scene.CreateObject(from.name, owner);
    copy.Reserve(step.components, step.children);
    copy.tag = from.tag;
    copy.SetLayer(from.Layer());
    copy.SetActive(from.ActiveSelf());
    copy.SetLocalPosition(from.LocalPosition());
    copy.SetLocalRotation(from.LocalRotation());
    copy.SetLocalScale(from.LocalScale());
    copies[i] = &copy;
  }
  CloneContext ctx(plan.sources, copies);
  for (size_t i = 0; i < plan.steps.size(); ++i) {
    const Template::CopyPlan::Step& step = plan.steps[i];
    if (!step.component)
      continue;
    const void* s = step.component;
    void* d = static_cast<Component*>(copies[i]);
    for (const FieldInfo& f : step.type->Fields())
      f.copy(s, d, ctx);
  }
  auto& root = static_cast<SceneObject&>(*copies.front());
  copies.clear();
  SpareCopies() = std::move(copies);
  return root;
}

SceneObject& Instantiate(Scene& scene, const Template& source, SceneObject* parent) {
  SceneObject& root = CopyTemplate(scene, source, parent);
  root.RunPendingAwake();
  return root;
}

}  // namespace engine
