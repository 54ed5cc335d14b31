#include "app/runner/Options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "engine/content/ContentJson.h"

namespace arena {

using engine::Shortened;

std::optional<double> ParseNumber(const std::string& text) {
  if (text.empty())
    return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (errno != 0 || end != text.c_str() + text.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

std::optional<long long> ParseInteger(const std::string& text) {
  if (text.empty())
    return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end != text.c_str() + text.size())
    return std::nullopt;
  return v;
}

std::optional<uint64_t> ParseSeed(const std::string& text) {
  const auto n = ParseInteger(text);
  if (!n || *n < 0)
    return std::nullopt;
  return static_cast<uint64_t>(*n);
}

std::string Usage(const std::string& program, bool windowed) {
  std::string u = "usage: " + program +
                  " [--content DIR] [--scene NAME] [--prefs FILE] [--seed N] [--dt S]\n"
                  "       [--seconds S] [--script FILE|-] [--report FILE|-] [--autoplay]"
                  " [--matches N]\n"
                  "       [--reset-progress]";
  if (windowed)
    u += " [--screenshot FILE] [--frames N] [--width W] [--height H]";
  return u + "\n";
}

ParsedOptions ParseOptions(const std::vector<std::string>& args, bool windowed) {
  ParsedOptions out;
  RunOptions& o = out.options;
  auto fail = [&out](std::string message) {
    out.error = std::move(message);
    return out;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& into) -> bool {
      if (i + 1 >= args.size())
        return false;
      into = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      out.help = true;
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else if (a == "--reset-progress") {
      o.resetProgress = true;
    } else if (a == "--content" || a == "--scene" || a == "--prefs" || a == "--script" ||
               a == "--report" || (windowed && a == "--screenshot")) {
      if (!value(v) || v.empty())
        return fail(a + " needs a value");
      if (a == "--content")
        o.contentDir = v;
      if (a == "--scene")
        o.scene = v;
      if (a == "--prefs")
        o.prefsFile = v;
      if (a == "--script")
        o.scriptFile = v;
      if (a == "--report")
        o.reportFile = v;
      if (a == "--screenshot")
        o.screenshotFile = v;
    } else if (a == "--seed") {
      if (!value(v))
        return fail("--seed needs a value");
      o.seed = ParseSeed(v);
      if (!o.seed)
        return fail("--seed needs a whole number of 0 or more, not '" + Shortened(v) + "'");
    } else if (a == "--dt") {
      if (!value(v))
        return fail("--dt needs a value");
      const auto n = ParseNumber(v);
      // Checked as the float the frames use: a tiny double rounds to a frame of no time at all.
      if (!n || !(static_cast<float>(*n) > 0) || *n > 1)
        return fail("--dt needs seconds in (0, 1], not '" + Shortened(v) + "'");
      o.dt = static_cast<float>(*n);
    } else if (a == "--seconds") {
      if (!value(v))
        return fail("--seconds needs a value");
      const auto n = ParseNumber(v);
      if (!n || *n < 0 || *n > 1e7)
        return fail("--seconds needs seconds of 0 or more, not '" + Shortened(v) + "'");
      o.seconds = static_cast<float>(*n);
    } else if (a == "--matches") {
      if (!value(v))
        return fail("--matches needs a value");
      const auto n = ParseInteger(v);
      if (!n || *n < 1 || *n > 1000000)
        return fail("--matches needs a count of 1 or more, not '" + Shortened(v) + "'");
      o.matches = static_cast<int>(*n);
    } else if (windowed && (a == "--frames" || a == "--width" || a == "--height")) {
      if (!value(v))
        return fail(a + " needs a value");
      const auto n = ParseInteger(v);
      if (!n || *n < 1 || *n > 100000)
        return fail(a + " needs a count from 1 to 100000, not '" + Shortened(v) + "'");
      if (a == "--frames")
        o.frames = static_cast<int>(*n);
      if (a == "--width")
        o.width = static_cast<int>(*n);
      if (a == "--height")
        o.height = static_cast<int>(*n);
    } else {
      return fail("unknown option '" + Shortened(a) + "'");
    }
  }
  // The repeatable twin plays seed 1 unless told otherwise.
  if (!windowed && !o.seed)
    o.seed = 1;
  return out;
}

}  // namespace arena
