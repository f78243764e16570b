#pragma once

#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "foundation/FlagWatcher.h"
#include "game/IUIManager.h"

namespace engine {
class Camera;
class Canvas;
class UIButton;
class UIImage;
class UIText;
}  // namespace engine

namespace Game {

class LevelResultUIAnimation;

// The game-flow interface layer of the scene: the retry button, the two result pictures with the
// match's score, rank and kills over a dimmed backdrop, and the first-time hint. It lives in the
// game scene and outlives the levels; each level hands it the game camera.
//
// The retry flag is fed in this component's own fixed step, so it must come before Main in the
// scene (components step in creation order): a click is then seen by Main in the same step.
class UIManager final : public engine::Component, public IUIManager {
 public:
  void BindFields(engine::FieldReader& fields) override;
  void Awake() override;
  void FixedUpdate() override;

  // The canvas is drawn by `camera` just beyond its near plane; both pictures are hidden. The flag
  // has no effect.
  void Initialize(engine::Camera* camera, bool enabledRemainRateForClear) override;

  bool IsClickedRetryButton() const override { return _retryFlagWatcher.IsFlagged(); }
  engine::Sequence CompletedLevel() override;
  engine::Sequence FailedLevel() override;
  void SetResultSummary(int score, int rank, int kills) override;
  void SetFirstTimeHintVisible(bool isVisible) override;

  // For a level that cannot load: hides both result pictures and shows `message` on the screen
  // (in the error text, when the scene has one), so a player sees why nothing happens.
  void ShowError(const std::string& message) override;

  LevelResultUIAnimation* CompletedAnimation() const { return _completedLevelAnimation; }
  LevelResultUIAnimation* FailedAnimation() const { return _failedLevelAnimation; }
  engine::UIButton* RetryButton() const { return _retryButton; }
  engine::UIImage* ResultBackdrop() const { return _resultBackdrop; }
  engine::UIText* ResultSummaryText() const { return _resultSummaryText; }
  engine::UIText* FirstTimeHint() const { return _firstTimeHint; }

 private:
  void ShowResultSummary(bool isVisible);

  engine::Canvas* _canvas = nullptr;
  LevelResultUIAnimation* _completedLevelAnimation = nullptr;
  LevelResultUIAnimation* _failedLevelAnimation = nullptr;
  float _keepCompletedLevelDuration = 2.5f;
  float _keepFailedLevelDuration = 2.0f;
  engine::UIButton* _retryButton = nullptr;
  // Optional: the dimmed backdrop behind a result picture, the line of the match's numbers shown
  // with it, and the first-time hint. Each is hidden by disabling its component.
  engine::UIImage* _resultBackdrop = nullptr;
  engine::UIText* _resultSummaryText = nullptr;
  engine::UIText* _firstTimeHint = nullptr;
  engine::UIText* _errorText = nullptr;
  bool _isClickedRetryButton = false;
  Utilities::FlagWatcher _retryFlagWatcher{false, true};
  engine::EventSubscription _retryClick;
};

}  // namespace Game
