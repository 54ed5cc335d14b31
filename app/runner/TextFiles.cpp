/*
 * Reads and writes whole text files, with "-" standing for the standard streams. Failures come
 * back as false plus a message in `error`. Reading vets the opened descriptor before passing it to
 * a loop that enforces the size limit again; standard input goes straight to that loop.
 */
#include "app/runner/TextFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace arena {

namespace {

std::string TooLarge(size_t maxBytes) {
  // Shifting by 20 divides by 1048576 and drops the remainder, so a limit of 1.5 MiB reads as 1.
  return "it holds more than " + std::to_string(maxBytes >> 20) + " MiB";
}

// Reads `fd` to its end, stopping once more than `maxBytes` came.
bool ReadAll(int fd, size_t maxBytes, std::string& out, std::string& error) {
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0) {
      error = std::strerror(errno);
      return false;
    }
    if (got == 0)
      return true;
    out.append(buffer, static_cast<size_t>(got));
    // Tested after appending, so exactly `maxBytes` passes, and on failure `out` keeps the text
    // read so far.
    if (out.size() > maxBytes) {
      error = TooLarge(maxBytes);
      return false;
    }
  }
}

}  // namespace

bool ReadTextFile(const std::string& file, size_t maxBytes, std::string& out, std::string& error) {
  out.clear();
  if (file == "-")
    return ReadAll(STDIN_FILENO, maxBytes, out, error);
  // Non-blocking, so a pipe named as the file is looked at, not waited on.
  const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat info {};
  bool ok = fstat(fd, &info) == 0;
  if (!ok) {
    error = std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    error = "it is not a regular file";
    ok = false;
  } else if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
    error = TooLarge(maxBytes);
    ok = false;
  } else {
    // The loop counts for itself, since the file can grow after fstat.
    ok = ReadAll(fd, maxBytes, out, error);
  }
  close(fd);
  return ok;
}

bool WriteTextFile(const std::string& file, const std::string& text, std::string& error) {
  // The first failure names the cause; what follows it only cleans up.
  auto check = [&error](bool ok) {
    if (!ok && error.empty())
      error = errno != 0 ? std::strerror(errno) : "the write did not complete";
    return ok;
  };
  error.clear();
  // Cleared so that a stale code from an earlier call is not reported as the cause.
  errno = 0;
  FILE* out = file == "-" ? stdout : std::fopen(file.c_str(), "wb");
  if (!check(out != nullptr))
    return false;
  bool ok = check(std::fwrite(text.data(), 1, text.size(), out) == text.size());
  // check() stands left of && so the flush runs even after a failed write.
  ok = check(std::fflush(out) == 0) && ok;
  ok = check(!std::ferror(out)) && ok;
  // Standard output stays open for the rest of the process.
  if (out != stdout)
    ok = check(std::fclose(out) == 0) && ok;
  return ok;
}

}  // namespace arena
