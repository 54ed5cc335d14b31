/*
 * Checks that SetAsLastSibling changes only the order among siblings, under a parent and at the
 * top of a scene, and leaves parent and world position as they were.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Scene.h"

namespace {

using engine::Scene;
using engine::SceneObject;
using engine::Vec3;

TEST(Hierarchy, AnObjectMovedAfterItsSiblingsKeepsItsParentAndItsPose) {
  Scene scene;
  SceneObject& parent = scene.CreateObject("Parent");
  parent.SetLocalPosition(Vec3(1, 2, 3));
  SceneObject& a = scene.CreateObject("A", &parent);
  SceneObject& b = scene.CreateObject("B", &parent);
  SceneObject& c = scene.CreateObject("C", &parent);
  a.SetLocalPosition(Vec3(0, 1, 0));
  a.SetAsLastSibling();
  EXPECT_EQ(parent.Children(), (std::vector<SceneObject*>{&b, &c, &a}));
  EXPECT_EQ(a.Parent(), &parent);
  // The parent's (1, 2, 3) plus the local (0, 1, 0).
  EXPECT_EQ(a.Position(), Vec3(1, 3, 3));
  // Already last, so the order must stay the same.
  a.SetAsLastSibling();
  EXPECT_EQ(parent.Children(), (std::vector<SceneObject*>{&b, &c, &a}));
  // Objects at the top of the scene are siblings too.
  SceneObject& other = scene.CreateObject("Other");
  parent.SetAsLastSibling();
  EXPECT_EQ(scene.Roots(), (std::vector<SceneObject*>{&other, &parent}));
}

}  // namespace
