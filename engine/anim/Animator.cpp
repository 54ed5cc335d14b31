/*
 * Keeps one playback record per layer and turns those records into a pose each frame. Start binds
 * the clips and enters default states, Update advances the times, and both Update and Play end in
 * Sample, which passes each layer's clip to the shared pose writer in layer order. Lookups by name
 * go through StateIndex, and reads of the playing state go through Current, which checks the
 * stored indices against the public layer list.
 */
#include "engine/anim/Animator.h"

#include "engine/content/TypeBuilder.h"
#include "engine/core/Scene.h"

namespace engine {

// Names are compared in order, so of two states with the same name only the first can be found.
int Animator::StateIndex(int layer, const std::string& state) const {
  if (layer < 0 || layer >= static_cast<int>(layers.size()))
    return -1;
  const auto& states = layers[static_cast<size_t>(layer)].states;
  for (size_t i = 0; i < states.size(); ++i) {
    if (states[i].name == state)
      return static_cast<int>(i);
  }
  return -1;
}

const AnimatorState* Animator::Current(int layer) const {
  if (layer < 0 || layer >= static_cast<int>(playback_.size()))
    return nullptr;
  // The layer list is public and may have shrunk since the playback record was made, so both sizes
  // are checked; the state index is checked below for the same reason.
  if (layer >= static_cast<int>(layers.size()))
    return nullptr;
  const int state = playback_[static_cast<size_t>(layer)].state;
  const auto& states = layers[static_cast<size_t>(layer)].states;
  if (state < 0 || state >= static_cast<int>(states.size()))
    return nullptr;
  return &states[static_cast<size_t>(state)];
}

void Animator::Enter(int layer, int state) {
  // Callers pass a layer that StateIndex has accepted, so growing to the layer count makes the
  // write below valid. Layers added this way hold state -1, which Current reads as none.
  if (playback_.size() < layers.size())
    playback_.resize(layers.size());
  playback_[static_cast<size_t>(layer)] = Playback{state, 0, GetScene().time.frameCount};
}

void Animator::Play(const std::string& state, int layer) {
  if (layer == kAnyLayer)
    layer = LayerOf(state);
  // When no layer holds the state, LayerOf has returned -1, which StateIndex rejects, so the call
  // ends here.
  const int index = StateIndex(layer, state);
  if (index < 0)
    return;
  if (Current(layer) == &layers[static_cast<size_t>(layer)].states[static_cast<size_t>(index)]) {
    return;
  }
  Enter(layer, index);
  if (IsActiveAndEnabled())
    Sample();
}

bool Animator::HasState(const std::string& state, int layer) const {
  return layer == kAnyLayer ? LayerOf(state) >= 0 : StateIndex(layer, state) >= 0;
}

int Animator::LayerOf(const std::string& state) const {
  for (int layer = 0; layer < static_cast<int>(layers.size()); ++layer) {
    if (StateIndex(layer, state) >= 0)
      return layer;
  }
  return -1;
}

bool Animator::IsPlaying(const std::string& state, int layer) const {
  const AnimatorState* current = Current(layer);
  return current && current->name == state;
}

std::string Animator::CurrentState(int layer) const {
  const AnimatorState* current = Current(layer);
  return current ? current->name : std::string();
}

double Animator::StateTime(int layer) const {
  return Current(layer) ? playback_[static_cast<size_t>(layer)].time : 0;
}

bool Animator::IsStateFinished(int layer) const {
  const AnimatorState* current = Current(layer);
  return current && current->clip &&
         current->clip->IsFinishedAt(playback_[static_cast<size_t>(layer)].time);
}

void Animator::Sample() {
  pose_.Begin();
  for (int layer = 0; layer < static_cast<int>(layers.size()); ++layer) {
    // A skipped layer writes no channels, so End returns those it alone was animating to rest.
    const AnimatorState* current = Current(layer);
    if (!current || !current->clip)
      continue;
    const double time = playback_[static_cast<size_t>(layer)].time;
    pose_.Apply(Owner(), current->clip, current->clip->ClipTime(time));
  }
  pose_.End();
}

void Animator::Start() {
  // Every state's clip bound now: a state's first play then allocates nothing.
  for (const AnimatorLayer& layer : layers) {
    for (const AnimatorState& state : layer.states)
      pose_.Bind(state.clip);
  }
  for (int layer = 0; layer < static_cast<int>(layers.size()); ++layer) {
    // A state played before Start is kept rather than replaced by the default.
    if (Current(layer))
      continue;
    const int index = StateIndex(layer, layers[static_cast<size_t>(layer)].defaultState);
    if (index >= 0)
      Enter(layer, index);
  }
}

void Animator::Update() {
  const Time& time = GetScene().time;
  for (int layer = 0; layer < static_cast<int>(playback_.size()); ++layer) {
    const AnimatorState* current = Current(layer);
    Playback& p = playback_[static_cast<size_t>(layer)];
    // With speed 2 and a frame time of 0.02, a state entered in frame 10 reads 0 in that frame and
    // 0.04 in frame 11.
    if (current && p.startFrame != time.frameCount)
      p.time += time.deltaTime * current->speed;
  }
  Sample();
}

void AnimatorState::Describe(TypeBuilder<AnimatorState>& t) {
  t.Field("name", &AnimatorState::name);
  t.Field("clip", &AnimatorState::clip);
  t.Field("speed", &AnimatorState::speed);
}

void AnimatorLayer::Describe(TypeBuilder<AnimatorLayer>& t) {
  t.Field("name", &AnimatorLayer::name);
  t.Field("defaultState", &AnimatorLayer::defaultState);
  t.Field("states", &AnimatorLayer::states);
}

void Animator::Describe(TypeBuilder<Animator>& t) {
  t.Field("layers", &Animator::layers);
}

}  // namespace engine
