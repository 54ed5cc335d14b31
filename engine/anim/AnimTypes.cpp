/*
 * Binds the animation types to the strings they are registered under, with the interpolation
 * enum's two values given as pairs of name and number. Each string repeats its C++ name, so
 * renaming a type here also renames it for content.
 */
#include "engine/anim/AnimTypes.h"

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/ClipAnimation.h"
#include "engine/content/TypeBuilder.h"

namespace engine {

void RegisterAnimTypes() {
  TypeRegistry& r = TypeRegistry::Instance();
  r.RegisterEnum<CurveInterpolation>("CurveInterpolation",
                                     {{"Linear", static_cast<int>(CurveInterpolation::Linear)},
                                      {"Smooth", static_cast<int>(CurveInterpolation::Smooth)}});
  r.Register<ClipTrack>("ClipTrack");
  r.Register<AnimationClip>("AnimationClip");
  r.Register<AnimatorState>("AnimatorState");
  r.Register<AnimatorLayer>("AnimatorLayer");
  r.Register<Animator>("Animator");
  r.Register<ClipAnimation>("ClipAnimation");
}

}  // namespace engine
