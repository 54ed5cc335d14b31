#include "app/runner/TextFiles.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

namespace arena {

bool ReadTextFile(const std::string& file, std::string& out) {
  std::ostringstream ss;
  if (file == "-") {
    ss << std::cin.rdbuf();
    out = ss.str();
    return true;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in)
    return false;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

bool WriteTextFile(const std::string& file, const std::string& text) {
  if (file == "-") {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return true;
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

}  // namespace arena
