#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationClip.h"

namespace arena::testing {

/// A clip moving one object (by path) through position keys.
inline std::shared_ptr<engine::AnimationClip> PositionClip(std::string name, std::string path,
                                                           std::vector<engine::VectorKey> keys,
                                                           bool loop = false) {
  auto clip = std::make_shared<engine::AnimationClip>();
  clip->name = std::move(name);
  clip->loop = loop;
  engine::ClipTrack track;
  track.path = std::move(path);
  track.position = engine::VectorCurve(std::move(keys), engine::CurveInterpolation::Linear);
  clip->tracks.push_back(std::move(track));
  return clip;
}

/// Raises an object from y 0 to 1 in 0.5 s and on to 3 at 1 s.
inline std::shared_ptr<engine::AnimationClip> RaiseClip(std::string name, std::string path,
                                                        bool loop = false) {
  return PositionClip(std::move(name), std::move(path),
                      {{0, {0, 0, 0}}, {0.5f, {0, 1, 0}}, {1, {0, 3, 0}}}, loop);
}

}  // namespace arena::testing
