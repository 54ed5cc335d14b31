#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace engine {
class Scene;
}

namespace arena {

/// FNV-1a over the bytes of the game state, for determinism checks.
class StateHash {
 public:
  void Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
      value_ ^= p[i];
      value_ *= 0x100000001b3ULL;
    }
  }
  void Text(std::string_view s) {
    Bytes(s.data(), s.size());
    Bytes("\0", 1);
  }
  template <class T>
  void Value(const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    Bytes(&v, sizeof v);
  }
  void Vector(engine::Vec3 v) { Bytes(&v.x, sizeof(float) * 3); }
  /// Every object of the scene in hierarchy order: name, activity, local pose.
  void Scene(const engine::Scene& scene);
  uint64_t Value() const { return value_; }
  /// The hash as 16 hexadecimal digits.
  std::string Hex() const;

 private:
  uint64_t value_ = 0xcbf29ce484222325ULL;
};

}  // namespace arena
