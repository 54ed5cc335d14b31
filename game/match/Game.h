#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/content/Template.h"
#include "engine/core/Callbacks.h"
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/ai/AISettings_Player.h"
#include "game/ai/AISkinSettings.h"
#include "game/character/Player.h"
#include "game/character/PlayerInput.h"
#include "game/events/VoidEvent.h"
#include "game/match/GameState.h"
#include "game/match/Level.h"
#include "game/match/LevelSettings.h"
#include "game/match/LevelSkinData.h"
#include "game/match/MatchStats.h"
#include "game/match/PlayerProgress.h"

namespace engine {
template <class T>
class TypeBuilder;
}

class ISpawner;

/// The match controller of the scene: runs a match from the menu to its result, owns the
/// spawned level and characters, keeps the player's progress and drives the static HUD texts.
/// Its moments reach the screens through callback lists and event channels, in that order.
class Game : public engine::Component {
 public:
  /// The controller of the scene (the one created last), or nullptr.
  static Game* Instance() { return instance_.Get(); }

  /// What happened over the run (not stored; counted by the hazards and characters).
  MatchStats stats;

  // Tuning and editor data ---------------------------------------------------------------------
  /// Delay from FindGame to StartGame, seconds.
  float waitingPlayersTime = 1;
  /// Delay from StartGame to the start of play, seconds.
  float startLevelDelay = 2;
  /// Template of the local player's character.
  engine::TemplateRef<Player> localPlayerPrefab;
  /// Template of an enemy character.
  engine::TemplateRef<Player> enemyPrefab;
  /// The level catalogue.
  std::vector<std::shared_ptr<LevelSettings>> levels;
  /// First level of the loop played past the end of the catalogue.
  int loopLevelsFrom = 15;
  /// When greater than 0, replaces the loaded level number at start-up (in memory only).
  int startFromLevel = 0;
  /// Colour of enemy i is entry i.
  std::vector<engine::Color> enemyColors;
  /// AI settings handed to every enemy.
  std::shared_ptr<AISettings_Player> enemyAI;
  /// Number of enemies spawned per match.
  int enemiesCount = 3;
  /// Delay from the end of a match to its end step, seconds.
  float endGameDelay = 2;
  /// Draw the ring of cannon points at the start of every match.
  bool drawCannonsLine = false;
  /// Reset the stored progress at start-up.
  bool resetProgress = false;
  /// Debug mode: no interface, the test character steered, the camera on the arena.
  bool isDebugMod = false;
  /// The character steered in debug mode (else the first in the scene).
  engine::Ref<Player> testPlayer;
  /// Per-level enemy skin sets and skin rewards.
  std::vector<LevelSkinData> levelSkinDataList;
  /// Remaining whole seconds of the level.
  engine::Ref<engine::Text> levelTimeLeft_txt;
  /// Level label.
  engine::Ref<engine::Text> currentLevel_txt;
  /// Level progress bar.
  engine::Ref<engine::Image> levelProgress_img;
  /// Skin set enemies are dressed from; replaced when a level is spawned.
  std::shared_ptr<AISkinSettings> currentAISkinSettings;

  // Moments ------------------------------------------------------------------------------------
  /// Raised by GoToMenu.
  engine::Callbacks<> OnReadyToStart;
  /// Raised by FindGame.
  engine::Callbacks<> OnWaitingPlayers;
  /// Raised by StartGame.
  engine::Callbacks<> OnPrepareToStart;
  /// Raised when play starts.
  engine::Callbacks<> OnStartGame;
  /// Raised last by the end step of every match.
  engine::Callbacks<> OnEndGame;
  /// Raised by the end step of a won match.
  engine::Callbacks<> OnWin;
  /// Raised by the end step of a lost match.
  engine::Callbacks<> OnDefeat;
  /// Raised by GoToMenu, after OnReadyToStart.
  std::shared_ptr<Brenvik::Events::VoidEvent> OnGameReadyToPlay_event;
  /// Raised by FindGame, after OnWaitingPlayers.
  std::shared_ptr<Brenvik::Events::VoidEvent> OnWaitingPlayers_event;
  /// Raised last by the end step, after OnEndGame.
  std::shared_ptr<Brenvik::Events::VoidEvent> OnGameEnd_event;
  /// Raised by the end step of a won match, after OnWin.
  std::shared_ptr<Brenvik::Events::VoidEvent> OnGameWin_event;
  /// Raised by the end step of a lost match, after OnDefeat.
  std::shared_ptr<Brenvik::Events::VoidEvent> OnGameDefeat_event;
  /// Raised by StartGame, after OnPrepareToStart.
  std::shared_ptr<Brenvik::Events::VoidEvent> OnGamePrepareToStart_event;

  // Match state (read only) --------------------------------------------------------------------
  /// The current level number, counted from 1.
  int currentLevelId() const { return currentLevelId_; }
  /// Skin id of the local player; -1 means none chosen.
  int localPlayerSkin() const { return localPlayerSkin_; }
  /// Time left in the running level, seconds.
  float levelTimeLeft() const { return levelTimeLeft_; }
  /// The spawned level instance, or nullptr.
  Level* currentLevel() const { return currentLevel_.Get(); }
  /// The spawned local player's character, or nullptr.
  Player* localPlayer() const { return localPlayer_.Get(); }
  /// The enemies of the current match (destroyed ones stay listed until the next roster).
  const std::vector<engine::Ref<Player>>& enemies() const { return enemies_; }
  /// The current match state.
  GameState state() const { return state_; }
  /// The result of the match that has ended and whose end step has not run yet, or none.
  std::optional<GameResult> pendingResult() const { return pendingResult_; }
  /// The progress record shared by the whole program run, or nullptr before the first load.
  static const PlayerProgress* playerProgress() { return playerProgress_.get(); }
  /// Drops the program-wide progress record, so the next load or save starts from a new
  /// default one, as in a fresh program run (tests start from a clean record this way).
  static void DiscardPlayerProgress() { playerProgress_.reset(); }

  // Match flow ---------------------------------------------------------------------------------
  /// From Ready or EndGame: waits for players, then starts a match.
  void FindGame();
  /// Spawns and prepares a match, then starts play after startLevelDelay.
  void StartGame();
  /// From Playing: ends the match with `result`; the end step follows after endGameDelay.
  void EndGame(GameResult result);
  /// Ends the match as a win.
  void Win();
  /// Ends the match as a defeat.
  void Defeat();
  /// Returns to the menu state and announces it.
  void GoToMenu();
  /// Writes the level label.
  void UpdateStaticUI();
  /// Runs `action` `delay` seconds of game time later on the controller of the scene; dropped
  /// when there is none, or when its object is deactivated or destroyed first.
  static void InvokeDelayed(std::function<void()> action, float delay);

  // Progress -----------------------------------------------------------------------------------
  /// Fills the progress record from the store and takes its level and skin.
  void LoadProgress();
  /// Puts the level and skin into the progress record and writes it to the store.
  void SaveProgress();
  /// Starts the progress over at level 1 (the worn skin stays) and saves it.
  void ResetProgress();

  // Roster -------------------------------------------------------------------------------------
  /// Replaces the previous match's characters by a new local player and enemies.
  void RespawnPlayers();
  /// Switches the enemies' AI off.
  void StopAI();
  /// Switches the enemies' AI on.
  void StartAI();
  /// Makes every character of the roster immortal or mortal.
  void EnableImmortal(bool value);
  /// Stops every enemy, and the local player too when `stopLocalPlayer` is set.
  void StopPlayersMove(bool stopLocalPlayer);
  /// Switches touch steering on or off.
  void EnableInputControl(bool value);

  // Skin rewards -------------------------------------------------------------------------------
  /// Sets the progress record's new-skin flag (in memory; stored with the next save).
  void MarkPlayerSkinAsNew(bool value);
  /// Shows the new-skin effect at `position` and the new-skin text.
  void EnableNewSkinFX(engine::Vec3 position);
  /// Removes the new-skin effect and hides the text.
  void DisableNewSkinFX();

  static void Describe(engine::TypeBuilder<Game>& t);

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  /// Ends the match as a defeat when the local player dies during play.
  void OnPlayerIsDead(Player* player);
  /// Called by the level timer when the time is up.
  void OnLevelTimeIsPassed();
  /// Whether no enemy of the roster is alive (an empty roster counts as all dead).
  bool allEnemiesIsDead() const;

  /// The catalogue record to play for level number `value` (none for an empty catalogue).
  std::shared_ptr<LevelSettings> GetLevelByPass(int value);
  /// Whether `num` is at or past the number of catalogue records.
  bool isOverLastLevel(int num) const;
  /// Replaces the level instance by a new one of `settings` and selects the enemy skin set.
  void SpawnLevel(std::shared_ptr<LevelSettings> settings);

  /// Applies the skin reward of the current level number.
  void UpdatePlayerSkin();
  /// Draws the ring of cannon points of the current level.
  void RedrawCannonsLine();

 private:
  static engine::Routine DelayedCall(std::function<void()> action, float delay);
  engine::Routine LevelTimer();
  void StartPlay(std::shared_ptr<LevelSettings> levelData);
  // Held by each delayed StartGame and start step until it runs or its routine is dropped.
  struct MatchOnItsWay {};
  /// The hold on the match being started, taken anew when none is on its way.
  std::shared_ptr<MatchOnItsWay> PendingStart();
  void FinishEndedMatch(int match);
  void FinishMatch(GameResult result);
  void StartDebugMode();
  void ShowLevelTimeLeft();
  bool IsLocalPlayerAlive() const;
  std::vector<ISpawner*> LevelSpawners() const;

  static inline engine::Ref<Game> instance_;
  static inline std::unique_ptr<PlayerProgress> playerProgress_;

  int currentLevelId_ = 0;
  int localPlayerSkin_ = -1;
  float levelTimeLeft_ = 0;
  // The number the level timer's text shows and the text it was written to.
  double shownLevelSeconds_ = 0;
  engine::Ref<engine::Text> shownLevelTimeText_;
  engine::Ref<Level> currentLevel_;
  engine::Ref<Player> localPlayer_;
  std::vector<engine::Ref<Player>> enemies_;
  GameState state_ = GameState::Ready;
  engine::Ref<PlayerInput> _playerInput;
  // Death subscriptions taken by StartGame and not yet returned by an end step.
  int deathSubscriptions_ = 0;
  // The result of the match that ended and whose end step has not run yet.
  std::optional<GameResult> pendingResult_;
  // Alive while a StartGame or start step waits: a FindGame then schedules nothing more.
  std::weak_ptr<MatchOnItsWay> pendingStart_;
  // Counts ended matches, so a delayed end step acts only for its own match.
  int endedMatches_ = 0;
  bool catalogueFaultReported_ = false;
  bool rosterFaultReported_ = false;
};
