/*
 * Turns each message into a Line and hands it to one process-wide sink. An error's context object
 * is described as text at once, so the Line holds no pointer to it. Capture installs itself as the
 * sink and puts the earlier one back when destroyed.
 */
#include "engine/core/Log.h"

#include <cstdio>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

namespace engine {
namespace {

// Built on first use, so code that logs during static initialisation finds the sink ready.
Log::Sink& CurrentSink() {
  static Log::Sink sink = &Log::WriteToStandardStreams;
  return sink;
}

std::string Describe(const Object* context) {
  if (!context)
    return {};
  if (auto* c = dynamic_cast<const Component*>(context)) {
    return c->Owner().Path() + " (" + c->TypeName() + ")";
  }
  if (auto* o = dynamic_cast<const SceneObject*>(context))
    return o->Path();
  return {};
}

}  // namespace

void Log::Info(std::string_view text) {
  if (CurrentSink())
    CurrentSink()(Line{false, std::string(text), {}});
}

void Log::Error(std::string_view text, const Object* context) {
  if (CurrentSink())
    CurrentSink()(Line{true, std::string(text), Describe(context)});
}

Log::Sink Log::SetSink(Sink sink) {
  // The moved-from sink has an unspecified value until the next line assigns it. An empty new sink
  // drops lines silently.
  Sink previous = std::move(CurrentSink());
  CurrentSink() = std::move(sink);
  return previous;
}

void Log::WriteToStandardStreams(const Line& line) {
  if (line.error) {
    if (line.context.empty()) {
      std::fprintf(stderr, "error: %s\n", line.text.c_str());
    } else {
      std::fprintf(stderr, "error: %s [%s]\n", line.text.c_str(), line.context.c_str());
    }
  } else {
    std::fwrite(line.text.data(), 1, line.text.size(), stdout);
    std::fputc('\n', stdout);
  }
}

Log::Capture::Capture() {
  previous_ = SetSink([this](const Line& line) { lines_.push_back(line); });
}

Log::Capture::~Capture() {
  // Overlapping captures must end in reverse order, or this puts back a sink whose Capture is
  // gone.
  SetSink(std::move(previous_));
}

std::vector<std::string> Log::Capture::InfoTexts() const {
  std::vector<std::string> out;
  for (const Line& l : lines_) {
    if (!l.error)
      out.push_back(l.text);
  }
  return out;
}

std::vector<std::string> Log::Capture::ErrorTexts() const {
  std::vector<std::string> out;
  for (const Line& l : lines_) {
    if (l.error)
      out.push_back(l.text);
  }
  return out;
}

}  // namespace engine
