/*
 * Hands each object a slot in one shared table, freed slots first, and bumps the slot's generation
 * on destruction so that handles to the old object stop matching.
 */
#include "engine/core/Object.h"

#include <vector>

#include "engine/core/Assert.h"

namespace engine {
namespace {

struct HandleTable {
  std::vector<uint32_t> generations;  // current generation of each slot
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
    // push_back may move the array, so the pointer IsAlive reads is published again whenever the
    // table grows.
    generations_ = t.generations.data();
    slotCount_ = static_cast<uint32_t>(t.generations.size());
  }
  handleGeneration_ = t.generations[handleIndex_];
}

Object::~Object() {
  HandleTable& t = Table();
  ENGINE_ASSERT(t.generations[handleIndex_] == handleGeneration_,
                "an object's handle slot stays its own until the object is deleted");
  ++t.generations[handleIndex_];
  t.freeSlots.push_back(handleIndex_);
}

}  // namespace engine
