#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Scene.h"

namespace {

using engine::Scene;
using engine::SceneObject;

// A small family of classes: a base, a derived class that also implements an interface, and an
// unrelated class, so each lookup has hits and misses of several concrete classes.
class Signal {
 public:
  virtual ~Signal() = default;
  virtual int Strength() const = 0;
};
class Part : public engine::Component {};
class LitPart : public Part, public Signal {
 public:
  int Strength() const override { return 3; }
};
class Other : public engine::Component {};

TEST(ComponentLookup, FindsClassesBasesAndInterfacesAcrossRepeatedLookups) {
  Scene scene;
  SceneObject& a = scene.CreateObject("A");
  Other* other = a.AddComponent<Other>();
  Part* part = a.AddComponent<Part>();
  LitPart* lit = a.AddComponent<LitPart>();
  SceneObject& b = scene.CreateObject("B", &a);
  LitPart* childLit = b.AddComponent<LitPart>();
  // The answers are kept per concrete class after the first lookup; ask several times.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(a.GetComponent<Other>(), other);
    EXPECT_EQ(a.GetComponent<Part>(), part);
    EXPECT_EQ(a.GetComponent<LitPart>(), lit);
    EXPECT_EQ(a.GetComponent<Signal>(), static_cast<Signal*>(lit));
    EXPECT_EQ(a.GetComponents<Part>(), (std::vector<Part*>{part, lit}));
    EXPECT_EQ(b.GetComponent<Other>(), nullptr);
    EXPECT_EQ(b.GetComponentInParent<Other>(), other);
    EXPECT_EQ(a.GetComponentsInChildren<Signal>(), (std::vector<Signal*>{lit, childLit}));
    EXPECT_EQ(scene.FindAll<LitPart>(), (std::vector<LitPart*>{lit, childLit}));
    EXPECT_EQ(scene.FindFirst<Signal>()->Strength(), 3);
  }
}

}  // namespace
