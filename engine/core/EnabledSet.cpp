/*
 * Decides whether a scene search would find a component, and which of two components such a search
 * meets first. EnabledSet::First runs both on its members, one as a filter, the other to keep the
 * earliest. Nothing is cached, so the cost grows with hierarchy depth and list lengths.
 */
#include "engine/core/EnabledSet.h"

namespace engine {

namespace {

size_t Depth(const SceneObject* object) {
  size_t depth = 0;
  while ((object = object->Parent()))
    ++depth;
  return depth;
}

template <class List, class Item>
size_t IndexIn(const List& list, const Item* item) {
  const auto found =
      std::find_if(list.begin(), list.end(), [item](const auto& entry) { return &*entry == item; });
  return static_cast<size_t>(found - list.begin());
}

}  // namespace

bool FoundEnabled(const Component& component) {
  if (!component.IsActiveAndEnabled())
    return false;
  const SceneObject* top = &component.Owner();
  while (top->Parent())
    top = top->Parent();
  return !top->IsDestroying();
}

bool ComesBefore(const Component& a, const Component& b) {
  const SceneObject* x = &a.Owner();
  const SceneObject* y = &b.Owner();
  if (x == y)
    return IndexIn(x->Components(), &a) < IndexIn(x->Components(), &b);
  // Up to the same depth (an ancestor comes first), then up to where the two lines part.
  size_t dx = Depth(x);
  size_t dy = Depth(y);
  for (; dx > dy; --dx) {
    x = x->Parent();
    if (x == y)
      return false;
  }
  for (; dy > dx; --dy) {
    y = y->Parent();
    if (y == x)
      return true;
  }
  // The two objects are now distinct and equally deep, so they climb in step; two roots share the
  // null parent, which ends the climb at the latest.
  while (x->Parent() != y->Parent()) {
    x = x->Parent();
    y = y->Parent();
  }
  const auto& siblings = x->Parent() ? x->Parent()->Children() : a.GetScene().Roots();
  return IndexIn(siblings, x) < IndexIn(siblings, y);
}

}  // namespace engine
