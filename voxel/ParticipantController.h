#pragma once

#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "voxel/ControllerBase.h"

namespace MeshVoxelization {

class Character;
class DestructibleVoxelParts;

// Turns a held pointer into a fighter's movement and attack. The owner (a player's input, an AI)
// calls PointerDown with the direction to go while the pointer is held and PointerUp when it is
// released; then, every fixed step and in this order, DeterminantMovingAndAttacking (push the body,
// decide whether it attacks) and ManualFixedUpdate (the fighter's own step, then it faces the way
// it moves). A fighter that was pushed keeps attacking while it still slides faster than
// `_regardAttackingMoveSpeedThreshold`, so a charge that ends in the enemy still hits.
//
// Making a fighter (what a scene's owner does):
//   1. Instantiate "VoxelFighters/VoxelFighter" (this controller and the Character on its root,
//      the ragdoll body "VoxelFighters/Fighter" below) and place its root; turn it by
//      currentMoveDirection (the root object itself is not turned).
//   2. Initialize(head block template, parts material, dust template, reinforcement rate) — from a
//      colour preset: HeadVoxelProxyBlockPrefab, CreatePartsMaterial (the owner keeps it),
//      DestructibleVoxelParticle.
//   3. Every fixed step, for every fighter: PointerDown(direction) while it should move and
//      attack, PointerUp when not; then DeterminantMovingAndAttacking(); then ManualFixedUpdate().
//
// Template fields: "_character" (the fighter; the first Character on this object or below when left
// out), "_regardAttackingMoveSpeedThreshold", "_enabledSwing", "_isDebugInput", "_debugInputAxisX",
// "_debugInputAxisY", "_debugInputAxisZ", "_currentMovePower", "_currentSwingRate".
// The fighter and the other controllers are observers; the owner keeps them alive together and
// replaces the list (SetOtherParticipantControllers) before one of them goes.
class ParticipantController : public ControllerBase {
 public:
  ParticipantController();
  ~ParticipantController() override;

  // Sets the fighter up through Character::Initialize and listens to its hits.
  void Initialize(const engine::TemplateRef& headVoxelProxyBlockPrefab, engine::Material* skinMaterial,
                  const engine::TemplateRef& voxelParticle, float reinforcementRate) override;
  virtual bool isPlayer() const { return false; }
  virtual void ManualUpdate() {}
  virtual void ManualFixedUpdate();
  virtual void OnAttackedHandler(DestructibleVoxelParts& /*parts*/) {}
  virtual void OnDamagedHandler(DestructibleVoxelParts& /*parts*/, bool /*isMovingOtherCharacter*/) {}

  // The pointer is held towards `inputDir` (x and z used), scaled by the move power.
  void PointerDown(const glm::vec3& inputDir);
  void PointerUp();
  void DeterminantMovingAndAttacking();
  // The move direction becomes this controller object's forward axis.
  void LookForward();
  void SetOtherParticipantControllers(std::vector<ParticipantController*> controllers) {
    _otherParticipantControllers = std::move(controllers);
  }
  void SetOtherParticipantController(ParticipantController* controller) {
    _otherParticipantControllers = std::vector<ParticipantController*>{controller};
  }

  Character* ControlCharacter() const { return _character; }
  bool IsDead() const;
  const std::vector<ParticipantController*>& OtherParticipantControllers() const {
    return _otherParticipantControllers;
  }
  // Also turns the fighter at once.
  void currentMoveDirection(const glm::vec3& direction);
  const glm::vec3& CurrentMoveDirection() const { return _currentMoveDirection; }
  const glm::vec3& MoveForce() const { return _moveForce; }
  bool IsPointerDown() const { return _isPointerDown; }
  bool IsStopped() const { return _isStopped; }
  float CurrentMovePower() const { return _currentMovePower; }
  void SetCurrentMovePower(float power) { _currentMovePower = power; }
  float RegardAttackingMoveSpeedThreshold() const { return _regardAttackingMoveSpeedThreshold; }

  void BindFields(engine::FieldReader& fields) override;

 private:
  Character* _character = nullptr;
  float _regardAttackingMoveSpeedThreshold = 1.0f;
  bool _enabledSwing = false;
  bool _isDebugInput = false;
  float _debugInputAxisX = 0.0f;
  float _debugInputAxisY = 0.0f;
  float _debugInputAxisZ = 0.0f;
  float _currentMovePower = 0.0f;
  glm::vec3 _currentMoveDirection{0.0f};
  std::vector<ParticipantController*> _otherParticipantControllers;
  float _currentSwingRate = 0.0f;
  bool _isPointerDown = false;
  bool _isStopped = true;
  glm::vec3 _moveForce{0.0f};

  // Where this controller's template is, for set-up messages.
  std::string _templateContext;
  engine::EventSubscription _attackedSubscription;
  engine::EventSubscription _damagedSubscription;
};

}  // namespace MeshVoxelization
