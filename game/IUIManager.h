#pragma once

#include <string>

#include "engine/core/Sequence.h"

namespace engine {
class Camera;
}  // namespace engine

namespace Game {

// What Main needs of the result screens: the retry button's edge flag and the two result
// sequences, which end when their picture has been shown long enough. The scene's UI manager
// implements it; a scene without one plays on with no result screens.
class IUIManager {
 public:
  virtual ~IUIManager() = default;
  // Each level hands over its game camera at set-up; the result pictures are hidden again.
  virtual void Initialize(engine::Camera* camera, bool enabledRemainRateForClear) = 0;
  virtual bool IsClickedRetryButton() const = 0;
  virtual engine::Sequence CompletedLevel() = 0;
  virtual engine::Sequence FailedLevel() = 0;
  // The match just ended, for the result picture that follows: the player's score, rank (1 is
  // first) and kills. Screens without a summary ignore it.
  virtual void SetResultSummary(int /*score*/, int /*rank*/, int /*kills*/) {}
  // The first-time hint ("Drag to dig"): shown on the first match of a fresh store until the
  // player first drags. Screens without one ignore it.
  virtual void SetFirstTimeHintVisible(bool /*isVisible*/) {}
  // A level could not be loaded: the screen says why instead of showing a field with nothing on it.
  virtual void ShowError(const std::string& message) = 0;
};

}  // namespace Game
