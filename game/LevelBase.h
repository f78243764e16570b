#pragma once

#include "engine/scene/Component.h"
#include "game/ILevel.h"

namespace Game {

class IUIManager;

// The root component of a level template: the contract through which Main drives a level. Main
// reads the three predicates in every fixed step while playing.
class LevelBase : public engine::Component, public ILevel {
 public:
  virtual bool IsCleared() const = 0;
  virtual bool IsFailed() const = 0;
  virtual bool IsNeededRestart() const = 0;

 protected:
  IUIManager* _uiManager = nullptr;
};

}  // namespace Game
