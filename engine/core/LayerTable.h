#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

/// The scene's layers: a name for each of the 32 layer numbers and the collision matrix, which
/// says which layers' colliders may touch each other. The content sets it (settings/layers.json);
/// without it every layer touches every other and only the built-in layers have names.
class LayerTable {
 public:
  static constexpr int kCount = 32;

  LayerTable();

  /// The number of the layer called `name`, or -1.
  int Find(std::string_view name) const;
  /// The name of layer `layer` (empty when it has none or is out of range).
  const std::string& Name(int layer) const;
  /// Names layer `layer` (0..31).
  void SetName(int layer, std::string name);

  /// Whether colliders on layers `a` and `b` may touch (the matrix is symmetric).
  bool Collide(int a, int b) const {
    return InRange(a) && InRange(b) && (masks_[static_cast<size_t>(a)] >> b & 1) != 0;
  }
  /// The layers that layer `layer` may touch, one bit each.
  uint32_t CollisionMask(int layer) const {
    return InRange(layer) ? masks_[static_cast<size_t>(layer)] : 0;
  }
  /// Lets layers `a` and `b` touch or keeps them apart, both ways round.
  void SetCollide(int a, int b, bool collide);
  /// Counts the matrix's changes (systems rebuild what they filtered when it moves on).
  uint64_t Version() const { return version_; }

  static bool InRange(int layer) { return layer >= 0 && layer < kCount; }

 private:
  std::array<std::string, kCount> names_;
  std::array<uint32_t, kCount> masks_;
  uint64_t version_ = 0;
};

}  // namespace engine
