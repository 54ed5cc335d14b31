#pragma once

// Small helpers the benchmark programs share: the content folder, a private store, the clock,
// the process's memory and the figure lines with their targets.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace arena::bench {

/// Seconds on a steady clock.
inline double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

/// A value of the process's /proc/self/status in KiB ("VmHWM": peak resident, "VmRSS": now).
inline long StatusKiB(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0)
      return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
  }
  return -1;
}

/// The thread's CPU time in seconds (what the work cost, however loaded the machine is).
inline double CpuNow() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

/// What one CpuNow() costs, in seconds of the thread's CPU time: the mean over many reads in a
/// row. Reading the thread's CPU clock is a system call, which on a loaded machine costs about
/// as much as a fifth of a whole match frame; every timed interval holds one read's cost (the
/// end of the read that opens it and the start of the one that closes it), and an interval that
/// holds reads of its own holds theirs too. The benchmarks take those out.
inline double CpuReadCost() {
  constexpr int kReads = 20000;
  const double start = CpuNow();
  for (int i = 0; i < kReads; ++i)
    CpuNow();
  return (CpuNow() - start) / (kReads + 1);
}

/// The median of `values` (0 when there are none).
inline double Median(std::vector<double> values) {
  if (values.empty())
    return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

/// The value after `--name` on the command line, else the environment variable `env`, else
/// `fallback`.
inline std::string Option(int argc, char** argv, const std::string& name, const char* env,
                          const std::string& fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (argv[i] == "--" + name)
      return argv[i + 1];
  }
  if (env) {
    if (const char* value = std::getenv(env); value && *value)
      return value;
  }
  return fallback;
}

/// Prints one figure with its target and whether it is met; returns whether it is.
inline bool Figure(const char* what, double value, const char* unit, const char* relation,
                   double target) {
  const bool met = relation[0] == '<' ? value <= target : value >= target;
  std::printf("  %-58s %12.3f %-8s target %s %g  %s\n", what, value, unit, relation, target,
              met ? "ok" : "MISSED");
  std::fflush(stdout);
  return met;
}

/// Prints a figure that has no target of its own.
inline void Info(const char* what, double value, const char* unit) {
  std::printf("  %-58s %12.3f %s\n", what, value, unit);
  std::fflush(stdout);
}

}  // namespace arena::bench
