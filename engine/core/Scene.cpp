#include "engine/core/Scene.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Assert.h"

namespace engine {

Scene::Scene() = default;

Scene::~Scene() {
  tearingDown_ = true;
  // Every object goes through the same disable and destroy path as during play, so listeners
  // leave shared channels and bodies leave the physics world before the systems go.
  while (!roots_.empty())
    DestroyNow(*roots_.back());
  pendingDestroy_.clear();
}

void Scene::WatchMoves(SceneObject& object, uint32_t key) {
  ENGINE_ASSERT(&object.GetScene() == this && object.moveWatch_ == SceneObject::kNotWatched &&
                    key != SceneObject::kNotWatched,
                "an object of this scene is watched once, under a key");
  object.moveWatch_ = key;
  // Room for every watched object on the list, taken as watching starts, so that listing moves
  // allocates nothing in the middle of play.
  if (++watchedObjects_ > moved_.capacity())
    moved_.reserve(std::max(watchedObjects_, 2 * moved_.capacity()));
  if (object.movedSlot_ < 0)
    ListMoved(object);
}

void Scene::UnwatchMoves(SceneObject& object) {
  ENGINE_ASSERT(object.moveWatch_ != SceneObject::kNotWatched,
                "only a watched object is unwatched");
  object.moveWatch_ = SceneObject::kNotWatched;
  --watchedObjects_;
  if (object.movedSlot_ >= 0)
    UnlistMoved(object);
}

void Scene::TakeMoves(std::vector<uint32_t>& keys) {
  keys.clear();
  keys.reserve(moved_.capacity());
  for (SceneObject* o : moved_) {
    o->UpdateWorld();
    o->movedSlot_ = -1;
    keys.push_back(o->moveWatch_);
  }
  moved_.clear();
}

void Scene::ListMoved(SceneObject& object) {
  object.movedSlot_ = static_cast<int64_t>(moved_.size());
  moved_.push_back(&object);
}

void Scene::UnlistMoved(SceneObject& object) {
  const auto slot = static_cast<size_t>(object.movedSlot_);
  ENGINE_ASSERT(slot < moved_.size() && moved_[slot] == &object,
                "a listed object is in its place on the list");
  moved_[slot] = moved_.back();
  moved_[slot]->movedSlot_ = static_cast<int64_t>(slot);
  moved_.pop_back();
  object.movedSlot_ = -1;
}

SceneObject& Scene::CreateObject(std::string name, SceneObject* parent) {
  auto* object = new SceneObject(*this, std::move(name));
  ++objectCount_;
  object->parent_ = parent;
  if (parent) {
    parent->children_.push_back(object);
    object->activeInHierarchy_ = parent->activeInHierarchy_;
  } else {
    roots_.push_back(object);
  }
  return *object;
}

void Scene::Destroy(SceneObject& object, float delay) {
  if (delay > 0) {
    delayedDestroy_.push_back({Ref<SceneObject>(&object), time.time + delay});
    return;
  }
  if (object.destroying_)
    return;
  object.destroying_ = true;
  pendingDestroy_.push_back(Ref<SceneObject>(&object));
}

void Scene::Destroy(Component& component) {
  if (std::find(pendingComponentDestroy_.begin(), pendingComponentDestroy_.end(), &component) ==
      pendingComponentDestroy_.end()) {
    pendingComponentDestroy_.push_back(&component);
  }
}

SceneObject* Scene::Find(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  for (SceneObject* root : roots_) {
    if (root->name != first)
      continue;
    return slash == std::string_view::npos ? root : root->Find(path.substr(slash + 1));
  }
  return nullptr;
}

void Scene::Step(float dt, const std::function<void()>& afterStarts) {
  ENGINE_ASSERT(std::isfinite(dt) && dt >= 0, "a frame lasts a finite, non-negative time");
  time.deltaTime = dt;
  time.time += dt;
  ++time.frameCount;
  RunStarts();
  if (afterStarts)
    afterStarts();
  RunUpdates();
  for (size_t i = 0; i < systems_.size(); ++i)
    systems_[i].system->Step(dt);
  routines_.ResumeDue();
  FlushDestroyed();
}

Scene::UpdateSlot* Scene::UpdateSlotOf(int order) {
  const auto at = std::lower_bound(updates_.begin(), updates_.end(), order,
                                   [](const UpdateSlot& slot, int o) { return slot.order < o; });
  return at != updates_.end() && at->order == order ? &*at : nullptr;
}

void Scene::ListUpdate(Component& c) {
  if (!c.updates_)
    return;
  const int order = c.InstanceId();
  const auto at = std::lower_bound(updates_.begin(), updates_.end(), order,
                                   [](const UpdateSlot& slot, int o) { return slot.order < o; });
  if (at != updates_.end() && at->order == order) {
    at->component = &c;  // taken off and back on before the list closed up: its slot is there
    return;
  }
  const auto slot = static_cast<size_t>(at - updates_.begin());
  updates_.insert(at, {order, &c});
  // A slot the pass has gone past pushes the pass's place along with it.
  if (updating_ && slot <= updateCursor_)
    ++updateCursor_;
}

void Scene::UnlistUpdate(Component& c) {
  UpdateSlot* slot = UpdateSlotOf(c.InstanceId());
  if (!slot || slot->component != &c)
    return;
  slot->component = nullptr;
  updateSlotsEmptied_ = true;
}

void Scene::QueueStart(Component& c) {
  if (c.startQueued_)
    return;
  c.startQueued_ = true;
  startQueue_.push_back(&c);
}

void Scene::RunStarts() {
  if (startQueue_.empty())
    return;
  // The two buffers trade places, so the queue keeps its storage from frame to frame; starts
  // queued by these Start calls wait in the other one for the next call.
  std::vector<Component*> queue = std::move(spareStartQueue_);
  queue.swap(startQueue_);
  for (Component* c : queue) {
    c->startQueued_ = false;
    if (c->started_ || !c->awoken_ || !c->IsActiveAndEnabled())
      continue;
    c->started_ = true;
    if (c->enabledCalled_)
      ListUpdate(*c);
    c->Start();
  }
  queue.clear();
  spareStartQueue_ = std::move(queue);
}

void Scene::RunUpdates() {
  updating_ = true;
  for (updateCursor_ = 0; updateCursor_ < updates_.size(); ++updateCursor_) {
    Component* c = updates_[updateCursor_].component;
    if (!c)
      continue;
    c->Update();
    if (!c->updates_)
      UnlistUpdate(*c);
  }
  updating_ = false;
  if (updateSlotsEmptied_) {
    std::erase_if(updates_, [](const UpdateSlot& slot) { return !slot.component; });
    updateSlotsEmptied_ = false;
  }
}

void Scene::FlushDestroyed() {
  if (!delayedDestroy_.empty()) {
    std::vector<DelayedDestroy> due;
    auto keep = std::partition(
        delayedDestroy_.begin(), delayedDestroy_.end(),
        [this](const DelayedDestroy& d) { return time.time < d.dueTime - kTimeEpsilon; });
    due.assign(keep, delayedDestroy_.end());
    delayedDestroy_.erase(keep, delayedDestroy_.end());
    for (const DelayedDestroy& d : due) {
      if (SceneObject* o = d.object.Get())
        Destroy(*o);
    }
  }
  while (!pendingComponentDestroy_.empty()) {
    std::vector<Component*> batch;
    batch.swap(pendingComponentDestroy_);
    for (Component* c : batch) {
      SceneObject& owner = *c->owner_;
      if (owner.destroying_)
        continue;  // goes with its object
      if (c->enabledCalled_)
        c->RunDisable();
      if (c->awoken_)
        c->OnDestroy();
      c->destroyed_ = true;
      auto& list = owner.components_;
      const auto it =
          std::find_if(list.begin(), list.end(),
                       [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
      ENGINE_ASSERT(it != list.end(), "a component is removed from the object that owns it");
      list.erase(it);
    }
  }
  while (!pendingDestroy_.empty()) {
    std::vector<Ref<SceneObject>> batch;
    batch.swap(pendingDestroy_);
    for (const Ref<SceneObject>& ref : batch) {
      SceneObject* o = ref.Get();
      if (!o)
        continue;  // went with an ancestor earlier in this batch
      // An object whose ancestor is also marked goes with that ancestor.
      bool ancestorMarked = false;
      for (SceneObject* p = o->parent_; p; p = p->parent_)
        ancestorMarked |= p->destroying_;
      if (!ancestorMarked)
        DestroyNow(*o);
    }
  }
}

namespace {

void MarkSubtree(SceneObject& o, std::vector<SceneObject*>& order) {
  order.push_back(&o);
  for (SceneObject* child : o.Children())
    MarkSubtree(*child, order);
}

}  // namespace

void Scene::DestroyNow(SceneObject& object) {
  std::vector<SceneObject*> subtree;
  MarkSubtree(object, subtree);
  for (SceneObject* o : subtree)
    o->destroying_ = true;
  // While nothing is created or moved, every child is one of the subtree marked here.
  const int instancesBefore = lastInstanceId_;
  const uint64_t movesBefore = hierarchyChanges_;
  // Disable first, in hierarchy order, then OnDestroy, then delete children before parents.
  for (SceneObject* o : subtree) {
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      if (c.enabledCalled_)
        c.RunDisable();
    }
    routines_.StopOwnedBy(*o);
  }
  for (SceneObject* o : subtree) {
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      if (c.awoken_ && !c.destroyed_)
        c.OnDestroy();
      c.destroyed_ = true;
    }
  }
  auto& siblings = object.parent_ ? object.parent_->children_ : roots_;
  const auto it = std::find(siblings.begin(), siblings.end(), &object);
  ENGINE_ASSERT(it != siblings.end(), "an object is among its parent's children");
  siblings.erase(it);
  object.parent_ = nullptr;
  object.MarkWorldStale();
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    SceneObject* o = *it;
    // A late OnDestroy may have parented a new object here; it goes too.
    const bool mayHaveExtras =
        lastInstanceId_ != instancesBefore || hierarchyChanges_ != movesBefore;
    for (SceneObject* extra :
         mayHaveExtras ? std::vector<SceneObject*>(o->children_) : std::vector<SceneObject*>()) {
      if (std::find(subtree.begin(), subtree.end(), extra) == subtree.end()) {
        extra->parent_ = nullptr;
        extra->MarkWorldStale();
        roots_.push_back(extra);
        Destroy(*extra);
      }
    }
    for (auto& c : o->components_) {
      if (c->startQueued_) {
        startQueue_.erase(std::remove(startQueue_.begin(), startQueue_.end(), c.get()),
                          startQueue_.end());
      }
    }
    // Components go in reverse order of addition (a body after the colliders that shape it).
    while (!o->components_.empty())
      o->components_.pop_back();
    // The watcher's records went with the components; a watch left would list a freed object.
    ENGINE_ASSERT(o->moveWatch_ == SceneObject::kNotWatched,
                  "an object's move watch ends before the object");
    delete o;
    --objectCount_;
  }
}

}  // namespace engine
