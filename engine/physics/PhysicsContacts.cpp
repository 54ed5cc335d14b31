#include "engine/physics/PhysicsWorld.h"

#include <algorithm>

#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {

uint64_t PairKey(uint32_t a, uint32_t b, bool trigger) {
  if (a > b)
    std::swap(a, b);
  return (uint64_t{b} << 32 | a) | (trigger ? uint64_t{1} << 63 : 0);
}

/// Calls `send` on every enabled component of an active receiver; `targets` is storage.
template <class Send>
void Deliver(SceneObject& receiver, const Send& send, std::vector<Ref<Component>>& targets) {
  if (!receiver.ActiveInHierarchy())
    return;
  // Handlers may add components; those only hear the next message.
  targets.clear();
  for (const auto& c : receiver.Components())
    targets.emplace_back(c.get());
  for (const Ref<Component>& target : targets) {
    Component* c = target.Get();
    if (c && c->IsActiveAndEnabled())
      send(*c);
  }
  targets.clear();
}

}  // namespace

// Messages ----------------------------------------------------------------------------------------

void PhysicsWorld::ReserveMessages() {
  // Room for the touching pairs of a crowded step (two per collider), a new pair for each
  // collider and a message for every fourth, so that a step in which more pairs touch than ever
  // before allocates nothing either. Taken before gathering, never while messages are sent:
  // handlers that add colliders must not move them.
  constexpr size_t kContactsPerMessage = 4;  // a manifold's most
  const size_t colliders = colliders_.size() + 1;
  ReserveAtLeast(touching_, 2 * colliders);
  ReserveAtLeast(touchingNext_, 2 * colliders);
  ReserveAtLeast(newPairs_, colliders);
  if (const size_t wanted = colliders / 4 + 8; messages_.size() < wanted) {
    const size_t made = messages_.size();
    ReserveAtLeast(messages_, wanted);
    messages_.resize(wanted);
    for (size_t i = made; i < wanted; ++i)
      messages_[i].contacts.reserve(kContactsPerMessage);
  }
  collision_.contacts.reserve(kContactsPerMessage);
}

bool PhysicsWorld::WasTouching(uint64_t key) const {
  return std::binary_search(touching_.begin(), touching_.end(), key);
}

void PhysicsWorld::GatherMessages() {
  ReserveMessages();
  touchingNext_.clear();
  newPairs_.clear();
  messageCount_ = 0;
  const int manifolds = dispatcher_->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    const btPersistentManifold& m = *dispatcher_->getManifoldByIndexInternal(i);
    const int points = m.getNumContacts();
    for (int p = 0; p < points; ++p) {
      const btManifoldPoint& point = m.getContactPoint(p);
      ColliderRecord* c0 = ColliderOf(m.getBody0(), point.m_index0);
      ColliderRecord* c1 = ColliderOf(m.getBody1(), point.m_index1);
      if (!c0 || !c1)
        continue;
      const bool trigger = c0->kind == ObjectKind::Trigger || c1->kind == ObjectKind::Trigger;
      // Solid pairs touch within the contact margin; a trigger needs a real overlap.
      if (trigger && point.getDistance() > 0)
        continue;
      const uint64_t key = PairKey(c0->id, c1->id, trigger);
      touchingNext_.push_back(key);
      if (WasTouching(key))
        continue;
      const size_t index = AddMessage(key, *c0, *c1, trigger);
      if (trigger)
        continue;
      Message& message = messages_[index];
      // Bullet's normal points from body 1 toward body 0.
      const bool fromA = message.idA == c0->id;
      ContactPoint contact;
      contact.point = FromBt((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f);
      contact.normal =
          SafeNormalize(FromBt(fromA ? point.m_normalWorldOnB : -point.m_normalWorldOnB));
      contact.separation = point.getDistance();
      message.contacts.push_back(contact);
    }
  }
  for (const auto& [trigger, other] : triggerSweeps_) {
    const uint64_t key = PairKey(trigger->id, other->id, true);
    if (WasTouching(key))
      continue;
    touchingNext_.push_back(key);
    AddMessage(key, *trigger, *other, true);
  }
  for (const SweptHit& hit : sweptHits_) {
    ColliderRecord& sphere = *sweptSpheres_[hit.row].collider;
    const uint64_t key = PairKey(sphere.id, hit.other->id, true);
    touchingNext_.push_back(key);
    if (!WasTouching(key))
      AddMessage(key, sphere, *hit.other, true);
  }
  std::sort(touchingNext_.begin(), touchingNext_.end());
  touchingNext_.erase(std::unique(touchingNext_.begin(), touchingNext_.end()), touchingNext_.end());
  touching_.swap(touchingNext_);
}

size_t PhysicsWorld::AddMessage(uint64_t key, ColliderRecord& a, ColliderRecord& b, bool trigger) {
  // Few pairs begin in one step: a list beats a hash table that allocates per entry.
  for (const auto& [seenKey, index] : newPairs_) {
    if (seenKey == key)
      return index;
  }
  newPairs_.emplace_back(key, messageCount_);
  const auto velocity = [](const BodyRecord* body) {
    if (!body || !body->inWorld)
      return Vec3(0);
    // A kinematic body's velocity is the one its move of this step gave it.
    return body->applied.isKinematic ? FromBt(body->rigid->getLinearVelocity())
                                     : body->preStepVelocity;
  };
  // Messages are kept from step to step with their contact lists, so steady contact reuses them.
  if (messageCount_ == messages_.size())
    messages_.emplace_back();
  Message& m = messages_[messageCount_];
  m.contacts.clear();
  m.trigger = trigger;
  m.idA = a.id;
  m.a = a.collider;
  m.b = b.collider;
  m.bodyA = a.body ? a.body->body : nullptr;
  m.bodyB = b.body ? b.body->body : nullptr;
  m.velocityA = velocity(a.body);
  m.velocityB = velocity(b.body);
  return messageCount_++;
}

void PhysicsWorld::SendMessages() {
  // Handlers may add, remove or query; they work on the world as the step left it.
  // No message is gathered while they are sent: the list stands still.
  for (size_t i = 0; i < messageCount_; ++i) {
    const Message& m = messages_[i];
    Collider* a = m.a.Get();
    Collider* b = m.b.Get();
    if (!a || !b)
      continue;
    for (int side = 0; side < 2; ++side) {
      Collider& self = side == 0 ? *a : *b;
      Collider& other = side == 0 ? *b : *a;
      Rigidbody* selfBody = (side == 0 ? m.bodyA : m.bodyB).Get();
      Rigidbody* otherBody = (side == 0 ? m.bodyB : m.bodyA).Get();
      if (m.trigger) {
        // A trigger message reaches the collider's object and the object of its body.
        const auto enter = [&other](Component& c) { c.OnTriggerEnter(other); };
        Deliver(self.Owner(), enter, deliverTargets_);
        if (selfBody && &selfBody->Owner() != &self.Owner())
          Deliver(selfBody->Owner(), enter, deliverTargets_);
        continue;
      }
      Collision& collision = collision_;
      collision.collider = &other;
      collision.rigidbody = otherBody;
      collision.gameObject = otherBody ? &otherBody->Owner() : &other.Owner();
      collision.relativeVelocity =
          side == 0 ? m.velocityB - m.velocityA : m.velocityA - m.velocityB;
      collision.contacts.assign(m.contacts.begin(), m.contacts.end());
      for (ContactPoint& contact : collision.contacts) {
        if (side == 1)
          contact.normal = -contact.normal;
        contact.thisCollider = &self;
        contact.otherCollider = &other;
      }
      Deliver(
          selfBody ? selfBody->Owner() : self.Owner(),
          [&collision](Component& c) { c.OnCollisionEnter(collision); }, deliverTargets_);
      collision.contacts.clear();
    }
  }
}

}  // namespace engine
