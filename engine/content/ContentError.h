#pragma once

#include <stdexcept>
#include <string>

namespace engine {

/// A fault in the content (unreadable file, bad JSON, unknown type or field, wrong value type,
/// dangling reference). Loading stops at the first one; the message names the file, the JSON
/// pointer and the problem.
class ContentError : public std::runtime_error {
 public:
  ContentError(std::string file, std::string pointer, std::string problem)
      : std::runtime_error(file + ": " + (pointer.empty() ? "/" : pointer) + ": " + problem),
        file_(std::move(file)),
        pointer_(std::move(pointer)),
        problem_(std::move(problem)) {}
  const std::string& File() const { return file_; }
  const std::string& Pointer() const { return pointer_; }
  const std::string& Problem() const { return problem_; }

 private:
  std::string file_;
  std::string pointer_;
  std::string problem_;
};

}  // namespace engine
