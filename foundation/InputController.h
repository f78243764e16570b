#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/input/Input.h"

namespace Utilities {

// The drag state of one pointer: the first touch on a device, mouse button 0 on a desktop.
//
// The owner calls ManualFixedUpdate once per fixed step, before anything reads it; every property
// then describes that step. Per step the pointer is up, pressed (its first step down: IsPressed) or
// dragging (down after the first step: IsMove). IsPressed and IsReleased are each true for exactly
// one step per press and release; the first step never counts as a release.
//
// Positions are screen pixels, x right, y up. "Normalized" values divide x by the screen width and
// y by the height read at that step, so the screen size must be positive. With no pointer the
// positions keep their last values.
//
// The input is an observer: it must outlive the controller.
class InputController {
 public:
  explicit InputController(const engine::Input& input);

  // Polls the input and recomputes every property.
  void ManualFixedUpdate();

  bool IsPressed() const { return _isPressed; }
  bool IsDown() const { return _isDown; }
  bool IsMove() const { return _isMove; }
  bool IsReleased() const { return _isReleased; }
  bool IsUp() const { return _isUp; }

  // Where the pointer went down, even when this step comes frames after the press.
  glm::vec3 PressedPosition() const { return _pressedPosition; }
  // The previous step's position, recorded while dragging.
  glm::vec3 BeforeInputPosition() const { return _beforeInputPosition; }
  glm::vec3 InputPosition() const { return _inputPosition; }
  // Movement since the previous step while dragging, else zero.
  glm::vec3 DeltaInputPosition() const { return _deltaInputPosition; }
  glm::vec3 DeltaInputPositionNormalizedScreen() const { return _deltaInputPositionNormalizedScreen; }
  // 0..1 across the screen; (0.5, 0.5, 0.5) before the pointer has been seen.
  glm::vec3 NormalizedInputPosition() const { return _normalizedInputPosition; }
  // -1..1 around the screen centre.
  glm::vec3 NormalizedCentroidInputPosition() const { return _normalizedCentroidInputPosition; }
  // From the press to now while dragging, else zero.
  glm::vec3 DiffPressedInputPosition() const { return _diffPressedInputPosition; }
  glm::vec3 DiffPressedInputPositionNormalizedScreen() const {
    return _diffPressedInputPositionNormalizedScreen;
  }
  // Unit drag direction from the press while dragging, else zero.
  glm::vec3 Direction() const { return _direction; }
  // Unit direction of the last step's movement; keeps its value while not dragging.
  glm::vec3 DeltaDirection() const { return _deltaDirection; }
  // +1 or -1 by the sign of Direction y (x for the right axis) while dragging, else 0. A pointer
  // held still reads +1 on both: zero counts as positive.
  float InputForwardAxis() const { return _inputForwardAxis; }
  float InputRightAxis() const { return _inputRightAxis; }

 private:
  void PollTouch();
  void PollMouse();
  void SetPosition(glm::vec3 position);
  void UpdateEdgeFlags();
  void UpdateDrag();
  glm::vec3 DivideByScreen(glm::vec3 pixels) const;

  const engine::Input* _input;

  bool _isPressed = false;
  bool _isDown = false;
  bool _isMove = false;
  bool _isReleased = false;
  bool _isUp = false;
  bool _prevIsDown = false;
  bool _prevIsUp = false;
  // The first step sees IsUp rise from its initial false; that is no release.
  bool _isUpdateOnce = false;
  glm::vec3 _pressedPosition{0.0f};
  glm::vec3 _beforeInputPosition{0.0f};
  glm::vec3 _inputPosition{0.0f};
  glm::vec3 _deltaInputPosition{0.0f};
  glm::vec3 _deltaInputPositionNormalizedScreen{0.0f};
  glm::vec3 _normalizedInputPosition{0.5f};
  glm::vec3 _normalizedCentroidInputPosition{0.0f};
  glm::vec3 _diffPressedInputPosition{0.0f};
  glm::vec3 _diffPressedInputPositionNormalizedScreen{0.0f};
  glm::vec3 _direction{0.0f};
  glm::vec3 _deltaDirection{0.0f};
  float _inputForwardAxis = 0.0f;
  float _inputRightAxis = 0.0f;
};

}  // namespace Utilities
