/*
 * Turns the current drag into a unit direction, or zero, and hands it to the digger on every fixed
 * step.
 */
#include "game/PlayerController.h"

#include <glm/geometric.hpp>

#include "foundation/InputController.h"
#include "game/Participant.h"

namespace Game {

void PlayerController::Initialize(
    const IOSystem::IOSystemGameScriptableObject& ioSystemGameScriptableObject) {
  participant->Initialize(ioSystemGameScriptableObject, true);
}

void PlayerController::ManualFixedUpdate(const Utilities::InputController& inputController) {
  // Runs before the drag is read, so a new direction first acts in the next fixed step.
  participant->ManualFixedUpdate();
  const glm::vec3 drag = inputController.DiffPressedInputPositionNormalizedScreen();
  const float length = glm::length(drag);
  // With a threshold of 0 or more, a zero-length drag never reaches the division. A drag of (0.3,
  // 0.4) has length 0.5 and gives (0.6, 0.8).
  if (inputController.IsDown() && length > _enabledInputMinMag) {
    // Only the direction counts: a long drag is no faster than one just past the threshold.
    participant->Move(glm::vec2(drag.x / length, drag.y / length));
  } else {
    // Without this call the last target velocity would persist after release.
    participant->Move(glm::vec2(0.0f));
  }
}

void PlayerController::BindFields(engine::FieldReader& fields) {
  ParticipantControllerBase::BindFields(fields);
  fields.Field("_enabledInputMinMag", _enabledInputMinMag);
}

}  // namespace Game
