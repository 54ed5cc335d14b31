#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// Reading the JSON of a content file within the content limits, and quoting content back in
// messages, where a value is cut to its first characters (a hostile file can hold a text of
// megabytes, and a message is read by a person).
namespace engine {

/// The JSON of a content file whose values start `depth` levels down (0 for a file loaded on
/// its own). A fault (bad JSON, arrays and objects nested past the depth limit) throws
/// ContentError naming `file` and the JSON pointer of the place.
nlohmann::json ParseContentJson(const std::string& file, const std::string& text, int depth);

/// Whether arrays and objects in `text` nest more than `limit` deep: a quick look at the brackets
/// outside strings, exact for valid JSON (the parser judges the rest).
bool NestsDeeperThan(const std::string& text, int limit);

/// A text as it stands, cut short (with "...") if long.
std::string Shortened(std::string_view text);
/// A text in double quotes, escaped, and cut short if long.
std::string QuoteText(std::string_view text);
/// A value as JSON text, cut short if long.
std::string Excerpt(const nlohmann::json& value);

}  // namespace engine
