// Mutations that know JSON, for the content fuzzer: most inputs they make still parse, so the
// fuzzer spends its time in the loader and the components rather than in the JSON parser. Linked
// into the libFuzzer build only (the replay build never mutates).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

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

void Collect(Json& node, std::vector<Json*>& out) {
  out.push_back(&node);
  if (node.is_structured()) {
    for (Json& child : node)
      Collect(child, out);
  }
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
      return 4294967296LL;
    case 5:
      return 1e39;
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

void MutateOnce(Json& root, std::mt19937& rng) {
  std::vector<Json*> nodes;
  Collect(root, nodes);
  Json& target = *nodes[rng() % nodes.size()];
  const auto& names = Names();
  switch (rng() % 7) {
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
  Json json;
  try {
    json = Json::parse(part, nullptr, false);
  } catch (const Json::exception&) {
    json = Json::value_t::discarded;
  }
  if (json.is_discarded())
    return LLVMFuzzerMutate(data, size, maxSize);
  const unsigned rounds = 1 + rng() % 3;
  for (unsigned i = 0; i < rounds; ++i)
    MutateOnce(json, rng);
  part = json.dump(rng() % 2 ? 1 : -1);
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
