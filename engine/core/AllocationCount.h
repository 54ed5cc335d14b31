#pragma once

#include <cstdint>

namespace engine {

/// Heap allocations made through operator new so far, in a program that counts them (one of its
/// source files includes engine/core/CountAllocations.h); 0 in one that does not. The browser
/// build counts, so the page can report the allocations of each frame.
inline uint64_t allocationCount = 0;
/// Called on each counted allocation while set (to say where allocations come from).
inline void (*onAllocation)() = nullptr;

}  // namespace engine
