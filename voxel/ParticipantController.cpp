/*
 * Drives one Character from a held direction: PointerDown stores a force,
 * DeterminantMovingAndAttacking applies it and settles the attack state, and ManualFixedUpdate
 * steps the fighter and turns it. The flags _isPointerDown and _isStopped carry the state between
 * these calls, while _currentMoveDirection holds the facing. A Character must be bound or found by
 * Initialize first; without one the stepping methods return at once.
 */
#include "voxel/ParticipantController.h"

#include <glm/geometric.hpp>

#include "engine/core/Log.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/scene/SceneObject.h"
#include "foundation/VectorMath.h"
#include "voxel/Character.h"

namespace MeshVoxelization {

ParticipantController::ParticipantController() = default;
ParticipantController::~ParticipantController() = default;

void ParticipantController::Initialize(const engine::TemplateRef& headVoxelProxyBlockPrefab,
                                       engine::Material* skinMaterial,
                                       const engine::TemplateRef& voxelParticle, float reinforcementRate) {
  if (!_character) _character = Object().GetComponentInChildren<Character>();
  if (!_character) {
    engine::Log::Error(
        "[ParticipantController.Initialize] " +
        (_templateContext.empty() ? "controller '" + Object().Name() + "'" : _templateContext) +
        ", field '_character': no Character on the controller's object or below; nothing to control");
    return;
  }
  _character->Initialize(isPlayer(), this, reinforcementRate, 1.0f, headVoxelProxyBlockPrefab, skinMaterial,
                         voxelParticle);
  // Subscribed after Character::Initialize, so hits raised during that set-up do not reach the
  // handlers. These are virtual, so a derived controller reacts by overriding them.
  _attackedSubscription =
      _character->OnAttacked.Subscribe([this](DestructibleVoxelParts& parts) { OnAttackedHandler(parts); });
  _damagedSubscription =
      _character->OnDamaged.Subscribe([this](DestructibleVoxelParts& parts, bool isMovingOtherCharacter) {
        OnDamagedHandler(parts, isMovingOtherCharacter);
      });
}

void ParticipantController::ManualFixedUpdate() {
  if (!_character) return;
  _character->ManualFixedUpdate();
  _character->SetRootRotationByDirection(_currentMoveDirection);
  if (_isDebugInput) {
    _character->MoveIKTargets(
        glm::vec3(_enabledSwing ? _currentSwingRate : _debugInputAxisX, _debugInputAxisY, _debugInputAxisZ));
  }
}

void ParticipantController::PointerDown(const glm::vec3& inputDir) {
  // Height is dropped: with a power of 10, (0.6, 0.5, 0.8) gives the force (6, 0, 8).
  _moveForce = glm::vec3(inputDir.x * _currentMovePower, 0.0f, inputDir.z * _currentMovePower);
  _isPointerDown = true;
  // Counts as stopped until DeterminantMovingAndAttacking has pushed the body, so a press released
  // before that step ends without an attack instead of going to the sliding check.
  _isStopped = true;
}

void ParticipantController::PointerUp() {
  _isPointerDown = false;
}

void ParticipantController::DeterminantMovingAndAttacking() {
  if (!_character) return;
  if (_isPointerDown) {
    _currentMoveDirection = Utilities::Normalize(_moveForce);
    _character->Move(_moveForce);
    _isStopped = false;
    _character->SetIsAttacking(true);
    return;
  }
  if (_isStopped) {
    _character->SetIsAttacking(false);
    return;
  }
  // Released while moving: a body still sliding fast is charging into whatever it meets.
  const engine::Rigidbody* spine = _character->SpineRigidbody();
  const float speed = spine ? glm::length(spine->Velocity()) : 0.0f;
  // The comparison is strict: at the default threshold of 1, a speed of 1.2 keeps the attack and
  // exactly 1 ends it. After that _isStopped holds, so a later shove does not bring the attack
  // back until the pointer is held again.
  if (speed > _regardAttackingMoveSpeedThreshold) {
    _character->SetIsAttacking(true);
  } else {
    _isStopped = true;
    _character->SetIsAttacking(false);
  }
}

void ParticipantController::LookForward() {
  // Only stored here; unlike currentMoveDirection, this leaves the turn to the next
  // ManualFixedUpdate.
  _currentMoveDirection = GetTransform().Forward();
}

bool ParticipantController::IsDead() const {
  return _character && _character->IsDead();
}

void ParticipantController::currentMoveDirection(const glm::vec3& direction) {
  _currentMoveDirection = direction;
  if (_character) _character->SetRootRotationByDirection(_currentMoveDirection);
}

void ParticipantController::BindFields(engine::FieldReader& fields) {
  // Kept for the error message in Initialize, which has no reader to ask and falls back to the
  // object's name when this is empty.
  _templateContext = fields.Context();
  fields.Ref("_character", _character);
  fields.Field("_regardAttackingMoveSpeedThreshold", _regardAttackingMoveSpeedThreshold);
  fields.Field("_enabledSwing", _enabledSwing);
  fields.Field("_isDebugInput", _isDebugInput);
  fields.Field("_debugInputAxisX", _debugInputAxisX);
  fields.Field("_debugInputAxisY", _debugInputAxisY);
  fields.Field("_debugInputAxisZ", _debugInputAxisZ);
  fields.Field("_currentMovePower", _currentMovePower);
  fields.Field("_currentSwingRate", _currentSwingRate);
}

}  // namespace MeshVoxelization
