#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/PoseWriter.h"
#include "engine/core/Component.h"

namespace engine {

template <class T>
class TypeBuilder;

/// Plays one of its clips by name on the descendants of its object. A non-looping clip plays
/// until its end, leaves its last pose in place and then stops playing; a looping one plays
/// until another clip is played or Stop is called. Like the animator it writes nothing while
/// disabled, and a clip's time counts the frames after the one it was started in.
class ClipAnimation : public Component {
 public:
  /// The clips it can play, by their names.
  std::vector<std::shared_ptr<AnimationClip>> clips;
  /// Plays the first clip when the component starts, unless a clip was played before.
  bool playAutomatically = false;

  /// Plays the clip named `clipName` from its start (also when it is playing already) and
  /// writes its first pose at once (when enabled and active); an unknown name is ignored.
  void Play(const std::string& clipName);
  /// Stops playing; the pose stays as it is.
  void Stop();
  /// Whether a clip is playing.
  bool IsPlaying() const { return playing_; }
  /// Whether the clip named `clipName` is playing.
  bool IsPlaying(const std::string& clipName) const;
  /// The clip named `clipName`, or none.
  std::shared_ptr<AnimationClip> GetClip(const std::string& clipName) const;
  /// Seconds the current clip has played.
  double Time() const { return time_; }

  static void Describe(TypeBuilder<ClipAnimation>& t);

 protected:
  void Start() override;
  void Update() override;

 private:
  void Sample();

  std::shared_ptr<AnimationClip> current_;
  double time_ = 0;
  int64_t startFrame_ = 0;
  bool playing_ = false;
  PoseWriter pose_;
};

}  // namespace engine
