#pragma once

#include <string>
#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/content/Record.h"

namespace engine {

template <class T>
class TypeBuilder;

/// The keyed local transform of one object of an animated hierarchy. Channels without keys
/// leave that part of the transform alone.
struct ClipTrack {
  /// Path of child names from the animated object ('/' separated; "" or "." is the object).
  std::string path;
  /// Local position keys.
  VectorCurve position;
  /// Local rotation keys as Euler angles in degrees (interpolated per angle, so a key of 360
  /// after one of 0 turns a full circle), turned into rotations when set.
  RotationCurve rotation;
  /// Local scale keys.
  VectorCurve scale;

  static void Describe(TypeBuilder<ClipTrack>& t);
};

/// A keyframed animation of local transforms, shared by every animator and clip animation that
/// plays it.
class AnimationClip : public Asset {
 public:
  /// The name clip animations play it by.
  std::string name;
  /// Length in seconds; 0 takes the time of the last key of any track.
  float length = 0;
  /// Whether the clip starts over at its end; otherwise it holds its last pose.
  bool loop = false;
  /// The animated objects and their keys.
  std::vector<ClipTrack> tracks;

  /// The clip's length in seconds (`length`, or the last key time when that is 0).
  float Duration() const;
  /// The clip time shown after `elapsed` seconds of playing: wrapped for looping clips,
  /// held at the end for others.
  float ClipTime(double elapsed) const;
  /// Whether a non-looping clip has reached its end after `elapsed` seconds.
  bool IsFinishedAt(double elapsed) const { return !loop && elapsed >= Duration(); }

  static void Describe(TypeBuilder<AnimationClip>& t);
};

}  // namespace engine
