#pragma once

#include <cstddef>
#include <string>

namespace arena {

/// Reads a whole regular file, or standard input for "-", of at most `maxBytes` bytes; false,
/// with `error` saying why, for anything else (a folder, a device, a pipe named as a file, a
/// file or an input too large).
bool ReadTextFile(const std::string& file, size_t maxBytes, std::string& out, std::string& error);
/// Writes a whole file, or standard output for "-", and flushes it; false, with `error` saying
/// why, when any of it did not get through (a full disk, a closed output).
bool WriteTextFile(const std::string& file, const std::string& text, std::string& error);

}  // namespace arena
