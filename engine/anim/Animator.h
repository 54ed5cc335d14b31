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

/// A named state of an animator layer: the clip it plays.
struct AnimatorState {
  /// The name Play asks for.
  std::string name;
  /// The clip played (none: the state writes nothing).
  std::shared_ptr<AnimationClip> clip;
  /// Playback speed factor (1: the clip's own pace).
  float speed = 1;

  static void Describe(TypeBuilder<AnimatorState>& t);
};

/// One layer of an animator: its states and the one it starts in.
struct AnimatorLayer {
  /// A label for the inspector.
  std::string name;
  /// State played when the animator starts ("" for none).
  std::string defaultState;
  /// The states the layer can play.
  std::vector<AnimatorState> states;

  static void Describe(TypeBuilder<AnimatorLayer>& t);
};

/// Plays named states on layers, each state a keyframed clip of the local transforms of
/// descendants of the animator's object. Every layer plays one state at a time; each frame the
/// animator (while enabled) advances its states and writes the pose, layers in order, so a later
/// layer overrides the channels it keys. Non-looping clips hold their last pose; a disabled
/// animator writes nothing and its states do not advance. A state's time counts the frames after
/// the one it was started in, so it reads 0 in its starting frame whatever the update order.
class Animator : public Component {
 public:
  /// Layer argument of Play meaning "whichever layer holds the state".
  static constexpr int kAnyLayer = -1;

  /// The layers, applied in order each frame.
  std::vector<AnimatorLayer> layers;

  /// Switches `layer` to `state` from its start and writes the pose at once (when enabled and
  /// active). A state already current on that layer goes on undisturbed; a state the layer
  /// lacks, or a layer that does not exist, is ignored. With kAnyLayer the first layer holding
  /// the state plays it.
  void Play(const std::string& state, int layer = 0);
  /// Whether `layer` (any layer for kAnyLayer) has a state of that name.
  bool HasState(const std::string& state, int layer = kAnyLayer) const;
  /// The first layer holding `state`, or -1.
  int LayerOf(const std::string& state) const;
  /// Whether `state` is the current state of `layer` (holding the last pose of a finished
  /// non-looping clip still counts).
  bool IsPlaying(const std::string& state, int layer = 0) const;
  /// Name of the current state of `layer` ("" for none).
  std::string CurrentState(int layer = 0) const;
  /// Seconds the current state of `layer` has played (speed applied); 0 for none.
  double StateTime(int layer = 0) const;
  /// Whether the current state of `layer` is a non-looping clip that has reached its end.
  bool IsStateFinished(int layer = 0) const;
  /// Writes the pose of the current states now.
  void Sample();

  static void Describe(TypeBuilder<Animator>& t);

 protected:
  void Start() override;
  void Update() override;

 private:
  struct Playback {
    int state = -1;  // index into the layer's states; -1 for none
    double time = 0;
    int64_t startFrame = 0;
  };

  const AnimatorState* Current(int layer) const;
  int StateIndex(int layer, const std::string& state) const;
  void Enter(int layer, int state);

  std::vector<Playback> playback_;  // one per layer, grown on demand
  PoseWriter pose_;
};

}  // namespace engine
