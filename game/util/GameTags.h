#pragma once

#include <string_view>

/// The fixed tags scene objects carry.
class GameTags {
 public:
  /// The root scene object of every character.
  static constexpr std::string_view Player = "Player";
  /// The scene object of an event spawn point.
  static constexpr std::string_view Event = "Event";
  /// Walkable floor colliders.
  static constexpr std::string_view Ground = "Ground";
  /// The root of a saw event template.
  static constexpr std::string_view Obstacle_saw = "Obstacle_saw";
  /// The root of a cannons event template.
  static constexpr std::string_view Obstacle_cannons = "Obstacle_cannons";
  /// The root of a laser event template.
  static constexpr std::string_view Obstacle_laser = "Obstacle_laser";
  /// The root of a spikes event template.
  static constexpr std::string_view Obstacle_spikes = "Obstacle_spikes";
  /// An enemy's detection sphere.
  static constexpr std::string_view AI_trigger = "AI_trigger";
};
