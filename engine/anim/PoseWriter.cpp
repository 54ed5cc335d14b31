#include "engine/anim/PoseWriter.h"

#include "engine/anim/AnimationClip.h"
#include "engine/core/SceneObject.h"

namespace engine {

void PoseWriter::Begin() {
  for (Target& t : targets_)
    t.written = 0;
}

PoseWriter::Target* PoseWriter::Resolve(SceneObject& root, const std::string& path) {
  Target* target = nullptr;
  // A clip names its objects in the same order every frame, so the search starts after the
  // last one found and usually hits at once.
  const size_t count = targets_.size();
  for (size_t k = 0; k < count; ++k) {
    const size_t i = (nextSearch_ + k) % count;
    if (targets_[i].path == path) {
      target = &targets_[i];
      nextSearch_ = i + 1;
      break;
    }
  }
  if (!target) {
    target = &targets_.emplace_back();
    target->path = path;
    nextSearch_ = targets_.size();
  }
  if (!target->object) {
    SceneObject* found = root.Find(path);
    if (!found)
      return nullptr;
    // A newly found object starts from its own pose, whatever the one it replaces had.
    target->object = found;
    target->restPosition = found->LocalPosition();
    target->restRotation = found->LocalRotation();
    target->restScale = found->LocalScale();
    target->animated = 0;
  }
  return target;
}

void PoseWriter::Apply(SceneObject& root, const AnimationClip& clip, float time) {
  for (const ClipTrack& track : clip.tracks) {
    Target* t = Resolve(root, track.path);
    if (!t)
      continue;
    SceneObject& o = *t->object;
    if (!track.position.Empty()) {
      o.SetLocalPosition(track.position.Evaluate(time));
      t->written |= kPosition;
    }
    if (!track.rotation.Empty()) {
      o.SetLocalRotation(EulerDegrees(track.rotation.Evaluate(time)));
      t->written |= kRotation;
    }
    if (!track.scale.Empty()) {
      o.SetLocalScale(track.scale.Evaluate(time));
      t->written |= kScale;
    }
  }
}

void PoseWriter::End() {
  for (Target& t : targets_) {
    SceneObject* o = t.object.Get();
    if (!o)
      continue;
    const uint8_t rest = t.animated & ~t.written;
    if (rest & kPosition)
      o->SetLocalPosition(t.restPosition);
    if (rest & kRotation)
      o->SetLocalRotation(t.restRotation);
    if (rest & kScale)
      o->SetLocalScale(t.restScale);
    t.animated = t.written;
  }
}

}  // namespace engine
