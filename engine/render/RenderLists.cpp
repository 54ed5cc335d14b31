/*
 * Keeps each renderer's back pointer and index in step with its slot; the destructor clears the
 * pointers, so renderers that outlive the lists skip Remove.
 */
#include "engine/render/RenderLists.h"

#include "engine/render/Renderer.h"

namespace engine {

RenderLists::~RenderLists() {
  for (std::vector<Renderer*>& list : lists_) {
    for (Renderer* r : list)
      r->lists_ = nullptr;
  }
}

void RenderLists::Add(Renderer& renderer) {
  if (renderer.lists_)
    return;
  std::vector<Renderer*>& list = lists_[static_cast<size_t>(renderer.Kind())];
  renderer.lists_ = this;
  renderer.listIndex_ = list.size();
  list.push_back(&renderer);
}

void RenderLists::Remove(Renderer& renderer) {
  if (renderer.lists_ != this)
    return;
  std::vector<Renderer*>& list = lists_[static_cast<size_t>(renderer.Kind())];
  Renderer* last = list.back();
  // Filling the gap from the end avoids shifting: removing A from [A, B, C] leaves [C, B], with
  // C's index now 0.
  list[renderer.listIndex_] = last;
  last->listIndex_ = renderer.listIndex_;
  list.pop_back();
  renderer.lists_ = nullptr;
}

}  // namespace engine
