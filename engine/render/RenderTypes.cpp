/*
 * Gives the type registry the names of the rendering enums and classes. The enums come first, each
 * as a table pairing a name with the integer value of its enumerator, followed by the asset and
 * component classes under their own names. The tables are written by hand, so an enumerator added
 * to one of these enums is not registered until it gets a row here.
 */
#include "engine/render/RenderTypes.h"

#include "engine/content/TypeBuilder.h"
#include "engine/render/Camera.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/render/TrailRenderer.h"

namespace engine {

void RegisterRenderTypes() {
  TypeRegistry& r = TypeRegistry::Instance();
  // The numbers come from the enum's declaration order, File 0 to Radial 3, so reordering the enum
  // changes them while the name strings stay the same. Renaming an enumerator likewise leaves its
  // string as it was.
  r.RegisterEnum<TextureKind>("TextureKind", {{"File", static_cast<int>(TextureKind::File)},
                                              {"Solid", static_cast<int>(TextureKind::Solid)},
                                              {"Stripes", static_cast<int>(TextureKind::Stripes)},
                                              {"Radial", static_cast<int>(TextureKind::Radial)}});
  r.RegisterEnum<StripeDirection>("StripeDirection",
                                  {{"Horizontal", static_cast<int>(StripeDirection::Horizontal)},
                                   {"Vertical", static_cast<int>(StripeDirection::Vertical)}});
  r.RegisterEnum<TextureFilter>("TextureFilter",
                                {{"Bilinear", static_cast<int>(TextureFilter::Bilinear)},
                                 {"Point", static_cast<int>(TextureFilter::Point)}});
  // All seven shapes are listed, from Box as 0 to Quad as 6.
  r.RegisterEnum<PrimitiveMesh>("PrimitiveMesh",
                                {{"Box", static_cast<int>(PrimitiveMesh::Box)},
                                 {"Sphere", static_cast<int>(PrimitiveMesh::Sphere)},
                                 {"Capsule", static_cast<int>(PrimitiveMesh::Capsule)},
                                 {"Cylinder", static_cast<int>(PrimitiveMesh::Cylinder)},
                                 {"Cone", static_cast<int>(PrimitiveMesh::Cone)},
                                 {"Plane", static_cast<int>(PrimitiveMesh::Plane)},
                                 {"Quad", static_cast<int>(PrimitiveMesh::Quad)}});
  r.RegisterEnum<SpriteFacing>("SpriteFacing",
                               {{"Object", static_cast<int>(SpriteFacing::Object)},
                                {"Camera", static_cast<int>(SpriteFacing::Camera)},
                                {"Ground", static_cast<int>(SpriteFacing::Ground)}});
  r.Register<Texture>("Texture");
  r.Register<Material>("Material");
  // Renderer is registered ahead of the classes derived from it; MeshRenderer, SpriteRenderer and
  // TrailRenderer name it as their base in Describe.
  r.Register<Renderer>("Renderer");
  r.Register<MeshRenderer>("MeshRenderer");
  r.Register<SpriteRenderer>("SpriteRenderer");
  r.Register<LineRenderer>("LineRenderer");
  r.Register<TrailRenderer>("TrailRenderer");
  r.Register<Camera>("Camera");
  r.Register<DirectionalLight>("DirectionalLight");
}

}  // namespace engine
