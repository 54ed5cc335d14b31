/*
 * Turns seconds of playing into a time on a clip's keys, and names the fields of clips and tracks
 * for content. ClipTime asks Duration on each call, which scans the tracks when no positive length
 * is set.
 */
#include "engine/anim/AnimationClip.h"

#include <algorithm>
#include <cmath>

#include "engine/content/TypeBuilder.h"

namespace engine {

float AnimationClip::Duration() const {
  if (length > 0)
    return length;
  float end = 0;
  for (const ClipTrack& t : tracks) {
    end = std::max({end, t.position.EndTime(), t.rotation.EndTime(), t.scale.EndTime()});
  }
  return end;
}

float AnimationClip::ClipTime(double elapsed) const {
  const double duration = Duration();
  if (duration <= 0 || elapsed <= 0)
    return 0;
  // With a duration of 2, an elapsed 5 wraps to 1 here, but stays at 2 without looping.
  if (loop)
    return static_cast<float>(std::fmod(elapsed, duration));
  return static_cast<float>(std::min(elapsed, duration));
}

void ClipTrack::Describe(TypeBuilder<ClipTrack>& t) {
  t.Field("path", &ClipTrack::path);
  t.Field("position", &ClipTrack::position);
  t.Field("rotation", &ClipTrack::rotation);
  t.Field("scale", &ClipTrack::scale);
}

void AnimationClip::Describe(TypeBuilder<AnimationClip>& t) {
  t.Field("name", &AnimationClip::name);
  t.Field("length", &AnimationClip::length);
  t.Field("loop", &AnimationClip::loop);
  t.Field("tracks", &AnimationClip::tracks);
}

}  // namespace engine
