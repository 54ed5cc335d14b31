#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Scene.h"

class WeaponCharge;

/// Every launched charge of a scene that still exists, one row each in launch order, kept as
/// columns so that a danger scan reads only what it needs. A charge adds its row on its first
/// frame (before it announces its launch) and refreshes it in every frame tick after moving;
/// its destruction marks the row dead, and the next physics step closes the gaps.
class ChargeTable final : public engine::SceneSystem {
 public:
  explicit ChargeTable(engine::Scene&) {}

  /// Drops the rows of destroyed charges, keeping the launch order.
  void Step(float dt) override;

  /// The launch number the next charge gets (numbers only grow).
  uint64_t NextLaunch() const { return nextLaunch_; }
  /// Rows, dead ones included until the next step.
  size_t Size() const { return launch.size(); }
  /// The first row whose launch number is `launchNumber` or later.
  size_t FirstRowFrom(uint64_t launchNumber) const;

  // The columns, one entry per row.
  std::vector<engine::Vec3> position;   // world position after the charge's last move
  std::vector<engine::Vec3> direction;  // moveDirection, as it is (not normalised)
  std::vector<float> speed;             // moveSpeed
  std::vector<uint64_t> launch;         // launch number
  std::vector<uint8_t> alive;           // 0 once the charge is destroyed
  std::vector<WeaponCharge*> charge;    // nullptr once destroyed

 private:
  friend class WeaponCharge;

  /// Adds the row of a charge on its first frame; returns its launch number.
  uint64_t Add(WeaponCharge& c);
  /// Writes the charge's flight into its row.
  void Refresh(const WeaponCharge& c);
  /// Marks the charge's row dead.
  void Remove(WeaponCharge& c);

  uint64_t nextLaunch_ = 0;
  size_t dead_ = 0;
};
