/*
 * Gathers tagged descendants with a recursive walk that appends to one shared list.
 */
#include "game/util/Helper.h"

namespace {

void Collect(const engine::SceneObject& parent, std::string_view tag,
             std::vector<engine::Ref<engine::SceneObject>>& out) {
  for (engine::SceneObject* child : parent.Children()) {
    if (child->tag == tag)
      out.emplace_back(child);
    // Descends whether or not the child matched, so tagged objects nested in other tagged ones are
    // found too.
    Collect(*child, tag, out);
  }
}

}  // namespace

std::vector<engine::Ref<engine::SceneObject>> Helper::GetChildObjectsByTag(
    const engine::SceneObject& parent, std::string_view _tag) {
  std::vector<engine::Ref<engine::SceneObject>> found;
  Collect(parent, _tag, found);
  return found;
}
