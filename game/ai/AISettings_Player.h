#pragma once

#include "engine/content/Record.h"

namespace engine {
template <class T>
class TypeBuilder;
}

/// Tuning shared by the AI of every enemy of a match.
class AISettings_Player : public engine::Asset {
 public:
  /// Radius of the detection sphere, world units.
  float detectionRadius = 1;
  /// Smallest dodge turn, degrees.
  float dodgeAngleMin = 60;
  /// Largest dodge turn, degrees.
  float dodgeAngleMax = 100;
  /// Shortest pause after a patrol walk, seconds.
  float changePatrolDirTimeMin = 3;
  /// Longest pause after a patrol walk, seconds.
  float changePatrolDirTimeMax = 7;
  /// Shortest patrol walk, seconds.
  float patrolTimeMin = 0;
  /// Longest patrol walk, seconds.
  float patrolTimeMax = 2;
  /// Period of the stop-dodging check, seconds.
  float stopDodgeDelay = 0.5f;

  static void Describe(engine::TypeBuilder<AISettings_Player>& t);
};
