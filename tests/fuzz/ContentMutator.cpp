// Mutations that know JSON, for the content fuzzer: most inputs they make still parse, so the
// fuzzer spends its time in the loader and the components rather than in the JSON parser. Some
// nest a value deep or make it large, so the loader's limits get tried from both sides. Linked
// into the libFuzzer build only (the replay build never mutates).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "engine/content/ContentJson.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

using Json = nlohmann::json;

// Names worth writing: the quoted words of the dictionary named by ARENA_FUZZ_DICT (types,
// fields, methods, content paths), as scripts/fuzz.sh writes it.
const std::vector<std::string>& Names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    const char* path = std::getenv("ARENA_FUZZ_DICT");
    std::ifstream in(path ? path : "");
    for (std::string line; std::getline(in, line);) {
      // A dictionary line "\"Name\"" holds the JSON text "Name".
      if (line.size() > 6 && line.rfind("\"\\\"", 0) == 0 && line.ends_with("\\\"\""))
        out.push_back(line.substr(3, line.size() - 6));
    }
    if (out.empty())
      out = {"name", "components", "children", "type", "template", "objects"};
    return out;
  }();
  return names;
}

// Inputs nested deeper than this are mutated as bytes: walking or writing them as a tree
// would take the mutator's own stack.
constexpr int kTreeDepth = 400;

// Stands in for the value a nesting mutation wraps, until the text is written.
constexpr const char* kPlaceholder = "\x01nest\x01";

// Every node of the tree, without recursion.
void Collect(Json& root, std::vector<Json*>& out) {
  out.push_back(&root);
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i]->is_structured()) {
      for (Json& child : *out[i])
        out.push_back(&child);
    }
  }
}

// Text that wraps `inner` in `levels` arrays, or in as many objects nested the way templates
// nest ("children", "components") or under a plain key; no longer than `maxSize`.
std::string Nested(const std::string& inner, size_t levels, size_t maxSize, std::mt19937& rng) {
  static const std::pair<const char*, const char*> kShapes[] = {
      {"[", "]"}, {"{\"children\": [", "]}"}, {"{\"components\": [", "]}"}, {"{\"a\": ", "}"}};
  const auto& [open, close] = kShapes[rng() % std::size(kShapes)];
  const size_t perLevel = std::strlen(open) + std::strlen(close);
  levels = std::min(levels, maxSize > inner.size() ? (maxSize - inner.size()) / perLevel : 0);
  std::string out;
  out.reserve(levels * perLevel + inner.size());
  for (size_t i = 0; i < levels; ++i)
    out += open;
  out += inner;
  for (size_t i = 0; i < levels; ++i)
    out += close;
  return out;
}

Json Scalar(std::mt19937& rng, const std::vector<Json*>& nodes) {
  const auto& names = Names();
  switch (rng() % 14) {
    case 0:
      return 0;
    case 1:
      return -1;
    case 2:
      return 2147483647;
    case 3:
      return -2147483648LL;
    case 4:
      return rng() % 2 ? 4294967296LL : 2000000000LL;
    case 5:
      return rng() % 2 ? 1e39 : 3e38;
    case 6:
      return -1e-40;
    case 7:
      return rng() % 2 == 0;
    case 8:
      return nullptr;
    case 9:
      return "";
    case 10:
      return static_cast<int>(rng() % 100) - 3;
    case 11:
      return static_cast<double>(rng() % 2000) / 100.0 - 5.0;
    case 12:
      return *nodes[rng() % nodes.size()];
    default:
      return names[rng() % names.size()];
  }
}

// One change of the tree. A nesting change plants kPlaceholder and keeps the wrapped text in
// `nest`, for the caller to put in when it writes the tree out.
void MutateOnce(Json& root, std::mt19937& rng, size_t maxSize, std::string& nest) {
  std::vector<Json*> nodes;
  Collect(root, nodes);
  Json& target = *nodes[rng() % nodes.size()];
  const auto& names = Names();
  switch (rng() % 10) {
    case 0:
      target = Scalar(rng, nodes);
      break;
    case 1:
      if (target.is_array() && !target.empty()) {
        target.erase(target.begin() + static_cast<long>(rng() % target.size()));
      } else if (target.is_object() && !target.empty()) {
        auto it = target.begin();
        std::advance(it, static_cast<long>(rng() % target.size()));
        target.erase(it);
      }
      break;
    case 2:
      if (target.is_array()) {
        Json item = target.empty() ? Scalar(rng, nodes) : target[rng() % target.size()];
        target.insert(target.begin() + static_cast<long>(rng() % (target.size() + 1)),
                      std::move(item));
      }
      break;
    case 3:
      if (target.is_object()) {
        Json value = Scalar(rng, nodes);
        target[names[rng() % names.size()]] = std::move(value);
      }
      break;
    case 4: {
      Json list = Json::array();
      const size_t count = rng() % 5;
      for (size_t i = 0; i < count; ++i)
        list.push_back(rng() % 2 ? Json(Scalar(rng, nodes)) : Json(rng() % 7));
      target = std::move(list);
      break;
    }
    case 5:
      target = Json::object({{names[rng() % names.size()], Scalar(rng, nodes)}});
      break;
    case 6:
      // Deep: around the depth limit, or far past it.
      if (nest.empty()) {
        const size_t levels = rng() % 3 ? 120 + rng() % 200 : 1000 + rng() % (maxSize / 2 + 1);
        nest = Nested(target.dump(-1, ' ', false, Json::error_handler_t::replace), levels, maxSize,
                      rng);
        target = kPlaceholder;
      }
      break;
    case 7:
      // Large: a long text, or a list of many copies of one value.
      if (rng() % 2) {
        target = std::string(1 + rng() % (maxSize / 2 + 1), static_cast<char>('a' + rng() % 26));
      } else if (target.is_array() && !target.empty()) {
        const Json item = target[rng() % target.size()];
        const size_t copies = 1 + rng() % 2000;
        for (size_t i = 0; i < copies; ++i)
          target.push_back(item);
      }
      break;
    default:
      if (target.is_string())
        target = names[rng() % names.size()];
      break;
  }
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                          unsigned seed) {
  std::mt19937 rng(seed);
  if (rng() % 5 == 0)
    return LLVMFuzzerMutate(data, size, maxSize);
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      parts.emplace_back();
    } else {
      parts.back().push_back(static_cast<char>(data[i]));
    }
  }
  while (parts.size() < 3 && rng() % 4 == 0)
    parts.emplace_back("{}");
  std::string& part = parts[rng() % parts.size()];
  if (engine::NestsDeeperThan(part, kTreeDepth))
    return LLVMFuzzerMutate(data, size, maxSize);
  Json json;
  try {
    json = Json::parse(part, nullptr, false);
  } catch (const Json::exception&) {
    json = Json::value_t::discarded;
  }
  if (json.is_discarded())
    return LLVMFuzzerMutate(data, size, maxSize);
  std::string nest;
  const unsigned rounds = 1 + rng() % 3;
  for (unsigned i = 0; i < rounds; ++i)
    MutateOnce(json, rng, maxSize, nest);
  part = json.dump(rng() % 2 ? 1 : -1, ' ', false, Json::error_handler_t::replace);
  if (!nest.empty()) {
    const std::string placeholder = Json(kPlaceholder).dump();
    if (const size_t at = part.find(placeholder); at != std::string::npos)
      part.replace(at, placeholder.size(), nest);
  }
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0)
      out.push_back('\0');
    out += parts[i];
  }
  if (out.size() > maxSize)
    return LLVMFuzzerMutate(data, size, maxSize);
  std::memcpy(data, out.data(), out.size());
  return out.size();
}
