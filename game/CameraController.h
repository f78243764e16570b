#pragma once

#include <glm/vec3.hpp>
#include <memory>

#include "engine/scene/Component.h"
#include "foundation/TargetValueChaser.h"

namespace engine {
class Camera;
class Transform;
}  // namespace engine

namespace Game {

class ParticipantControllerBase;

// Moves the camera rig after the player's digger with a smoothed lag, pulling back as the player
// levels up. Driven by the level (Manual… calls). The followed controller is an observer that
// lives with the same level instance.
class CameraController final : public engine::Component {
 public:
  void BindFields(engine::FieldReader& fields) override;

  void Initialize(ParticipantControllerBase* targetFollowParticipantController);
  void ManualFixedUpdate() { UpdatePosition(); }
  void ManualLateUpdate() {}
  void UpdateOffsetDistance(int level, bool jump);
  void ResetStates(const glm::vec3& offsetPosition);

  engine::Camera* Camera() const { return _camera; }
  float CurrentDistanceRate() const { return _offsetDistanceRateChaser.GetCurrentValue(); }
  float TargetDistanceRate() const { return _offsetDistanceRateChaser.GetTargetValue(); }
  const glm::vec3& OffsetPosition() const { return _offsetPosition; }

 private:
  void UpdatePosition();

  engine::Camera* _camera = nullptr;
  engine::Transform* _moveAnchor = nullptr;
  glm::vec3 _offsetPosition{0.0f};
  float _positionChaserDeltaMultiplier = 0.1f;
  float _offsetDistanceBaseWithLevel = 1.0f;
  float _offsetDistanceStepWithLevel = 1.0f;
  float _offsetDistanceRateChaserMultiplier = 1.0f;
  glm::vec3 _initialPosition{0.0f};
  std::unique_ptr<Utilities::TargetValueChaserV3> _positionChaser;
  ParticipantControllerBase* _targetFollowParticipantController = nullptr;
  Utilities::TargetValueChaserV1 _offsetDistanceRateChaser{0.0f, 0.005f, 0.0f};
};

}  // namespace Game
