#pragma once

#include <cstdint>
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
class PoseWriter {
 public:
  /// Starts a pose: no channel is written yet.
  void Begin();
  /// Writes `clip` at clip time `time` onto the descendants of `root` its tracks name; paths
  /// that name no object are skipped (and looked up again next time).
  void Apply(SceneObject& root, const AnimationClip& clip, float time);
  /// Ends the pose: channels animated before but not written in this pose return to rest.
  void End();
  /// Makes room for `count` animated objects, so first plays of states allocate nothing.
  void Reserve(size_t count) { targets_.reserve(count); }

 private:
  enum Channel : uint8_t { kPosition = 1, kRotation = 2, kScale = 4 };
  struct Target {
    std::string path;
    Ref<SceneObject> object;
    Vec3 restPosition{0};
    Quat restRotation{1, 0, 0, 0};
    Vec3 restScale{1};
    uint8_t animated = 0;  // channels away from rest: written by the last finished pose
    uint8_t written = 0;   // channels written by the pose being built
  };

  Target* Resolve(SceneObject& root, const std::string& path);

  std::vector<Target> targets_;
  size_t nextSearch_ = 0;  // where Resolve starts looking
};

}  // namespace engine
