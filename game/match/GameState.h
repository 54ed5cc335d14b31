#pragma once

#include <cstdint>

/// The states of a match, from the menu to its end.
enum class GameState : int32_t {
  Ready = 0,
  WaitingPlayers = 1,
  PrepareToStart = 2,
  Playing = 3,
  EndGame = 4
};

/// How a match ended for the local player.
enum class GameResult : int32_t { Win = 0, Defeat = 1 };
