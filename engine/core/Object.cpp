#include "engine/core/Object.h"

#include <vector>

namespace engine {
namespace {

struct HandleTable {
  std::vector<uint32_t> generations;  // current generation of each slot
  std::vector<bool> used;
  std::vector<uint32_t> freeSlots;
};

HandleTable& Table() {
  static HandleTable table;
  return table;
}

}  // namespace

Object::Object() {
  HandleTable& t = Table();
  if (!t.freeSlots.empty()) {
    handleIndex_ = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else {
    handleIndex_ = static_cast<uint32_t>(t.generations.size());
    t.generations.push_back(1);
    t.used.push_back(false);
  }
  t.used[handleIndex_] = true;
  handleGeneration_ = t.generations[handleIndex_];
}

Object::~Object() {
  HandleTable& t = Table();
  t.used[handleIndex_] = false;
  ++t.generations[handleIndex_];
  t.freeSlots.push_back(handleIndex_);
}

bool Object::IsAlive(uint32_t index, uint32_t generation) {
  const HandleTable& t = Table();
  return index < t.generations.size() && t.used[index] && t.generations[index] == generation;
}

}  // namespace engine
