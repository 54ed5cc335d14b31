#pragma once

/// What happened over a run of the program, counted for the simulator's report and the
/// balance of the content: the match controller keeps one.
struct MatchStats {
  int cannons = 0;  // cannons placed
  int charges = 0;  // charges launched
  int signals = 0;  // warning signals shown
  int events = 0;   // hazard events spawned
  int hits = 0;     // characters knocked over
  int deaths = 0;   // characters killed
  int dodges = 0;   // dodges the enemies began

  /// Adds one to `counter` of the scene's match controller, if there is one.
  static void Count(int MatchStats::*counter);
};
