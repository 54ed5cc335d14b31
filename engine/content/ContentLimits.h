#pragma once

#include <cstddef>

// What content may ask of the machine. Content comes from files anyone can edit, so what it
// could ask without bound (memory, stack, a match that never ends) is capped here and a file
// that goes beyond a cap is a content fault, like any other, with the file and the JSON pointer.
namespace engine::content_limits {

/// The largest content file read, in bytes (every file of the game is far below it).
constexpr size_t kMaxFileBytes = size_t{4} << 20;
/// How deep arrays and objects may nest, counted from the file the load began with: a file
/// named by another counts from the place that names it, one level further down.
constexpr int kMaxDepth = 256;
/// The largest count a field of counted things may hold (cannons in a group, characters).
constexpr int kMaxCount = 1000;
/// The longest time or delay a field in seconds may hold (an hour).
constexpr float kMaxSeconds = 3600;
/// The widest and tallest picture drawn, in pixels: a file of a megabyte can claim a picture of
/// gigabytes, and phones take no larger textures. A larger one is not drawn (an error line).
constexpr int kMaxPictureSide = 4096;

}  // namespace engine::content_limits
