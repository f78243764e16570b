/*
 * Plays one fighter as alternating bursts of holding and resting. Step first settles the target
 * through ChooseTarget, then runs the phase timer, and last turns the gap to the target into a
 * push. Target and phase carry over between steps, so a fighter must keep its index in the list
 * from one step to the next.
 */
#include "apps/borehole/ArenaFighterBrain.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include "engine/core/Random.h"
#include "foundation/VectorMath.h"

namespace borehole {

int ArenaFighterBrain::ChooseTarget(int self, const std::vector<ArenaFighterView>& fighters) {
  if (self < 0 || self >= static_cast<int>(fighters.size())) return -1;
  const ArenaFighterView& me = fighters[static_cast<size_t>(self)];
  int best = -1;
  float bestDistance = 0.0f;
  for (size_t i = 0; i < fighters.size(); ++i) {
    const ArenaFighterView& other = fighters[i];
    if (static_cast<int>(i) == self || !other.Alive || other.Side == me.Side) continue;
    const glm::vec3 d = other.Position - me.Position;
    // Height is left out, and the squared distance is enough for comparing.
    const float distance = d.x * d.x + d.z * d.z;
    if (best < 0 || distance < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = distance;
    }
  }
  return best;
}

ArenaFighterBrain::Decision ArenaFighterBrain::Step(float dt, const std::vector<ArenaFighterView>& fighters,
                                                    engine::Random& rng) {
  _sinceRetarget += dt;
  const bool targetFell = _target < 0 || _target >= static_cast<int>(fighters.size()) ||
                          !fighters[static_cast<size_t>(_target)].Alive;
  if (targetFell || _sinceRetarget >= _settings.RetargetInterval) {
    _target = ChooseTarget(_self, fighters);
    _sinceRetarget = 0.0f;
  }
  Decision decision;
  // With the phase cleared, the first step that finds an enemy again starts a hold at once.
  if (_target < 0) {
    _holding = false;
    _phaseLeft = 0.0f;
    return decision;
  }
  _phaseLeft -= dt;
  if (_phaseLeft <= 0.0f) {
    _holding = !_holding;
    _phaseLeft = _holding ? rng.Range(_settings.HoldMin, _settings.HoldMax)
                          : rng.Range(_settings.RestMin, _settings.RestMax);
  }
  if (!_holding) return decision;
  glm::vec3 towards =
      fighters[static_cast<size_t>(_target)].Position - fighters[static_cast<size_t>(_self)].Position;
  towards.y = 0.0f;
  decision.Hold = true;
  const float distance = glm::length(towards);
  // With the default settings, a gap of 0.75 gives a push of 0.5, while 0.3 gives 0.2, which is
  // raised to 0.3. An ApproachDistance of zero or less turns the easing off and avoids the
  // division.
  const float push = _settings.ApproachDistance > 0.0f
                         ? glm::clamp(distance / _settings.ApproachDistance, _settings.MinPush, 1.0f)
                         : 1.0f;
  decision.Direction = Utilities::Normalize(towards) * push;
  return decision;
}

}  // namespace borehole
