#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/match/Game.h"
#include "tests/fixtures/SceneFixture.h"
#include "tests/fixtures/SpawnerProbe.h"
#include "tests/fixtures/builders/MatchBuilder.h"

namespace arena::testing {

/// A scene with a match controller wired to its rig, the progress record starting clean, and
/// a journal of the match moments (callback lists and channels, in the order raised).
class MatchFixture : public SceneFixture {
 public:
  using SceneFixture::Step;
  using SceneFixture::StepSeconds;

  MatchFixture() {
    Game::DiscardPlayerProgress();
    RegisterSpawnerProbe();
    SpawnerProbe::journal.clear();
    builders::AddMatchTemplates(*content);
  }

  /// Builds the scene with one record per id, each of `levelTime` seconds.
  void Build(const std::vector<int>& ids = {1, 2, 3}, float levelTime = 10,
             const char* levelTemplate = builders::kLevelTemplate) {
    match = builders::BuildMatchScene(
        *scene, Assets(), builders::MakeCatalogue(Assets(), ids, levelTime, levelTemplate));
    game = match.game.Get();
    JournalMoments();
  }

  /// From Ready or EndGame: FindGame and the frames up to the moment play starts.
  void PlayToPlaying() {
    game->FindGame();
    StepSeconds(game->waitingPlayersTime + game->startLevelDelay);
  }

  /// From Playing: ends the match with `result` and runs the frames up to its end step.
  void FinishMatch(GameResult result) {
    game->EndGame(result);
    StepSeconds(game->endGameDelay);
  }

  int CountLog(const std::string& line) const {
    const std::vector<std::string> lines = log.InfoTexts();
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
  }
  int CountMoment(const std::string& name) const {
    return static_cast<int>(std::count(moments.begin(), moments.end(), name));
  }

  Game* game = nullptr;
  builders::MatchScene match;
  std::vector<std::string> moments;

 private:
  // Writes its channel's name to the moment journal when raised.
  class ChannelProbe : public Brenvik::Events::IGameEventListener<Brenvik::Events::Void> {
   public:
    ChannelProbe(std::vector<std::string>& journal, std::string name)
        : journal_(journal), name_(std::move(name)) {}
    void OnEventRaised(Brenvik::Events::Void) override { journal_.push_back(name_); }

   private:
    std::vector<std::string>& journal_;
    std::string name_;
  };

  void JournalMoments() {
    const std::pair<engine::Callbacks<>*, const char*> lists[] = {
        {&game->OnReadyToStart, "OnReadyToStart"},
        {&game->OnWaitingPlayers, "OnWaitingPlayers"},
        {&game->OnPrepareToStart, "OnPrepareToStart"},
        {&game->OnStartGame, "OnStartGame"},
        {&game->OnEndGame, "OnEndGame"},
        {&game->OnWin, "OnWin"},
        {&game->OnDefeat, "OnDefeat"}};
    for (const auto& [list, name] : lists) {
      list->AddListener([this, moment = std::string(name)] { moments.push_back(moment); });
    }
    const std::pair<Brenvik::Events::VoidEvent*, const char*> channels[] = {
        {game->OnGameReadyToPlay_event.get(), "OnGameReadyToPlay_event"},
        {game->OnWaitingPlayers_event.get(), "OnWaitingPlayers_event"},
        {game->OnGameEnd_event.get(), "OnGameEnd_event"},
        {game->OnGameWin_event.get(), "OnGameWin_event"},
        {game->OnGameDefeat_event.get(), "OnGameDefeat_event"},
        {game->OnGamePrepareToStart_event.get(), "OnGamePrepareToStart_event"}};
    for (const auto& [channel, name] : channels) {
      channelProbes_.push_back(std::make_unique<ChannelProbe>(moments, name));
      channel->RegisterListener(channelProbes_.back().get());
    }
  }

  std::vector<std::unique_ptr<ChannelProbe>> channelProbes_;
};

}  // namespace arena::testing
