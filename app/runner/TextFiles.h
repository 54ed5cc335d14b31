#pragma once

#include <string>

namespace arena {

/// Reads a whole file, or standard input for "-"; false when it cannot be read.
bool ReadTextFile(const std::string& file, std::string& out);
/// Writes a whole file, or standard output for "-"; false when it cannot be written.
bool WriteTextFile(const std::string& file, const std::string& text);

}  // namespace arena
