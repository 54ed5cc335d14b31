#pragma once

namespace engine {
class PrefsStore;
}

/// The player's progress: what survives restarts of the program.
class PlayerProgress {
 public:
  /// Level number to play next.
  int currentLevel = 1;
  /// Skin id of the local player; -1 means none chosen (the standard skin is worn).
  int currentSkin = -1;
  /// The current skin was just won and has not been shown on the menu stage yet.
  bool isNewSkin = false;

  /// Takes the values `store` holds; a missing key leaves its value as it is.
  void ReadFrom(const engine::PrefsStore& store);
  /// Writes the three keys to `store` (unsaved).
  void WriteTo(engine::PrefsStore& store) const;
};
