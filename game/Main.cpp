#include "game/Main.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/physics2d/Physics2DWorld.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "game/Constants.h"
#include "game/Level.h"
#include "game/Participant.h"
#include "game/ParticipantControllerBase.h"
#include "match/IOSystemUIManager.h"
#include "services/CpiTestKit.h"

namespace Game {

void Main::BindFields(engine::FieldReader& fields) {
  fields.Ref("_levelManager", _levelManager);
  fields.Ref("_uiManager", _uiManager);
  fields.Ref("_ioSystemUIManager", _ioSystemUIManager);
  fields.Ref("_serviceLocator", _serviceLocator);
  fields.Ref("_resolutionOptimizer", _resolutionOptimizer);
  if (!_levelManager) fields.Fail("_levelManager", "the scene's LevelManager is required");
}

void Main::Awake() {
  _inputController = std::make_unique<Utilities::InputController>(GetRuntime().Input);
  // Diggers' bounds meet only each other: every other contact of theirs would be ignored by the
  // game, and each costs Box2D a test and the game a trigger stay per step.
  engine::Physics2DWorld& physics = engine::Physics2DWorld::Of(GetScene());
  for (int layer = 0; layer < engine::Physics2DWorld::kLayerCount; ++layer) {
    if (layer != Constants::ParticipantBoundsLayer) physics.IgnoreLayerCollision(Constants::ParticipantBoundsLayer, layer);
  }
}

void Main::Start() {
  _gameStateMachine = std::make_unique<GameStateMachine>(GameState::None);

  // A store without a record has never played: its first match shows the first-time hint.
  _needsFirstTimeHint = !GetRuntime().Store.HasKey(Utilities::SaveData<SaveDataModel>::SAVE_DATA_KEY);
  _saveData = Utilities::SaveData<SaveDataModel>::Load(GetRuntime().Store);
  _levelManager->SetLevelIndex(_saveData->SaveDataModel().LevelIndex);

  Utilities::ServiceLocator::Clear();
  Utilities::ServiceLocator::Register(_inputController.get());
  Utilities::ServiceLocator::Register(_gameStateMachine.get());
  Utilities::ServiceLocator::Register(_saveData.get());

  _gameStateMachine->OnBeforeChangeState.Add([](GameState current, GameState next) {
    engine::Log::Info("[Main] on before change state - current state: " +
                      std::string(Utilities::EnumTraits<GameState>::Name(current)) +
                      ", next state: " + std::string(Utilities::EnumTraits<GameState>::Name(next)));
  });

  _gameStateMachine->GetState(GameState::Loading)->OnEnter = [this] {
    engine::Log::Info("[Main] change state - on enter: loading state");
    OnEnterLoading();
  };
  _gameStateMachine->GetState(GameState::Playing)->OnEnter = [this] {
    engine::Log::Info("[Main] change state - on enter: playing state");
    OnEnterPlaying();
  };
  _gameStateMachine->GetState(GameState::Completed)->OnEnter = [this] {
    engine::Log::Info("[Main] change state - on enter: completed state");
    _resultSequence = GetScene().Sequences().Start(CompletedLevelSequence(), this);
  };
  _gameStateMachine->GetState(GameState::Failed)->OnEnter = [this] {
    engine::Log::Info("[Main] change state - on enter: failed state");
    _resultSequence = GetScene().Sequences().Start(FailedLevelSequence(), this);
  };
  // A result sequence belongs to its state: leaving the state early (a retry during the result
  // picture) ends it, so it cannot advance the level or reload in the middle of the next match.
  _gameStateMachine->GetState(GameState::Completed)->OnLeave = [this] { StopResultSequence(); };
  _gameStateMachine->GetState(GameState::Failed)->OnLeave = [this] { StopResultSequence(); };

  ChangeState(GameState::Loading);
}

void Main::OnDestroy() {
  // The registry outlives scenes; leave nothing in it that points into this component.
  if (Utilities::ServiceLocator::Resolve<Utilities::InputController>() == _inputController.get()) {
    Utilities::ServiceLocator::Remove<Utilities::InputController>();
  }
  if (Utilities::ServiceLocator::Resolve<GameStateMachine>() == _gameStateMachine.get()) {
    Utilities::ServiceLocator::Remove<GameStateMachine>();
  }
  if (Utilities::ServiceLocator::Resolve<Utilities::SaveData<SaveDataModel>>() == _saveData.get()) {
    Utilities::ServiceLocator::Remove<Utilities::SaveData<SaveDataModel>>();
  }
}

// ---- the frame, as the engine calls it ----

void Main::FixedUpdate() {
  _inputController->ManualFixedUpdate();
  // The hint goes with the first drag, in whichever match that comes.
  if (_needsFirstTimeHint && _inputController->IsMove() &&
      _inputController->DiffPressedInputPosition() != glm::vec3(0.0f)) {
    _needsFirstTimeHint = false;
    if (_uiManager) _uiManager->SetFirstTimeHintVisible(false);
  }
  _gameStateMachine->Step();  // a pending change takes effect here, with its leave and enter actions
  _gameStateMachine->FixedUpdate();

  if (LevelBase* level = _levelManager->CurrentLevel()) {
    level->ManualFixedUpdate(*_gameStateMachine, *_inputController);
    if (_gameStateMachine->EqualsCurrentState(GameState::Playing)) {
      // Clear wins over failure, failure over restart.
      if (level->IsCleared()) {
        RecordMatch(true);
        ReportLevelEnd(true);
        if (_resolutionOptimizer) _resolutionOptimizer->OnLevelEnd(true);
        ChangeState(GameState::Completed);
      } else if (level->IsFailed()) {
        RecordMatch(false);
        ReportLevelEnd(false);
        if (_resolutionOptimizer) _resolutionOptimizer->OnLevelFail(true);
        ChangeState(GameState::Failed);
      } else if (level->IsNeededRestart()) {
        ChangeState(GameState::Loading);
      }
    }
  }

  // A retry in the same step as a clear or failure overrides it: the later request wins.
  if (_gameStateMachine->EqualsCurrentState(GameState::Playing) && _uiManager && _uiManager->IsClickedRetryButton()) {
    OnClickRetryLevelButton();
  }
}

void Main::Update() {
  _gameStateMachine->Update();
  if (LevelBase* level = _levelManager->CurrentLevel()) level->ManualUpdate(*_gameStateMachine, *_inputController);
}

void Main::LateUpdate() {
  if (LevelBase* level = _levelManager->CurrentLevel()) {
    level->ManualLateUpdate(*_gameStateMachine, *_inputController);
  }
}

// ---- states ----

void Main::OnEnterLoading() {
  _levelLoadError.clear();
  _levelManager->LoadLevel();
  if (!_levelManager->CurrentLevel()) {
    // The error is in the log already; stay in Loading rather than play a level that is not there,
    // and let the runner know, so that it stops with the error instead of idling.
    _levelLoadError = _levelManager->LoadError();
    if (_uiManager) _uiManager->ShowError("The level cannot be loaded: " + _levelLoadError);
    return;
  }
  if (auto* level = dynamic_cast<Level*>(_levelManager->CurrentLevel())) {
    try {
      level->InitLevel(_uiManager, _ioSystemUIManager);
    } catch (const engine::AssetError& e) {
      _levelLoadError = "cannot set up the level '" + level->Object().Name() + "': " + e.what();
      engine::Log::Error("[Main] " + _levelLoadError);
      if (_uiManager) _uiManager->ShowError("The level cannot be loaded: " + _levelLoadError);
      _levelManager->UnloadLevel();
      return;
    }
  }
  ChangeState(GameState::Playing);
}

void Main::RecordMatch(bool cleared) {
  const auto* level = dynamic_cast<const Level*>(_levelManager->CurrentLevel());
  if (!level) return;
  MatchRecord record;
  record.LevelName = level->Object().Name();
  record.LevelIndex = _levelManager->CurrentLevelIndex();
  record.Outcome = cleared ? "cleared" : "failed";
  switch (level->EndedBy()) {
    case MatchEndedBy::PlayerDead:
      record.EndedBy = "player_dead";
      break;
    case MatchEndedBy::LastAlive:
      record.EndedBy = "last_alive";
      break;
    case MatchEndedBy::TimeUp:
    case MatchEndedBy::None:
      record.EndedBy = "time_up";
      break;
  }
  if (const Participant* player = level->PlayerParticipant()) {
    record.Score = player->CurrentScore();
    record.Level = player->CurrentLevel();
    record.Kills = player->KillParticipantCount();
    record.Rank = player->CurrentRank();
  }
  record.Duration = level->MatchDuration();
  if (_uiManager) _uiManager->SetResultSummary(record.Score, record.Rank, record.Kills);
  record.Deaths = level->Kills().Total;
  record.KillsByHigherLevel = level->Kills().ByHigherLevel;
  record.KillsByLowerLevel = level->Kills().ByLowerLevel;
  for (const ParticipantControllerBase* controller : level->ParticipantControllers()) {
    record.TopLevel = std::max(record.TopLevel, controller->Participant().CurrentLevel());
  }
  _matchResults.push_back(std::move(record));
}

// The analytics kit outlives this scene (its launcher keeps it across scene loads), so it is
// looked up when needed rather than held.
void Main::ReportLevelEnd(bool cleared) {
  auto* kit = GetScene().FindFirstComponent<Vornel::HyperCasual::CpiTestKit>();
  if (!kit) return;
  // A clear of the last level sends the list back to its first: that is a loop.
  const auto count = static_cast<std::int32_t>(_levelManager->LevelList().Levels.size());
  kit->OnLevelEnd(cleared && count > 0 && _levelManager->CurrentLevelIndex() == count - 1);
}

void Main::OnEnterPlaying() {
  if (_uiManager) _uiManager->SetFirstTimeHintVisible(_needsFirstTimeHint);
  if (_resolutionOptimizer) _resolutionOptimizer->OnLevelStart(true);
  if (auto* kit = GetScene().FindFirstComponent<Vornel::HyperCasual::CpiTestKit>()) kit->OnLevelStart();
  if (LevelBase* level = _levelManager->CurrentLevel()) level->StartLevel();
}

engine::Sequence Main::CompletedLevelSequence() {
  if (_uiManager) co_await _uiManager->CompletedLevel();
  _levelManager->NextLevel();
  ChangeState(GameState::Loading);
}

engine::Sequence Main::FailedLevelSequence() {
  engine::Log::Info("[Main.FailedLevelSequence]");
  if (_uiManager) co_await _uiManager->FailedLevel();
  ChangeState(GameState::Loading);
}

void Main::StopResultSequence() {
  if (_resultSequence != 0) GetScene().Sequences().Stop(_resultSequence);
  _resultSequence = 0;
}

void Main::OnClickRetryLevelButton() {
  engine::Log::Info("[Main.OnClickRetryLevelButton]");
  ChangeState(GameState::Loading);
}

void Main::OnClickNextLevelButton() {
  engine::Log::Info("[Main.OnClickNextLevelButton] ");
  _levelManager->NextLevel();
  ChangeState(GameState::Loading);
}

void Main::ChangeState(GameState newState) {
  if (!_gameStateMachine->EqualsCurrentState(newState)) _gameStateMachine->ChangeState(newState);
}

}  // namespace Game
