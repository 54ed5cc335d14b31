/*
 * Feeds a scene's frame count, clock and object tree into the running hash, parents before
 * children, so renaming or reordering objects changes the result just as moving them does.
 */
#include "app/runner/StateHash.h"

#include <cstdio>

#include "engine/core/Scene.h"

namespace arena {

namespace {
void HashObject(StateHash& h, const engine::SceneObject& o) {
  h.Text(o.name);
  h.Value(o.ActiveSelf());
  h.Vector(o.LocalPosition());
  // Copied out so the bytes go in as x, y, z, w, however Quat stores them.
  const engine::Quat q = o.LocalRotation();
  const float r[4] = {q.x, q.y, q.z, q.w};
  h.Bytes(r, sizeof r);
  for (const engine::SceneObject* child : o.Children())
    HashObject(h, *child);
}
}  // namespace

void StateHash::Scene(const engine::Scene& scene) {
  Value(scene.time.frameCount);
  Value(scene.time.time);
  for (const engine::SceneObject* root : scene.Roots())
    HashObject(*this, *root);
}

std::string StateHash::Hex() const {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(value_));
  return buf;
}

}  // namespace arena
