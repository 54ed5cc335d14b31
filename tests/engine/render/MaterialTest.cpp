/*
 * Checks how a MeshRenderer gives out a material of its own while others go on sharing one.
 * GetMaterial copies the shared material on the first request, puts the copy in sharedMaterial and
 * returns it again later. Once another material is set, the next request copies that one. The last
 * test needs no scene and covers when a material counts as transparent.
 */
#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/render/MeshRenderer.h"
#include "tests/fixtures/SceneFixture.h"

namespace {

using engine::Color;
using engine::Material;
using engine::MeshRenderer;

// Two renderers drawing with one shared material, as the parts of a character template do.
class RendererMaterial : public arena::testing::SceneFixture {
 protected:
  RendererMaterial() {
    shared = std::make_shared<Material>();
    shared->color = Color{0.2f, 0.4f, 0.6f, 0.9f};
    shared->mainTexture = engine::Texture::FromFile("textures/skin.png");
    shared->SetContentPath("assets/materials/skin.json");
    head = scene->CreateObject("Head").AddComponent<MeshRenderer>();
    body = scene->CreateObject("Body").AddComponent<MeshRenderer>();
    // Both renderers and the fixture hold the same object, so a write through any of them would
    // show in all three.
    head->sharedMaterial = body->sharedMaterial = shared;
  }

  std::shared_ptr<Material> shared;
  MeshRenderer* head;
  MeshRenderer* body;
};

TEST_F(RendererMaterial, OwnCopyLeavesTheSharedMaterialAndOtherRenderersUnchanged) {
  Material* own = head->GetMaterial();
  ASSERT_NE(own, nullptr);
  own->color = Color{1, 0, 0, 1};

  EXPECT_EQ(shared->color, (Color{0.2f, 0.4f, 0.6f, 0.9f}));
  EXPECT_EQ(body->sharedMaterial, shared);
  EXPECT_EQ(head->sharedMaterial.get(), own);
  EXPECT_EQ(own->mainTexture, shared->mainTexture);
  EXPECT_EQ(own->ContentPath(), "");
  EXPECT_TRUE(head->HasOwnMaterial());
  EXPECT_FALSE(body->HasOwnMaterial());
}

TEST_F(RendererMaterial, LaterRequestsReturnTheSameCopy) {
  Material* first = head->GetMaterial();
  first->color.a = 0.3f;
  EXPECT_EQ(head->GetMaterial(), first);
  EXPECT_EQ(head->GetMaterial()->color.a, 0.3f);
}

TEST_F(RendererMaterial, ReplacedMaterialIsCopiedAfresh) {
  auto killed = std::make_shared<Material>();
  head->GetMaterial()->color = Color{1, 0, 0, 1};
  head->SetMaterial(killed);
  EXPECT_EQ(head->sharedMaterial, killed);
  EXPECT_FALSE(head->HasOwnMaterial());

  // The earlier red copy belongs to the replaced material; this request must make a new copy, from
  // `killed`, which keeps its alpha of 1.
  Material* own = head->GetMaterial();
  own->color.a = 0.5f;
  EXPECT_NE(own, killed.get());
  EXPECT_EQ(killed->color.a, 1);

  // Writing the shared material directly swaps it too.
  body->GetMaterial();
  // No setter runs here, so GetMaterial itself has to notice that the pointer is no longer the
  // copy it made. Otherwise `killed` would be handed out and edited for every renderer that shares
  // it.
  body->sharedMaterial = killed;
  EXPECT_NE(body->GetMaterial(), killed.get());
  EXPECT_EQ(killed->color.a, 1);
}

TEST_F(RendererMaterial, RendererWithoutMaterialHasNoCopy) {
  auto* bare = scene->CreateObject("Bare").AddComponent<MeshRenderer>();
  EXPECT_FALSE(bare->HasMaterial());
  EXPECT_EQ(bare->GetMaterial(), nullptr);
}

TEST(Material, TransparentWhenAskedOrSeeThrough) {
  Material m;
  EXPECT_FALSE(m.IsTransparent());
  m.color.a = 0.3f;
  EXPECT_TRUE(m.IsTransparent());
  // Back to opaque first, so that the flag alone has to make the next check true.
  m.color.a = 1;
  m.transparent = true;
  EXPECT_TRUE(m.IsTransparent());
}

}  // namespace
