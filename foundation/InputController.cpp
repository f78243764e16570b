#include "foundation/InputController.h"

#include "foundation/VectorMath.h"

namespace Utilities {

InputController::InputController(const engine::Input& input) : _input(&input) {}

void InputController::ManualFixedUpdate() {
  const glm::vec3 oldPosition = _inputPosition;
  if (_input->IsMouseDesktop()) {
    PollMouse();
  } else {
    PollTouch();
  }
  UpdateEdgeFlags();
  if (!_isDown || _isPressed) {
    _deltaInputPosition = glm::vec3(0.0f);
    // Where the pointer went down, which is not always where it is now: this step may come a
    // frame after the press (fixed steps and frames run at different rates), and a drag measured
    // from a point already part-way along it can stay under the steering threshold throughout.
    if (_isPressed) {
      const glm::vec2 press = _input->IsMouseDesktop() ? _input->MousePressPosition() : _input->TouchPressPosition();
      _pressedPosition = glm::vec3(press, _inputPosition.z);
    }
  } else {
    _beforeInputPosition = oldPosition;
    _deltaInputPosition = _inputPosition - oldPosition;
  }
  UpdateDrag();
}

void InputController::PollTouch() {
  _isDown = false;
  _isUp = true;
  if (_input->TouchCount() == 0) return;
  const engine::Touch& touch = _input->GetTouch(0);
  if (touch.Phase == engine::TouchPhase::Cancelled) return;
  // An ended touch still counts as down; the release shows in the next step, when it is gone.
  SetPosition(glm::vec3(touch.Position, 0.0f));
  _isDown = true;
  _isUp = false;
}

void InputController::PollMouse() {
  _isDown = false;
  _isUp = true;
  if (_input->GetMouseButtonDown() || _input->GetMouseButton()) {
    _isDown = true;
    _isUp = false;
    SetPosition(glm::vec3(_input->MousePosition(), 0.0f));
  } else if (_input->GetMouseButtonUp()) {
    SetPosition(glm::vec3(_input->MousePosition(), 0.0f));
  }
}

void InputController::SetPosition(glm::vec3 position) {
  _inputPosition = position;
  const auto width = static_cast<float>(_input->ScreenWidth());
  const auto height = static_cast<float>(_input->ScreenHeight());
  _normalizedInputPosition = glm::vec3(position.x / width, position.y / height, position.z);
  _normalizedCentroidInputPosition =
      glm::vec3(position.x / width * 2.0f - 1.0f, position.y / height * 2.0f - 1.0f, position.z);
}

void InputController::UpdateEdgeFlags() {
  // The order matters: IsMove needs this step's IsPressed, and both edges need last step's flags.
  _isPressed = _isDown && !_prevIsDown;
  _isReleased = _isUp && !_prevIsUp && _isUpdateOnce;
  _prevIsDown = _isDown;
  _isMove = _isDown && !_isPressed;
  _prevIsUp = _isUp;
  _isUpdateOnce = true;
}

void InputController::UpdateDrag() {
  if (!_isDown || _isPressed) {
    _diffPressedInputPosition = glm::vec3(0.0f);
    _direction = glm::vec3(0.0f);
    _inputForwardAxis = 0.0f;
    _inputRightAxis = 0.0f;
  } else {
    _diffPressedInputPosition = _inputPosition - _pressedPosition;
    _direction = Normalize(_diffPressedInputPosition);
    _deltaDirection = Normalize(_deltaInputPosition);
    _inputForwardAxis = _direction.y >= 0.0f ? 1.0f : -1.0f;
    _inputRightAxis = _direction.x >= 0.0f ? 1.0f : -1.0f;
  }
  _deltaInputPositionNormalizedScreen = DivideByScreen(_deltaInputPosition);
  _diffPressedInputPositionNormalizedScreen = DivideByScreen(_diffPressedInputPosition);
}

glm::vec3 InputController::DivideByScreen(glm::vec3 pixels) const {
  return glm::vec3(pixels.x / static_cast<float>(_input->ScreenWidth()),
                   pixels.y / static_cast<float>(_input->ScreenHeight()), 0.0f);
}

}  // namespace Utilities
