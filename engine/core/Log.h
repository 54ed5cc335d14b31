#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Object;

/// The engine log: plain lines and error lines (with an optional context object).
class Log {
 public:
  struct Line {
    bool error = false;
    std::string text;
    /// Describes the context object of an error line ("" when none).
    std::string context;
  };
  using Sink = std::function<void(const Line&)>;

  static void Info(std::string_view text);
  static void Error(std::string_view text, const Object* context = nullptr);

  /// Replaces where lines go; the default writes plain lines to stdout and errors to stderr.
  /// Returns the previous sink.
  static Sink SetSink(Sink sink);
  /// The sink that writes plain lines to stdout and errors to stderr.
  static void WriteToStandardStreams(const Line& line);

  /// Collects every line written while it lives (for tests), then restores the previous sink.
  class Capture {
   public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    const std::vector<Line>& Lines() const { return lines_; }
    /// The texts of the plain lines, in order.
    std::vector<std::string> InfoTexts() const;
    std::vector<std::string> ErrorTexts() const;
    void Clear() { lines_.clear(); }

   private:
    std::vector<Line> lines_;
    Sink previous_;
  };
};

}  // namespace engine
