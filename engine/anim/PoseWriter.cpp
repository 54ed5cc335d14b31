#include "engine/anim/PoseWriter.h"

#include "engine/anim/AnimationClip.h"
#include "engine/core/SceneObject.h"

namespace engine {

void PoseWriter::Begin() {
  for (Target& t : targets_)
    t.written = 0;
}

uint32_t PoseWriter::TargetOf(const std::string& path) {
  // Clips of one animated object share their targets, so each object has one rest pose.
  for (size_t i = 0; i < targets_.size(); ++i) {
    if (targets_[i].path == path)
      return static_cast<uint32_t>(i);
  }
  targets_.emplace_back().path = path;
  return static_cast<uint32_t>(targets_.size() - 1);
}

const PoseWriter::Binding& PoseWriter::BindingOf(const std::shared_ptr<AnimationClip>& clip) {
  Binding* binding = nullptr;
  for (Binding& b : bindings_) {
    if (b.clip == clip) {
      binding = &b;
      break;
    }
  }
  if (binding && binding->targets.size() == clip->tracks.size())
    return *binding;
  if (!binding) {
    binding = &bindings_.emplace_back();
    binding->clip = clip;
  }
  // A clip built in code may have gained or lost tracks since it was bound.
  binding->targets.clear();
  for (const ClipTrack& track : clip->tracks)
    binding->targets.push_back(TargetOf(track.path));
  return *binding;
}

void PoseWriter::Bind(const std::shared_ptr<AnimationClip>& clip) {
  if (clip)
    BindingOf(clip);
}

SceneObject* PoseWriter::Reach(SceneObject& root, Target& target) {
  if (SceneObject* o = target.object.Get())
    return o;
  SceneObject* found = root.Find(target.path);
  if (!found)
    return nullptr;
  target.object = found;
  target.hasRest = false;
  return found;
}

void PoseWriter::Apply(SceneObject& root, const std::shared_ptr<AnimationClip>& clip, float time) {
  const Binding& binding = BindingOf(clip);
  const std::vector<ClipTrack>& tracks = clip->tracks;
  for (size_t i = 0; i < tracks.size(); ++i) {
    Target& t = targets_[binding.targets[i]];
    SceneObject* o = Reach(root, t);
    if (!o)
      continue;
    if (!t.hasRest) {
      // A newly reached object starts from its own pose, whatever the one it replaces had.
      t.restPosition = o->LocalPosition();
      t.restRotation = o->LocalRotation();
      t.restScale = o->LocalScale();
      t.animated = 0;
      t.hasRest = true;
    }
    const ClipTrack& track = tracks[i];
    if (!track.position.Empty()) {
      o->SetLocalPosition(track.position.Evaluate(time));
      t.written |= kPosition;
    }
    if (!track.rotation.Empty()) {
      o->SetLocalRotation(track.rotation.Evaluate(time));
      t.written |= kRotation;
    }
    if (!track.scale.Empty()) {
      o->SetLocalScale(track.scale.Evaluate(time));
      t.written |= kScale;
    }
  }
}

void PoseWriter::End() {
  for (Target& t : targets_) {
    const uint8_t rest = t.animated & ~t.written;
    t.animated = t.written;
    if (!rest)
      continue;  // the usual case: the pose keys what the last one did
    SceneObject* o = t.object.Get();
    if (!o)
      continue;  // a target reached again takes its rest anew
    if (rest & kPosition)
      o->SetLocalPosition(t.restPosition);
    if (rest & kRotation)
      o->SetLocalRotation(t.restRotation);
    if (rest & kScale)
      o->SetLocalScale(t.restScale);
  }
}

}  // namespace engine
