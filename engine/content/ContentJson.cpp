/*
 * Parses the text of a content file within the nesting limit and cuts content down to short quotes
 * for messages. A plain bracket scan runs before the real parse, so text nested too deep is turned
 * away before a document is built from it. When the scan or the parse fails, the same text is
 * walked again with a stack of open containers, purely to learn the JSON pointer for the
 * ContentError. Good files therefore never pay for tracking places.
 */
#include "engine/content/ContentJson.h"

#include <vector>

#include "engine/content/ContentError.h"
#include "engine/content/ContentLimits.h"
#include "engine/content/LoadContext.h"

namespace engine {

using Json = nlohmann::json;

namespace {

// How much of a value a message quotes.
constexpr size_t kExcerptBytes = 60;

// The length of `text` cut to at most `limit` bytes without splitting a UTF-8 character.
size_t CutLength(std::string_view text, size_t limit) {
  if (text.size() <= limit)
    return text.size();
  size_t cut = limit;
  // Bytes of the form 10xxxxxx continue a character, so the cut moves back to the byte that starts
  // it. With a limit of 60 and a three-byte character at bytes 59 to 61, text[60] is a
  // continuation byte and the cut becomes 59. Reading text[cut] is in range because the text is
  // longer than the limit here.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;
  return cut;
}

// Walks the text without building it, to name the place of the first fault: where parsing
// fails, or where the nesting goes past what is allowed.
class PlaceFinder final : public nlohmann::json_sax<Json> {
 public:
  explicit PlaceFinder(int allowed) : allowed_(allowed) {}

  bool null() override { return Value(); }
  bool boolean(bool) override { return Value(); }
  bool number_integer(number_integer_t) override { return Value(); }
  bool number_unsigned(number_unsigned_t) override { return Value(); }
  bool number_float(number_float_t, const string_t&) override { return Value(); }
  bool string(string_t&) override { return Value(); }
  bool binary(binary_t&) override { return Value(); }
  bool start_object(std::size_t) override { return Open(false); }
  bool start_array(std::size_t) override { return Open(true); }
  bool key(string_t& name) override {
    // The key stays in the frame until the next one replaces it, so a fault inside the value is
    // placed under this key.
    frames_.back().key = name;
    frames_.back().named = true;
    return true;
  }
  bool end_object() override { return Close(); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    Found(std::string("bad JSON: ") + e.what());
    return false;
  }

  bool found() const { return found_; }
  const std::string& pointer() const { return pointer_; }
  const std::string& problem() const { return problem_; }

 private:
  struct Frame {
    bool array = false;
    size_t index = 0;
    bool named = false;
    std::string key;
  };

  // Runs when a value is finished, so an array's index is that of the element being read: in [1,
  // 2, x] two values are done when x fails, and the pointer ends in /2.
  bool Value() {
    if (!frames_.empty() && frames_.back().array)
      ++frames_.back().index;
    return true;
  }
  bool Open(bool array) {
    // Tested before the push, so with 2 levels allowed the third opening bracket fails, just as in
    // NestsDeeperThan. The frames then lead to the container that could not be opened. Returning
    // false ends the walk.
    if (static_cast<int>(frames_.size()) >= allowed_) {
      Found("arrays and objects nest more than " + std::to_string(content_limits::kMaxDepth) +
            " levels deep" +
            (allowed_ < content_limits::kMaxDepth ? " (counting from the file that names this one)"
                                                  : ""));
      return false;
    }
    frames_.push_back(Frame{array, 0, false, {}});
    return true;
  }
  bool Close() {
    frames_.pop_back();
    // A closed container is itself one finished value of its parent, so the parent's index moves
    // on only after the pop.
    return Value();
  }
  void Found(std::string problem) {
    found_ = true;
    problem_ = std::move(problem);
    // Joins the open frames from the outermost in: {"a":[1,} gives /a/1. An object whose first key
    // has not been read adds nothing, so the pointer stops at the object.
    for (const Frame& f : frames_) {
      if (f.array)
        pointer_ += "/" + std::to_string(f.index);
      else if (f.named)
        pointer_ += "/" + LoadContext::PointerSegment(f.key);
    }
  }

  int allowed_;
  std::vector<Frame> frames_;
  bool found_ = false;
  std::string pointer_;
  std::string problem_;
};

[[noreturn]] void FailAtThePlace(const std::string& file, const std::string& text, int allowed,
                                 const std::string& fallback) {
  PlaceFinder finder(allowed);
  Json::sax_parse(text, &finder);
  // The walk reports whichever fault comes first in the text, so a syntax error ahead of the deep
  // part is named instead of the nesting. The fallback, with an empty pointer, serves when the
  // walk finds nothing.
  if (finder.found())
    throw ContentError(file, finder.pointer(), finder.problem());
  throw ContentError(file, "", fallback);
}

void WriteExcerpt(const Json& value, std::string& out) {
  // Going past the limit, not just reaching it, is what tells Excerpt that something was cut.
  // Stopping here and in the loops keeps a huge value from being written out in full.
  if (out.size() > kExcerptBytes)
    return;
  if (value.is_object()) {
    out += '{';
    for (auto it = value.begin(); it != value.end() && out.size() <= kExcerptBytes; ++it) {
      if (it != value.begin())
        out += ", ";
      out += QuoteText(it.key()) + ": ";
      WriteExcerpt(it.value(), out);
    }
    out += '}';
  } else if (value.is_array()) {
    out += '[';
    for (auto it = value.begin(); it != value.end() && out.size() <= kExcerptBytes; ++it) {
      if (it != value.begin())
        out += ", ";
      WriteExcerpt(*it, out);
    }
    out += ']';
  } else if (value.is_string()) {
    out += QuoteText(value.get_ref<const std::string&>());
  } else {
    out += value.dump();
  }
}

}  // namespace

bool NestsDeeperThan(const std::string& text, int limit) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character, so \" does not end the string and brackets after it are still
      // taken as text.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit)
        return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

Json ParseContentJson(const std::string& file, const std::string& text, int depth) {
  // What is left of the limit for this file: at depth 250 it may nest 6 levels, at depth 256 it
  // may hold a plain value but no array or object, and beyond that it is refused unparsed.
  const int allowed = content_limits::kMaxDepth - depth;
  if (allowed < 0) {
    throw ContentError(file, "",
                       "the files that lead here nest more than " +
                           std::to_string(content_limits::kMaxDepth) + " levels deep");
  }
  if (NestsDeeperThan(text, allowed))
    FailAtThePlace(file, text, allowed, "arrays and objects nest too deep");
  try {
    return Json::parse(text);
  } catch (const Json::exception& e) {
    // Not only syntax: a number too large for a double is an out_of_range error.
    FailAtThePlace(file, text, allowed, std::string("bad JSON: ") + e.what());
  }
}

std::string Shortened(std::string_view text) {
  const size_t length = CutLength(text, kExcerptBytes);
  return length < text.size() ? std::string(text.substr(0, length)) + "..." : std::string(text);
}

std::string QuoteText(std::string_view text) {
  const size_t length = CutLength(text, kExcerptBytes);
  // Invalid UTF-8 is replaced, since dump would throw on it by default and hide the fault being
  // reported. The limit counts bytes before escaping, so the quoted text can come out longer than
  // 60.
  const std::string quoted = Json(std::string(text.substr(0, length)))
                                 .dump(-1, ' ', false, Json::error_handler_t::replace);
  return length < text.size() ? quoted + "..." : quoted;
}

std::string Excerpt(const Json& value) {
  std::string out;
  WriteExcerpt(value, out);
  if (out.size() <= kExcerptBytes)
    return out;
  // The cut falls on the finished JSON text, so closing quotes and brackets can be lost: a string
  // of 60 letters is 62 bytes with its quotes and keeps the opening quote and 59 letters before
  // the dots.
  out.resize(CutLength(out, kExcerptBytes));
  return out + "...";
}

}  // namespace engine
