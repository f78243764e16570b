#pragma once

#include "foundation/InputController.h"
#include "foundation/StateMachine.h"
#include "game/GameState.h"

namespace Game {

// What Main drives a level through, in a fixed order it chooses (see Main).
class ILevel {
 public:
  virtual ~ILevel() = default;
  virtual void StartLevel() = 0;
  virtual void ManualUpdate(Utilities::StateMachine<GameState>& gameStateMachine,
                            Utilities::InputController& inputController) = 0;
  virtual void ManualFixedUpdate(Utilities::StateMachine<GameState>& gameStateMachine,
                                 Utilities::InputController& inputController) = 0;
  virtual void ManualLateUpdate(Utilities::StateMachine<GameState>& gameStateMachine,
                                Utilities::InputController& inputController) = 0;
};

}  // namespace Game
