#pragma once

#include <cstdint>

namespace engine {

/// Base of everything a Ref can point at (scene objects and components). Each object owns
/// one slot of the process-wide handle table for its whole life; the slot's generation moves
/// on when the object is deleted, so every Ref taken before reads missing from then on.
class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  /// The scene-local instance number (unique within the object's scene, in creation order).
  int InstanceId() const { return instanceId_; }

  uint32_t HandleIndex() const { return handleIndex_; }
  uint32_t HandleGeneration() const { return handleGeneration_; }

  /// Whether the handle (index, generation) still names a live object. A slot's generation
  /// moves on when its object is deleted, so an old handle never matches again.
  static bool IsAlive(uint32_t index, uint32_t generation) {
    return index < slotCount_ && generations_[index] == generation;
  }

 protected:
  void SetInstanceId(int id) { instanceId_ = id; }

 private:
  // The handle table's generations, published for the inline check above.
  static inline const uint32_t* generations_ = nullptr;
  static inline uint32_t slotCount_ = 0;

  uint32_t handleIndex_;
  uint32_t handleGeneration_;
  int instanceId_ = 0;
};

}  // namespace engine
