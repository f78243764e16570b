#include "game/UIManager.h"

#include "engine/render/Camera.h"
#include "engine/scene/FieldReader.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIButton.h"
#include "game/LevelResultUIAnimation.h"

namespace Game {

void UIManager::BindFields(engine::FieldReader& fields) {
  fields.Ref("_canvas", _canvas);
  fields.Ref("_completedLevelAnimation", _completedLevelAnimation);
  fields.Ref("_failedLevelAnimation", _failedLevelAnimation);
  fields.Field("_keepCompletedLevelDuration", _keepCompletedLevelDuration);
  fields.Field("_keepFailedLevelDuration", _keepFailedLevelDuration);
  fields.Ref("_retryButton", _retryButton);
  if (!_canvas) fields.Fail("_canvas", "the UI canvas is required");
  if (!_completedLevelAnimation) fields.Fail("_completedLevelAnimation", "the completed picture is required");
  if (!_failedLevelAnimation) fields.Fail("_failedLevelAnimation", "the failed picture is required");
}

void UIManager::Awake() {
  if (_retryButton) _retryClick = _retryButton->OnClick.Subscribe([this] { _isClickedRetryButton = true; });
}

void UIManager::FixedUpdate() {
  // The latch holds a click until a fixed step sees it; the watcher turns it into a flag raised
  // for exactly that one step, however many clicks came in between. The latch is cleared by every
  // step that saw it, not only by one that raised the flag: a click landing in the step right after
  // a raised one makes no rising edge, and a latch left set would then never fall again and
  // swallow every later click.
  _retryFlagWatcher.Watch(_isClickedRetryButton);
  _isClickedRetryButton = false;
}

void UIManager::Initialize(engine::Camera* camera, bool /*enabledRemainRateForClear*/) {
  if (camera) {
    _canvas->SetRenderMode(engine::CanvasRenderMode::ScreenSpaceCamera);
    _canvas->SetWorldCamera(&camera->Object());
    _canvas->SetPlaneDistance(camera->NearClipPlane() + 0.1f);
  }
  _completedLevelAnimation->Init();
  _failedLevelAnimation->Init();
}

engine::Sequence UIManager::CompletedLevel() {
  _completedLevelAnimation->BeginAnimation();
  co_await engine::WaitForSeconds{_keepCompletedLevelDuration};
}

engine::Sequence UIManager::FailedLevel() {
  _failedLevelAnimation->BeginAnimation();
  co_await engine::WaitForSeconds{_keepFailedLevelDuration};
}

}  // namespace Game
