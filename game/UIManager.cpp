#include "game/UIManager.h"

#include <string>

#include "engine/render/Camera.h"
#include "engine/scene/FieldReader.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "game/LevelResultUIAnimation.h"

namespace Game {

void UIManager::BindFields(engine::FieldReader& fields) {
  fields.Ref("_canvas", _canvas);
  fields.Ref("_completedLevelAnimation", _completedLevelAnimation);
  fields.Ref("_failedLevelAnimation", _failedLevelAnimation);
  fields.Field("_keepCompletedLevelDuration", _keepCompletedLevelDuration);
  fields.Field("_keepFailedLevelDuration", _keepFailedLevelDuration);
  fields.Ref("_retryButton", _retryButton);
  fields.Ref("_resultBackdrop", _resultBackdrop);
  fields.Ref("_resultSummaryText", _resultSummaryText);
  fields.Ref("_firstTimeHint", _firstTimeHint);
  fields.Ref("_errorText", _errorText);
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
  ShowResultSummary(false);
}

void UIManager::ShowResultSummary(bool isVisible) {
  if (_resultBackdrop) _resultBackdrop->SetEnabled(isVisible);
  if (_resultSummaryText) _resultSummaryText->SetEnabled(isVisible);
}

void UIManager::SetResultSummary(int score, int rank, int kills) {
  if (!_resultSummaryText) return;
  const std::string place = rank > 0 ? "#" + std::to_string(rank) : "-";
  _resultSummaryText->SetText("Score " + std::to_string(score) + "\nRank " + place + "\n" +
                              std::to_string(kills) + (kills == 1 ? " kill" : " kills"));
}

void UIManager::SetFirstTimeHintVisible(bool isVisible) {
  if (_firstTimeHint) _firstTimeHint->SetEnabled(isVisible);
}

void UIManager::ShowError(const std::string& message) {
  _completedLevelAnimation->Init();
  _failedLevelAnimation->Init();
  if (!_errorText) return;
  // The text has no wrapping of its own: break the message at spaces into lines that fit a
  // portrait screen.
  constexpr size_t kLine = 34;
  std::string wrapped;
  size_t lineLength = 0;
  size_t start = 0;
  while (start < message.size()) {
    size_t end = message.find(' ', start);
    if (end == std::string::npos) end = message.size();
    std::string word = message.substr(start, end - start);
    while (word.size() > kLine) {
      if (lineLength > 0) wrapped += '\n';
      wrapped += word.substr(0, kLine) + '\n';
      word.erase(0, kLine);
      lineLength = 0;
    }
    if (lineLength > 0 && lineLength + 1 + word.size() > kLine) {
      wrapped += '\n';
      lineLength = 0;
    } else if (lineLength > 0) {
      wrapped += ' ';
      ++lineLength;
    }
    wrapped += word;
    lineLength += word.size();
    start = end + 1;
  }
  _errorText->SetText(wrapped);
  _errorText->Object().SetActive(true);
}

engine::Sequence UIManager::CompletedLevel() {
  ShowResultSummary(true);
  _completedLevelAnimation->BeginAnimation();
  co_await engine::WaitForSeconds{_keepCompletedLevelDuration};
}

engine::Sequence UIManager::FailedLevel() {
  ShowResultSummary(true);
  _failedLevelAnimation->BeginAnimation();
  co_await engine::WaitForSeconds{_keepFailedLevelDuration};
}

}  // namespace Game
