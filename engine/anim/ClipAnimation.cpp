/*
 * Plays one clip at a time from a list, restarting it on each Play. Play and Update both go
 * through Sample, which writes the pose and clears the playing flag once the clip has finished.
 */
#include "engine/anim/ClipAnimation.h"

#include "engine/content/TypeBuilder.h"
#include "engine/core/Scene.h"

namespace engine {

std::shared_ptr<AnimationClip> ClipAnimation::GetClip(const std::string& clipName) const {
  for (const auto& clip : clips) {
    if (clip && clip->name == clipName)
      return clip;
  }
  return nullptr;
}

void ClipAnimation::Play(const std::string& clipName) {
  std::shared_ptr<AnimationClip> clip = GetClip(clipName);
  if (!clip)
    return;
  current_ = std::move(clip);
  time_ = 0;
  startFrame_ = GetScene().time.frameCount;
  playing_ = true;
  if (IsActiveAndEnabled())
    Sample();
}

void ClipAnimation::Stop() {
  // The clip and its time are kept, so Time still reads where playing stopped.
  playing_ = false;
}

bool ClipAnimation::IsPlaying(const std::string& clipName) const {
  return playing_ && current_ && current_->name == clipName;
}

void ClipAnimation::Sample() {
  pose_.Begin();
  pose_.Apply(Owner(), current_, current_->ClipTime(time_));
  pose_.End();
  // Tested after the pose is written, so a non-looping clip leaves its end pose before Update goes
  // idle.
  if (current_->IsFinishedAt(time_))
    playing_ = false;
}

void ClipAnimation::Start() {
  for (const auto& clip : clips)
    pose_.Bind(clip);
  // Play sets the current clip and Stop leaves it, so either order before Start prevents automatic
  // play.
  if (playAutomatically && !current_ && !clips.empty() && clips.front())
    Play(clips.front()->name);
}

void ClipAnimation::Update() {
  if (!playing_)
    return;
  const engine::Time& clock = GetScene().time;
  if (startFrame_ != clock.frameCount)
    time_ += clock.deltaTime;
  Sample();
}

void ClipAnimation::Describe(TypeBuilder<ClipAnimation>& t) {
  t.Field("clips", &ClipAnimation::clips);
  t.Field("playAutomatically", &ClipAnimation::playAutomatically);
  t.Method("Play", &ClipAnimation::Play);
  t.Method("Stop", &ClipAnimation::Stop);
}

}  // namespace engine
