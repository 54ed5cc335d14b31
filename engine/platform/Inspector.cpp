/*
 * Draws a debug window over the running scene with ImGui: a frame-time graph, the object tree,
 * then the selected object. A click in the tree sets the selection, and the same call then edits
 * that object and its components in place, through the field descriptions of the type registry.
 * Draw also stores the window's rectangle, so Covers answers for the latest Draw. Frame times
 * arrive separately and fill a ring that the graph and its mean read.
 */
#include "engine/platform/Inspector.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/content/TypeRegistry.h"
#include "engine/core/Scene.h"

namespace engine::platform {

namespace {

// Draws the editor of one described field; true when the user changed the value.
bool EditField(const FieldInfo& field, void* owner) {
  const char* label = field.name.c_str();
  // The address points into the live object, so the widgets write the field directly and their
  // result only says that it changed. A kind without a case here is shown as read-only text and
  // reports no change.
  switch (field.kind) {
    case FieldKind::Bool:
      return ImGui::Checkbox(label, static_cast<bool*>(field.address(owner)));
    case FieldKind::Int:
      return ImGui::DragInt(label, static_cast<int*>(field.address(owner)));
    case FieldKind::Float:
      return ImGui::DragFloat(label, static_cast<float*>(field.address(owner)), 0.01f);
    case FieldKind::String:
      return ImGui::InputText(label, static_cast<std::string*>(field.address(owner)));
    case FieldKind::Vec2:
      return ImGui::DragFloat2(label, &static_cast<Vec2*>(field.address(owner))->x, 0.01f);
    case FieldKind::Vec3:
      return ImGui::DragFloat3(label, &static_cast<Vec3*>(field.address(owner))->x, 0.01f);
    case FieldKind::Color:
      return ImGui::ColorEdit4(label, &static_cast<Color*>(field.address(owner))->r);
    default:
      ImGui::LabelText(label, "%s", field.describe(owner).c_str());
      return false;
  }
}

}  // namespace

void Inspector::RecordFrameTime(float seconds) {
  // The newest time overwrites the oldest: after slot 239 comes slot 0. Until the ring is full the
  // unused slots are zero, so the sum of the whole array is still the sum of the recorded times.
  frameMs_[nextFrame_] = seconds * 1000.0f;
  nextFrame_ = (nextFrame_ + 1) % kFrameHistory;
  recorded_ = std::min(recorded_ + 1, kFrameHistory);
}

bool Inspector::Covers(Vec2 windowPoint) const {
  return drawn_ && windowPoint.x >= windowMin_.x && windowPoint.y >= windowMin_.y &&
         windowPoint.x < windowMax_.x && windowPoint.y < windowMax_.y;
}

void Inspector::DrawTree(SceneObject& object) {
  // A copy: an edit further down may add objects while the tree is walked.
  const std::vector<SceneObject*> children = object.Children();
  ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
  // A leaf pushes nothing onto ImGui's tree stack, which is why TreePop below runs only for an
  // open object with children.
  if (children.empty())
    flags |= ImGuiTreeNodeFlags_Leaf | ImGuiTreeNodeFlags_NoTreePushOnOpen;
  if (selected_ == &object)
    flags |= ImGuiTreeNodeFlags_Selected;
  if (!object.ActiveInHierarchy())
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  // The object's address is the widget's identity, so objects of the same name stay apart.
  const bool open = ImGui::TreeNodeEx(&object, flags, "%s", object.name.c_str());
  if (!object.ActiveInHierarchy())
    ImGui::PopStyleColor();
  // A click on the arrow only opens or closes the node and leaves the selection alone.
  if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen())
    selected_ = &object;
  if (open && !children.empty()) {
    for (SceneObject* child : children)
      DrawTree(*child);
    ImGui::TreePop();
  }
}

void Inspector::DrawComponent(Component& component, int index) {
  // Two components of one type have the same header text, so the index keeps their widgets apart.
  ImGui::PushID(index);
  if (ImGui::CollapsingHeader(component.TypeName().c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
    bool enabled = component.Enabled();
    if (ImGui::Checkbox("enabled", &enabled))
      component.SetEnabled(enabled);
    const TypeInfo* type = TypeRegistry::Instance().Find(typeid(component));
    if (!type) {
      ImGui::TextDisabled("no described fields");
    } else {
      // Field owners are the component seen as its root base.
      void* owner = static_cast<Component*>(&component);
      for (const FieldInfo& field : type->Fields()) {
        ImGui::PushID(field.name.c_str());
        if (EditField(field, owner))
          component.OnValidate();
        ImGui::PopID();
      }
    }
  }
  ImGui::PopID();
}

void Inspector::DrawSelected(SceneObject& object) {
  ImGui::InputText("name", &object.name);
  bool active = object.ActiveSelf();
  if (ImGui::Checkbox("active", &active))
    object.SetActive(active);
  ImGui::LabelText("tag", "%s", object.tag.c_str());
  ImGui::LabelText("layer", "%d", object.Layer());
  Vec3 position = object.LocalPosition();
  if (ImGui::DragFloat3("position", &position.x, 0.01f))
    object.SetLocalPosition(position);
  // The angles are derived from the stored rotation on each draw and written back only after an
  // edit, so merely showing an object does not alter its rotation.
  Vec3 rotation = ToEulerDegrees(object.LocalRotation());
  if (ImGui::DragFloat3("rotation", &rotation.x, 0.5f))
    object.SetLocalRotation(EulerDegrees(rotation));
  Vec3 scale = object.LocalScale();
  if (ImGui::DragFloat3("scale", &scale.x, 0.01f))
    object.SetLocalScale(scale);
  // The pointers are gathered first, so that an edit that adds a component does not disturb the
  // walk.
  std::vector<Component*> components;
  for (const auto& c : object.Components())
    components.push_back(c.get());
  for (size_t i = 0; i < components.size(); ++i)
    DrawComponent(*components[i], static_cast<int>(i));
}

void Inspector::Draw(Scene& scene) {
  // Cleared first, so that a hidden inspector covers no point.
  drawn_ = false;
  if (!visible)
    return;
  ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(380, 560), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowBgAlpha(0.92f);
  if (ImGui::Begin("Inspector", &visible)) {
    float total = 0;
    for (float ms : frameMs_)
      total += ms;
    char overlay[48];
    std::snprintf(overlay, sizeof overlay, "frame %.2f ms (mean of %zu)",
                  recorded_ > 0 ? total / static_cast<float>(recorded_) : 0.0f, recorded_);
    ImGui::PlotLines("##frames", frameMs_.data(), static_cast<int>(kFrameHistory),
                     static_cast<int>(nextFrame_), overlay, 0.0f, 50.0f,
                     ImVec2(ImGui::GetContentRegionAvail().x, 70));
    if (ImGui::CollapsingHeader("Scene", ImGuiTreeNodeFlags_DefaultOpen)) {
      ImGui::BeginChild("tree", ImVec2(0, 200), true);
      const std::vector<SceneObject*> roots = scene.Roots();
      for (SceneObject* root : roots)
        DrawTree(*root);
      ImGui::EndChild();
    }
    if (SceneObject* object = selected_.Get()) {
      DrawSelected(*object);
    } else {
      ImGui::TextDisabled("Select an object in the tree.");
    }
  }
  // The rectangle is read before End, while this is still ImGui's current window. End follows
  // whether or not Begin returned true, as ImGui demands.
  const ImVec2 pos = ImGui::GetWindowPos();
  const ImVec2 size = ImGui::GetWindowSize();
  windowMin_ = Vec2(pos.x, pos.y);
  windowMax_ = Vec2(pos.x + size.x, pos.y + size.y);
  drawn_ = true;
  ImGui::End();
}

}  // namespace engine::platform
