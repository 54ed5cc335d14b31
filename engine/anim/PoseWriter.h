#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {

class AnimationClip;
class SceneObject;

/// Writes sampled clip poses onto the descendants of one animated object. A pose is built by
/// Begin, any number of Apply calls (later ones override the channels they key) and End. A
/// channel that an earlier pose animated but the current one does not key goes back to the
/// value it had before it was first animated, so a state never inherits a limb pose from the
/// state before it.
///
/// Each clip's tracks are bound once (by Bind, or by the first Apply of the clip) to targets, and
/// each target finds its object once, so a pose looks nothing up by name; a target whose object is
/// missing is looked up again each time a clip reaches it. A clip's tracks are not renamed once
/// it has been applied.
class PoseWriter {
 public:
  /// Starts a pose: no channel is written yet.
  void Begin();
  /// Binds the tracks of `clip` to targets (nothing if bound already), so that applying it later
  /// allocates nothing.
  void Bind(const std::shared_ptr<AnimationClip>& clip);
  /// Writes `clip` at clip time `time` onto the descendants of `root` its tracks name; tracks
  /// whose object is missing are skipped.
  void Apply(SceneObject& root, const std::shared_ptr<AnimationClip>& clip, float time);
  /// Ends the pose: channels animated before but not written in this pose return to rest.
  void End();

 private:
  enum Channel : uint8_t { kPosition = 1, kRotation = 2, kScale = 4 };
  struct Target {
    std::string path;
    Ref<SceneObject> object;
    Vec3 restPosition{0};
    Quat restRotation{1, 0, 0, 0};
    Vec3 restScale{1};
    bool hasRest = false;  // rest taken: the object's pose when a clip first reached it
    uint8_t animated = 0;  // channels away from rest: written by the last finished pose
    uint8_t written = 0;   // channels written by the pose being built
  };
  struct Binding {
    std::shared_ptr<AnimationClip> clip;  // held, so no other clip can take its address
    std::vector<uint32_t> targets;        // the target of each track
  };

  const Binding& BindingOf(const std::shared_ptr<AnimationClip>& clip);
  uint32_t TargetOf(const std::string& path);
  SceneObject* Reach(SceneObject& root, Target& target);

  std::vector<Target> targets_;
  std::vector<Binding> bindings_;
};

}  // namespace engine
