#pragma once

#include <memory>

#include "engine/core/Sequence.h"
#include "engine/scene/Component.h"
#include "foundation/InputController.h"
#include "foundation/SaveData.h"
#include "foundation/SaveDataModelBase.h"
#include "foundation/ServiceLocator.h"
#include "foundation/StateMachine.h"
#include "game/GameState.h"
#include "game/IUIManager.h"
#include "game/LevelManager.h"
#include "game/MatchRecord.h"
#include "services/ILevelPerformanceListener.h"

namespace IOSystem {
class IOSystemUIManager;
}  // namespace IOSystem

namespace Game {

// The entry component of the game scene. It owns the game state machine, the input controller
// and the save record, publishes them in the service registry, and drives the loaded level by
// hand: one frame of the game can be followed from the engine's callbacks here to every Manual…
// call of the level.
//
// The UI manager and the resolution optimizer are optional scene references: without them the
// result sequences move on at once and no render settings change.
class Main final : public engine::Component {
 public:
  using GameStateMachine = Utilities::StateMachine<GameState>;

  void BindFields(engine::FieldReader& fields) override;
  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void Update() override;
  void LateUpdate() override;
  void OnDestroy() override;

  // Bound to the retry control: the same level is loaded again.
  void OnClickRetryLevelButton();
  // Bound to the next-level control.
  void OnClickNextLevelButton();

  Utilities::ServiceLocator* ServiceLocator() const { return _serviceLocator; }
  GameStateMachine* StateMachine() const { return _gameStateMachine.get(); }
  Utilities::InputController* Input() const { return _inputController.get(); }
  Utilities::SaveData<SaveDataModel>* Save() const { return _saveData.get(); }
  LevelManager* Levels() const { return _levelManager; }
  // Every match that ended in this scene, in order.
  const std::vector<MatchRecord>& MatchResults() const { return _matchResults; }
  // Why the level could not be loaded, while the game is stuck in Loading for it; else empty.
  const std::string& LevelLoadError() const { return _levelLoadError; }

 private:
  // Every state change of Main goes through here, so it takes effect at the next fixed step, and
  // asking for the state already current does nothing.
  void ChangeState(GameState newState);
  void OnEnterLoading();
  void OnEnterPlaying();
  engine::Sequence CompletedLevelSequence();
  engine::Sequence FailedLevelSequence();
  void StopResultSequence();
  void RecordMatch(bool cleared);
  // Tells the analytics kit, when one runs, that the match ended.
  void ReportLevelEnd(bool cleared);

  LevelManager* _levelManager = nullptr;
  IUIManager* _uiManager = nullptr;
  IOSystem::IOSystemUIManager* _ioSystemUIManager = nullptr;
  Utilities::ServiceLocator* _serviceLocator = nullptr;
  Services::ILevelPerformanceListener* _resolutionOptimizer = nullptr;
  std::unique_ptr<GameStateMachine> _gameStateMachine;
  std::unique_ptr<Utilities::InputController> _inputController;
  std::unique_ptr<Utilities::SaveData<SaveDataModel>> _saveData;
  int _resultSequence = 0;
  bool _needsFirstTimeHint = false;
  std::vector<MatchRecord> _matchResults;
  std::string _levelLoadError;
};

}  // namespace Game
