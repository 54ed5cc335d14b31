#pragma once

#include <vector>

#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "tests/fixtures/SceneFixture.h"
#include "tests/fixtures/builders/Builders.h"

namespace arena::testing {

/// Records the physics messages its object receives.
class PhysicsProbe : public engine::Component {
 public:
  struct Trigger {
    engine::Collider* other;
    int64_t step;
  };
  void OnCollisionEnter(const engine::Collision& collision) override {
    collisions.push_back(collision);
  }
  void OnTriggerEnter(engine::Collider& other) override {
    triggers.push_back({&other, GetScene().FindSystem<engine::PhysicsWorld>()->StepCount()});
  }

  std::vector<engine::Collision> collisions;
  std::vector<Trigger> triggers;
};

/// A scene stepped at 60 frames per second with helpers that build bodies and colliders; the
/// helpers are public so table cases can build their scenes.
class PhysicsTest : public SceneFixture {
 public:
  using SceneFixture::dt;
  using SceneFixture::scene;
  using SceneFixture::Step;

  engine::PhysicsWorld& World() { return scene->GetSystem<engine::PhysicsWorld>(); }

  engine::SceneObject& Object(const char* name, engine::Vec3 position,
                              engine::SceneObject* parent = nullptr) {
    engine::SceneObject& o = scene->CreateObject(name, parent);
    o.SetPosition(position);
    return o;
  }

  /// A dynamic sphere of radius 0.5.
  engine::SceneObject& Ball(const char* name, engine::Vec3 position) {
    engine::SceneObject& o = Object(name, position);
    o.AddComponent<engine::SphereCollider>();
    o.AddComponent<engine::Rigidbody>();
    return o;
  }

  /// A box collider on a new object; with a body when `body` says so.
  engine::SceneObject& Box(const char* name, engine::Vec3 position, engine::Vec3 size,
                           bool body = false) {
    engine::SceneObject& o = Object(name, position);
    o.AddComponent<engine::BoxCollider>()->SetSize(size);
    if (body)
      o.AddComponent<engine::Rigidbody>();
    return o;
  }

  static PhysicsProbe& Probe(engine::SceneObject& o) {
    if (auto* p = o.GetComponent<PhysicsProbe>())
      return *p;
    return *o.AddComponent<PhysicsProbe>();
  }
  template <class T>
  static T& Get(engine::SceneObject& o) {
    return *o.GetComponent<T>();
  }
};

}  // namespace arena::testing
