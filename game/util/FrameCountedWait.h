#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"

/// The shared delay of the lifecycle helpers: counts frame durations down from `delay`, testing
/// before each subtraction, then runs `action`. A delay of 0 or less acts inside the call that
/// starts the routine; a positive one acts on the first later frame by which the durations
/// subtracted so far, the starting frame's included, add up to the delay. The wait ends without
/// acting if `component` is removed first.
engine::Routine FrameCountedWait(engine::Ref<engine::Component> component, float delay,
                                 std::function<void()> action);
