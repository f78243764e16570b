#pragma once

#include "game/LevelBase.h"

namespace Game {

// The minimal level: it starts and then never ends, so a scene built on it stays in Playing.
class SampleLevel final : public LevelBase {
 public:
  bool IsCleared() const override { return false; }
  bool IsFailed() const override { return false; }
  bool IsNeededRestart() const override { return false; }
  bool IsStartedLevel() const { return _isStartedLevel; }

  void StartLevel() override { _isStartedLevel = true; }
  void ManualUpdate(Utilities::StateMachine<GameState>&, Utilities::InputController&) override {}
  void ManualFixedUpdate(Utilities::StateMachine<GameState>&, Utilities::InputController&) override {}
  void ManualLateUpdate(Utilities::StateMachine<GameState>&, Utilities::InputController&) override {}

 private:
  bool _isStartedLevel = false;
};

}  // namespace Game
