/*
 * Keeps flight data of charges in parallel columns. Add appends a row, Refresh overwrites it
 * through the index stored in the charge, Remove only marks it dead, and Step later closes the
 * gaps and corrects the stored indices.
 */
#include "game/hazards/ChargeTable.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "game/hazards/WeaponCharge.h"

void ChargeTable::Step(float) {
  if (dead_ == 0)
    return;
  size_t kept = 0;
  for (size_t row = 0; row < launch.size(); ++row) {
    if (!alive[row])
      continue;
    // Rows move down in place, as kept never passes row: if row 1 of 0, 1 and 2 is dead, row 2 is
    // copied to 1.
    position[kept] = position[row];
    direction[kept] = direction[row];
    speed[kept] = speed[row];
    launch[kept] = launch[row];
    alive[kept] = 1;
    charge[kept] = charge[row];
    charge[kept]->tableRow_ = kept;
    ++kept;
  }
  position.resize(kept);
  direction.resize(kept);
  speed.resize(kept);
  launch.resize(kept);
  alive.resize(kept);
  charge.resize(kept);
  dead_ = 0;
}

// The binary search relies on launch numbers growing from row to row, which Add and Step preserve;
// past the last number it returns Size().
size_t ChargeTable::FirstRowFrom(uint64_t launchNumber) const {
  return static_cast<size_t>(std::lower_bound(launch.begin(), launch.end(), launchNumber) -
                             launch.begin());
}

uint64_t ChargeTable::Add(WeaponCharge& c) {
  c.tableRow_ = launch.size();
  position.push_back(c.Owner().Position());
  direction.push_back(c.moveDirection);
  speed.push_back(c.moveSpeed);
  launch.push_back(nextLaunch_);
  alive.push_back(1);
  charge.push_back(&c);
  return nextLaunch_++;
}

void ChargeTable::Refresh(const WeaponCharge& c) {
  const size_t row = c.tableRow_;
  position[row] = c.Owner().Position();
  direction[row] = c.moveDirection;
  speed[row] = c.moveSpeed;
}

void ChargeTable::Remove(WeaponCharge& c) {
  const size_t row = c.tableRow_;
  alive[row] = 0;
  charge[row] = nullptr;
  ++dead_;
}
