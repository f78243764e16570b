/*
 * Moves the camera rig with two chained chasers: one eases a distance rate toward a value derived
 * from the player's level, the other eases the rig toward the followed digger plus the camera
 * offset scaled by that rate. Initialize has to run first, since it creates the position chaser;
 * until then UpdatePosition and ResetStates return at once. Each fixed step advances the rate
 * before the position, so the position target uses the fresh rate.
 */
#include "game/CameraController.h"

#include "engine/render/Camera.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Transform.h"
#include "game/Participant.h"
#include "game/ParticipantControllerBase.h"

namespace Game {

void CameraController::BindFields(engine::FieldReader& fields) {
  fields.Ref("_camera", _camera);
  fields.Ref("_moveAnchor", _moveAnchor);
  fields.Field("_positionChaserDeltaMultiplier", _positionChaserDeltaMultiplier);
  fields.Field("_offsetDistanceBaseWithLevel", _offsetDistanceBaseWithLevel);
  fields.Field("_offsetDistanceStepWithLevel", _offsetDistanceStepWithLevel);
  fields.Field("_offsetDistanceRateChaserMultiplier", _offsetDistanceRateChaserMultiplier);
  if (!_camera) fields.Fail("_camera", "the game camera is required");
  if (!_moveAnchor) fields.Fail("_moveAnchor", "the camera rig is required");
}

void CameraController::Initialize(ParticipantControllerBase* targetFollowParticipantController) {
  // The camera's place under the rig is the offset from the player at distance rate 1.
  _offsetPosition = _camera->GetTransform().LocalPosition();
  _targetFollowParticipantController = targetFollowParticipantController;
  // Jumps, so that the start position below is computed with the level 1 rate instead of the
  // chaser's initial 0.
  UpdateOffsetDistance(1, true);
  _initialPosition = _targetFollowParticipantController
                         ? _targetFollowParticipantController->Participant().WorldPosition()
                         : _moveAnchor->Position();
  const glm::vec3 start = _initialPosition + _offsetPosition * _offsetDistanceRateChaser.GetCurrentValue();
  _positionChaser = std::make_unique<Utilities::TargetValueChaserV3>(start, _positionChaserDeltaMultiplier, start);
  _moveAnchor->SetPosition(start);
}

void CameraController::UpdateOffsetDistance(int level, bool jump) {
  // Level 1 gives the base alone; with base 1 and step 1, level 3 gives 1 + 2 * 1 = 3.
  const float rate = _offsetDistanceBaseWithLevel + static_cast<float>(level - 1) * _offsetDistanceStepWithLevel;
  _offsetDistanceRateChaser.SetTargetValue(rate);
  if (jump) _offsetDistanceRateChaser.SetCurrentValue(rate);
}

void CameraController::ResetStates(const glm::vec3& offsetPosition) {
  if (!_positionChaser) return;
  // Shifts the smoothed value rather than snapping to the target, so the rig's current lag behind
  // the player survives the move.
  const glm::vec3 moved = _positionChaser->GetCurrentValue() + offsetPosition;
  _positionChaser->Sync(moved);
  _moveAnchor->SetPosition(moved);
}

void CameraController::UpdatePosition() {
  if (!_targetFollowParticipantController || !_positionChaser) return;
  _offsetDistanceRateChaser.SetDeltaMultiplier(_offsetDistanceRateChaserMultiplier);
  _offsetDistanceRateChaser.Update();
  _positionChaser->SetTargetValue(_targetFollowParticipantController->Participant().WorldPosition() +
                                  _offsetPosition * _offsetDistanceRateChaser.GetCurrentValue());
  _positionChaser->SetDeltaMultiplier(_positionChaserDeltaMultiplier);
  _positionChaser->Update();
  _moveAnchor->SetPosition(_positionChaser->GetCurrentValue());
}

}  // namespace Game
