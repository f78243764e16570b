#include "game/EnemyController.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Clock.h"
#include "engine/core/Random.h"
#include "engine/scene/Runtime.h"
#include "foundation/VectorMath.h"
#include "game/Participant.h"

namespace Game {

namespace {

// One axis of the wrap: a value outside [min, max] re-enters from the other side of the span.
float WrapAxis(float value, float min, float max) {
  const float span = max - min;
  // A field with no extent on this axis has nowhere to wrap to.
  if (!(span > 0.0f) || (value >= min && value <= max)) return value;
  const float a = std::fmod(value - min, span);
  return a > 0.0f ? a + min : a + max;
}

}  // namespace

void EnemyController::Initialize(const IOSystem::IOSystemGameScriptableObject& ioSystemGameScriptableObject) {
  engine::Random& random = GetRuntime().Rng;
  const float x = random.Range(-1.0f, 1.0f);
  const float y = random.Range(-1.0f, 1.0f);
  _currentDirection = Utilities::Normalize(glm::vec2(x, y));
  SwitchDirection();
  participant->Initialize(ioSystemGameScriptableObject, false);
  participant->SetDeltaMoveSpeed(random.Range(_minSpeed, _maxSpeed));
}

void EnemyController::SwitchDirection() {
  engine::Random& random = GetRuntime().Rng;
  _lastChangeDirectionTime = Now();
  _currentKeepInputInterval = random.Range(_changeDirectionMinInterval, _changeDirectionMaxInterval);
  const float angle = random.Range(_changeDirectionMinAngle, _changeDirectionMaxAngle);
  const glm::vec3 turned = glm::angleAxis(glm::radians(angle), glm::vec3(0.0f, 0.0f, 1.0f)) *
                           glm::vec3(_currentDirection.x, _currentDirection.y, 0.0f);
  const glm::vec3 direction = Utilities::Normalize(turned);
  _currentDirection = glm::vec2(direction.x, direction.y);
  // A digger must always be going somewhere; the first draw can come out (almost) zero.
  if (glm::dot(_currentDirection, _currentDirection) < 1e-10f) _currentDirection = glm::vec2(1.0f, 1.0f);
}

ParticipantUpdateInfo EnemyController::ManualUpdate() {
  if (_currentKeepInputInterval < Now() - _lastChangeDirectionTime) SwitchDirection();
  return participant->ManualUpdate();
}

void EnemyController::ManualFixedUpdate() {
  const bool isDead = participant->IsDead();
  // Halted before its step, so that a digger killed in the last frame does not coast one more step
  // on the velocity it had: a dead digger stays where it died.
  if (isDead) participant->Stop();
  participant->ManualFixedUpdate();
  if (!isDead) participant->Move(_currentDirection);
}

void EnemyController::CheckPosition(const glm::vec3& minRange, const glm::vec3& maxRange) {
  const glm::vec3 p = participant->WorldPosition();
  const bool outside = p.x < minRange.x || p.x > maxRange.x || p.y < minRange.y || p.y > maxRange.y;
  if (!outside) return;
  participant->SetPosition(
      glm::vec3(WrapAxis(p.x, minRange.x, maxRange.x), WrapAxis(p.y, minRange.y, maxRange.y), 0.0f));
}

void EnemyController::BindFields(engine::FieldReader& fields) {
  ParticipantControllerBase::BindFields(fields);
  fields.Field("_changeDirectionMinInterval", _changeDirectionMinInterval);
  fields.Field("_changeDirectionMaxInterval", _changeDirectionMaxInterval);
  fields.Field("_changeDirectionMinAngle", _changeDirectionMinAngle);
  fields.Field("_changeDirectionMaxAngle", _changeDirectionMaxAngle);
  fields.Field("_minSpeed", _minSpeed);
  fields.Field("_maxSpeed", _maxSpeed);
}

float EnemyController::Now() const {
  return GetRuntime().Time.Time();
}

}  // namespace Game
