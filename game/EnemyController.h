#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <limits>

#include "game/ParticipantControllerBase.h"

namespace Game {

// The AI: it holds a direction for a random time, then turns it by a random signed angle, moves at a
// speed drawn once per match, and wraps across the edges of the mine. It looks at nothing: not at
// blocks, diggers or the player. Random draws come from the scene's one generator, so a seeded run
// repeats.
//
// Template fields: "participant", "_changeDirectionMinInterval", "_changeDirectionMaxInterval",
// "_changeDirectionMinAngle", "_changeDirectionMaxAngle" (degrees; positive turns (1, 0) toward
// (0, 1)), "_minSpeed", "_maxSpeed".
class EnemyController final : public ParticipantControllerBase {
 public:
  using ParticipantControllerBase::Initialize;

  // A random first direction, the first turn, an AI digger, and its speed for the match.
  void Initialize(const IOSystem::IOSystemGameScriptableObject& ioSystemGameScriptableObject) override;
  // Every fixed step: a live digger moves along the current direction; a dead one is halted before
  // its step, so it stays exactly where it died.
  void ManualFixedUpdate() override;
  // Every frame: turns once the keep interval has run out, then updates the digger.
  ParticipantUpdateInfo ManualUpdate() override;
  // After every frame, with the corners of the mine's bounds: a digger outside them in x or y
  // re-enters from the opposite edge, keeping its direction and velocity. Only the axis that is
  // outside wraps.
  void CheckPosition(const glm::vec3& minRange, const glm::vec3& maxRange);

  glm::vec2 CurrentDirection() const { return _currentDirection; }
  float CurrentKeepInputInterval() const { return _currentKeepInputInterval; }

  void BindFields(engine::FieldReader& fields) override;

 private:
  void SwitchDirection();
  float Now() const;

  float _changeDirectionMinInterval = 1.0f;
  float _changeDirectionMaxInterval = 3.0f;
  float _changeDirectionMinAngle = -90.0f;
  float _changeDirectionMaxAngle = 90.0f;
  float _minSpeed = 2.0f;
  float _maxSpeed = 3.0f;
  glm::vec2 _currentDirection{0.0f};
  float _currentKeepInputInterval = 0.0f;
  float _lastChangeDirectionTime = -std::numeric_limits<float>::infinity();
};

}  // namespace Game
