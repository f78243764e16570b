#pragma once

#include <glm/vec3.hpp>

#include "engine/core/Event.h"
#include "engine/physics3d/Rigidbody.h"

namespace Game {

// An explosion: a push of ForcePower falling off to nothing at ForceRadius around ForceOrigin, and
// the damage it deals.
struct RadialForceData {
  float ForcePower = 0.0f;
  float ForceRadius = 0.0f;
  glm::vec3 ForceOrigin{0.0f};
  engine::ForceMode ForceMode = engine::ForceMode::Force;
  float Damage = 0.0f;
  float UpwardsModifier = 0.0f;
};

// A channel that publishes radial forces to whoever listens.
class ForceBroadcaster {
 public:
  void SendRadialForce(const RadialForceData& radialForceData) {
    if (OnReceivedRadialForce.IsSet()) OnReceivedRadialForce.Invoke(radialForceData);
  }

  engine::Event<const RadialForceData&> OnReceivedRadialForce;
};

}  // namespace Game
