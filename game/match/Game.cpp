/*
 * Takes a match through the states Ready, WaitingPlayers, PrepareToStart, Playing and EndGame.
 * FindGame waits and calls StartGame, which prepares level and players and after another delay
 * calls StartPlay, where the spawners and the level timer start. The timer, the local player's
 * death or a call of Win or Defeat leads to EndGame, which records the result at once but leaves
 * cleanup, level advance and saving to FinishMatch after endGameDelay. Delayed steps check that
 * the controller still exists; pendingStart_ and endedMatches_ keep them from doubling a match or
 * finishing the wrong one.
 */
#include "game/match/Game.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "engine/content/TypeBuilder.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "game/match/CameraController.h"

namespace {

void Raise(const std::shared_ptr<Brenvik::Events::VoidEvent>& channel) {
  if (channel)
    channel->Raise();
}

// Whole seconds, rounded up; a value just below zero gives 0, never -0.
double CeilingSeconds(float seconds) {
  const double whole = std::ceil(static_cast<double>(seconds));
  // Negative zero compares equal to 0, so this swaps it for plain zero; "%.0f" would print it as
  // "-0".
  return whole == 0 ? 0 : whole;
}

std::string WholeNumberText(double whole) {
  // The largest float has 39 digits before the point, so sign and terminator fit as well.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", whole);
  return buf;
}

}  // namespace

void Game::Describe(engine::TypeBuilder<Game>& t) {
  t.Field("waitingPlayersTime", &Game::waitingPlayersTime).Seconds();
  t.Field("startLevelDelay", &Game::startLevelDelay).Seconds();
  t.Field("localPlayerPrefab", &Game::localPlayerPrefab);
  t.Field("enemyPrefab", &Game::enemyPrefab);
  t.Field("levels", &Game::levels);
  t.Field("loopLevelsFrom", &Game::loopLevelsFrom);
  t.Field("startFromLevel", &Game::startFromLevel);
  t.Field("enemyColors", &Game::enemyColors);
  t.Field("enemyAI", &Game::enemyAI);
  t.Field("enemiesCount", &Game::enemiesCount).Count();
  t.Field("endGameDelay", &Game::endGameDelay).Seconds();
  t.Field("drawCannonsLine", &Game::drawCannonsLine);
  t.Field("resetProgress", &Game::resetProgress);
  t.Field("isDebugMod", &Game::isDebugMod);
  t.Field("testPlayer", &Game::testPlayer);
  t.Field("levelSkinDataList", &Game::levelSkinDataList);
  t.Field("levelTimeLeft_txt", &Game::levelTimeLeft_txt);
  t.Field("currentLevel_txt", &Game::currentLevel_txt);
  t.Field("levelProgress_img", &Game::levelProgress_img);
  t.Field("currentAISkinSettings", &Game::currentAISkinSettings);
  t.Field("OnReadyToStart", &Game::OnReadyToStart);
  t.Field("OnWaitingPlayers", &Game::OnWaitingPlayers);
  t.Field("OnPrepareToStart", &Game::OnPrepareToStart);
  t.Field("OnStartGame", &Game::OnStartGame);
  t.Field("OnEndGame", &Game::OnEndGame);
  t.Field("OnWin", &Game::OnWin);
  t.Field("OnDefeat", &Game::OnDefeat);
  t.Field("OnGameReadyToPlay_event", &Game::OnGameReadyToPlay_event).Required();
  t.Field("OnWaitingPlayers_event", &Game::OnWaitingPlayers_event).Required();
  t.Field("OnGameEnd_event", &Game::OnGameEnd_event).Required();
  t.Field("OnGameWin_event", &Game::OnGameWin_event).Required();
  t.Field("OnGameDefeat_event", &Game::OnGameDefeat_event).Required();
  t.Field("OnGamePrepareToStart_event", &Game::OnGamePrepareToStart_event).Required();

  t.Method("FindGame", &Game::FindGame);
  t.Method("StartGame", &Game::StartGame);
  t.Method("Win", &Game::Win);
  t.Method("Defeat", &Game::Defeat);
  t.Method("GoToMenu", &Game::GoToMenu);
  t.Method("UpdateStaticUI", &Game::UpdateStaticUI);
  t.Method("LoadProgress", &Game::LoadProgress);
  t.Method("SaveProgress", &Game::SaveProgress);
  t.Method("MarkPlayerSkinAsNew", &Game::MarkPlayerSkinAsNew);
  t.Method("DisableNewSkinFX", &Game::DisableNewSkinFX);
  t.Method("ResetProgress", &Game::ResetProgress);
  t.Method("RespawnPlayers", &Game::RespawnPlayers);
  t.Method("StartAI", &Game::StartAI);
  t.Method("StopAI", &Game::StopAI);
  t.Method("EnableImmortal", &Game::EnableImmortal);
  t.Method("StopPlayersMove", &Game::StopPlayersMove);
  t.Method("EnableInputControl", &Game::EnableInputControl);
}

void Game::Awake() {
  instance_ = this;
  GetScene().time.targetFrameRate = 60;
  state_ = GameState::Ready;
  _playerInput = GetScene().FindFirst<PlayerInput>();
  enemies_.clear();
  localPlayerSkin_ = -1;
}

void Game::OnDestroy() {
  if (instance_.Get() == this)
    instance_ = nullptr;
  // StartGame subscribes each time it runs and FinishMatch undoes one, so the count tells how many
  // are left. The event is static and outlives this object, so it must not keep calling it.
  for (; deathSubscriptions_ > 0; --deathSubscriptions_) {
    Player::OnDead.Unsubscribe(this, &Game::OnPlayerIsDead);
  }
}

void Game::Start() {
  // The order matters: the reset comes before the load, and startFromLevel after it, so that it
  // overrides the loaded level.
  if (resetProgress)
    ResetProgress();
  LoadProgress();
  UpdateStaticUI();
  if (startFromLevel > 0)
    currentLevelId_ = startFromLevel;
  SpawnLevel(GetLevelByPass(currentLevelId_));
  if (isDebugMod)
    StartDebugMode();
  GoToMenu();
}

void Game::StartDebugMode() {
  if (engine::Canvas* canvas = GetScene().FindFirst<engine::Canvas>())
    canvas->SetEnabled(false);
  Player* player = testPlayer ? testPlayer.Get() : GetScene().FindFirst<Player>();
  if (player) {
    if (_playerInput)
      _playerInput->target = player;
    EnableInputControl(true);
  }
  if (CameraController* camera = CameraController::Instance())
    camera->SetToGamePosition();
}

void Game::Update() {
  if (state_ != GameState::Playing && state_ != GameState::EndGame)
    return;
  if (!levelProgress_img || !currentLevel_ || !currentLevel_->settings)
    return;
  const float levelTime = currentLevel_->settings->time;
  // A level time of zero would be a division by zero below.
  if (levelTime == 0)
    return;
  // With 15 of 60 seconds left the target is 1 - 15 / 60 = 0.75. The bar covers only part of the
  // way each frame, about 12 percent at 60 frames a second, so it glides.
  const float target = 1 - levelTimeLeft_ / levelTime;
  levelProgress_img->fillAmount =
      engine::Lerp(levelProgress_img->fillAmount, target, 7 * GetScene().time.deltaTime);
}

void Game::GoToMenu() {
  state_ = GameState::Ready;
  UpdateStaticUI();
  OnReadyToStart.Invoke();
  Raise(OnGameReadyToPlay_event);
  if (isDebugMod) {
    if (CameraController* camera = CameraController::Instance())
      camera->SetToGamePosition();
  }
}

void Game::FindGame() {
  if (state_ != GameState::Ready && state_ != GameState::EndGame)
    return;
  // A match whose end step is still pending is finished first, so its result, level advance
  // and save never land in the middle of the next match.
  if (pendingResult_) {
    // Event handlers run inside this call and may start a match themselves, hence the second look
    // at the state.
    FinishEndedMatch(endedMatches_);
    if (state_ != GameState::Ready && state_ != GameState::EndGame)
      return;  // already restarted
  }
  state_ = GameState::WaitingPlayers;
  OnWaitingPlayers.Invoke();
  Raise(OnWaitingPlayers_event);
  // A match already on its way (its StartGame or start step waits, as after a GoToMenu) is the
  // one asked for: a second would run beside it with a level timer of its own.
  if (!pendingStart_.expired())
    return;
  InvokeDelayed(
      [self = engine::Ref<Game>(this), pending = PendingStart()]() mutable {
        // Released before the call, so that this step no longer counts as a pending start if
        // StartGame returns early to the menu.
        pending.reset();
        if (self)
          self->StartGame();
      },
      waitingPlayersTime);
}

// Gives the token shared by the start steps waiting now, or a new one when none waits.
// pendingStart_ only observes it, so the token ends with its last holder, even if a waiting
// routine is destroyed before its action runs.
std::shared_ptr<Game::MatchOnItsWay> Game::PendingStart() {
  std::shared_ptr<MatchOnItsWay> pending = pendingStart_.lock();
  if (!pending) {
    pending = std::make_shared<MatchOnItsWay>();
    pendingStart_ = pending;
  }
  return pending;
}

void Game::StartGame() {
  engine::Log::Info("StartGame");
  std::shared_ptr<LevelSettings> levelData = GetLevelByPass(currentLevelId_);
  if (!levelData) {
    // Nothing in the catalogue to play: back to the menu rather than a match without a level.
    GoToMenu();
    return;
  }
  if (!currentLevel_ || !currentLevel_->settings ||
      currentLevel_->settings->id != currentLevelId_) {
    SpawnLevel(levelData);
  }
  if (drawCannonsLine)
    RedrawCannonsLine();
  // Set now so that the full time shows during the preparation; it begins to fall only when
  // StartPlay starts the timer.
  levelTimeLeft_ = levelData->time;
  RespawnPlayers();
  shownLevelTimeText_ = nullptr;  // written afresh, whatever it showed before
  ShowLevelTimeLeft();
  // OnPlayerIsDead acts only in Playing, so a death during the preparation is caught by the check
  // in StartPlay instead.
  Player::OnDead.Subscribe(this, &Game::OnPlayerIsDead);
  ++deathSubscriptions_;
  if (_playerInput)
    _playerInput->target = localPlayer_;
  EnableInputControl(true);
  if (CameraController* camera = CameraController::Instance())
    camera->SetToGamePosition();
  state_ = GameState::PrepareToStart;
  UpdateStaticUI();
  OnPrepareToStart.Invoke();
  Raise(OnGamePrepareToStart_event);
  InvokeDelayed(
      [self = engine::Ref<Game>(this), levelData, pending = PendingStart()]() mutable {
        pending.reset();
        if (self)
          self->StartPlay(levelData);
      },
      startLevelDelay);
}

void Game::StartPlay(std::shared_ptr<LevelSettings> levelData) {
  if (currentLevel_)
    currentLevel_->Initialize(std::move(levelData));
  // Must come before the check below, since EndGame ignores a call in any other state.
  state_ = GameState::Playing;
  // A local player that died (or vanished) while the match was being prepared has lost it;
  // without this the match would wait in Playing for a result that never comes.
  if (!IsLocalPlayerAlive()) {
    EndGame(GameResult::Defeat);
    return;
  }
  for (ISpawner* spawner : LevelSpawners())
    spawner->StartSpawner();
  OnStartGame.Invoke();
  // If an OnStartGame handler has already ended the match, the timer's loop finds the state
  // changed and stops without a tick.
  StartRoutine(LevelTimer());
}

engine::Routine Game::LevelTimer() {
  while (state_ == GameState::Playing) {
    // With 0.01 s left, a frame of 0.016 s takes the count to -0.006, shown as 0; the next pass
    // sets it to exactly 0 and ends the match.
    if (levelTimeLeft_ <= 0) {
      levelTimeLeft_ = 0;
      OnLevelTimeIsPassed();
      co_return;
    }
    levelTimeLeft_ -= GetScene().time.deltaTime;
    ShowLevelTimeLeft();
    co_await engine::NextFrame{};
  }
}

void Game::OnLevelTimeIsPassed() {
  // A local player that is gone without a death event would otherwise leave the match
  // without a result.
  EndGame(IsLocalPlayerAlive() ? GameResult::Win : GameResult::Defeat);
}

void Game::OnPlayerIsDead(Player* player) {
  if (state_ == GameState::Playing && player == localPlayer_.Get())
    EndGame(GameResult::Defeat);
}

void Game::EndGame(GameResult result) {
  // The first result stands: a death just after the time ran out, or a second Win or Defeat call,
  // changes nothing.
  if (state_ != GameState::Playing)
    return;
  state_ = GameState::EndGame;
  StopPlayersMove(false);
  pendingResult_ = result;
  const int match = ++endedMatches_;
  InvokeDelayed(
      [self = engine::Ref<Game>(this), match] {
        if (self)
          self->FinishEndedMatch(match);
      },
      endGameDelay);
}

void Game::FinishEndedMatch(int match) {
  // There is no pending result when FindGame has finished the match early, and another number
  // means the result belongs to a later match; in both cases this delayed step is out of date.
  if (!pendingResult_ || match != endedMatches_)
    return;
  const GameResult result = *pendingResult_;
  // Cleared before FinishMatch, whose event handlers may call FindGame, which would otherwise
  // finish the same match again.
  pendingResult_.reset();
  FinishMatch(result);
}

void Game::Win() {
  EndGame(GameResult::Win);
}

void Game::Defeat() {
  EndGame(GameResult::Defeat);
}

void Game::FinishMatch(GameResult result) {
  EnableImmortal(false);
  StopAI();
  if (deathSubscriptions_ > 0) {
    Player::OnDead.Unsubscribe(this, &Game::OnPlayerIsDead);
    --deathSubscriptions_;
  }
  for (ISpawner* spawner : LevelSpawners()) {
    // Stopped first, so that nothing more is spawned after the clearing.
    spawner->StopSpawner();
    spawner->ClearSpawnObjects();
    spawner->ResetSpawner();
  }
  for (const engine::Ref<Player>& enemy : enemies_) {
    if (enemy)
      GetScene().Destroy(enemy->Owner());
  }
  if (result == GameResult::Defeat) {
    OnDefeat.Invoke();
    Raise(OnGameDefeat_event);
  } else {
    // The highest level number is played again and again rather than wrapped round.
    if (currentLevelId_ < std::numeric_limits<int>::max())
      ++currentLevelId_;
    UpdatePlayerSkin();
    OnWin.Invoke();
    Raise(OnGameWin_event);
  }
  if (CameraController* camera = CameraController::Instance())
    camera->SetToMenuPosition();
  // Comes after the level advance, so the new number is the one to save, and before the end
  // events, whose handlers may already start the next match.
  SaveProgress();
  OnEndGame.Invoke();
  Raise(OnGameEnd_event);
}

// An enemy whose object is gone counts as dead, and with no enemies at all the answer is true.
bool Game::allEnemiesIsDead() const {
  for (const engine::Ref<Player>& enemy : enemies_) {
    if (enemy && !enemy->isDead())
      return false;
  }
  return true;
}

void Game::UpdateStaticUI() {
  if (currentLevel_txt)
    currentLevel_txt->text = "LEVEL " + std::to_string(currentLevelId_);
}

void Game::ShowLevelTimeLeft() {
  if (!levelTimeLeft_txt)
    return;
  // The timer ticks every frame but its number changes once a second; formatting is the cost.
  const double seconds = CeilingSeconds(levelTimeLeft_);
  // The text object is compared along with the number, so a newly assigned one is written even
  // within the same second.
  if (seconds == shownLevelSeconds_ && levelTimeLeft_txt == shownLevelTimeText_)
    return;
  shownLevelSeconds_ = seconds;
  shownLevelTimeText_ = levelTimeLeft_txt;
  levelTimeLeft_txt->text = WholeNumberText(seconds);
}

bool Game::IsLocalPlayerAlive() const {
  return localPlayer_ && !localPlayer_->isDead();
}

std::vector<ISpawner*> Game::LevelSpawners() const {
  return currentLevel_ ? currentLevel_->Spawners() : std::vector<ISpawner*>{};
}

// The parameters are taken by value because the routine outlives the call that made it and needs
// its own copies while it waits.
engine::Routine Game::DelayedCall(std::function<void()> action, float delay) {
  co_await engine::WaitSeconds{delay};
  if (action)
    action();
}

void Game::InvokeDelayed(std::function<void()> action, float delay) {
  // The routine runs on the current controller; without one the action is dropped and not run.
  Game* game = Instance();
  if (!game)
    return;
  game->StartRoutine(DelayedCall(std::move(action), delay));
}

// Takes a pointer to an int member, which picks the counter to raise in the current game's stats;
// without a game nothing is counted.
void MatchStats::Count(int MatchStats::*counter) {
  if (Game* game = Game::Instance())
    ++(game->stats.*counter);
}
