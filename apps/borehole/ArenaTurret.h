#pragma once

#include <glm/vec3.hpp>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/SceneObject.h"

namespace borehole {

// A turret at the edge of the arena that fires a bullet now and then at one of the fighters still
// standing (drawn from the run's seeded generator), whoever's side it is on. A bullet is an
// instance of `_bulletTemplate` (a rigid body with a trigger and a Bullet component, which does
// the damage and the blast when it meets a voxel part); the turret launches it from its muzzle
// and removes it once it has flown `_bulletLifetime` seconds.
//
// The arena steps it (ManualFixedUpdate) in its fixed order; the turret reacts to no engine
// callback of its own. Bullets are made under the turret's object and die with it.
//
// Fields: "_bulletTemplate", "_muzzleOffset" (from the turret's position), "_fireIntervalMin",
// "_fireIntervalMax" (seconds between shots), "_firstShotDelay", "_bulletSpeed",
// "_bulletLifetime", "_aimHeight" (above the target's spine).
class ArenaTurret : public engine::Component {
 public:
  // One fixed step: ages the bullets in flight and, when the next shot is due and `targets` (the
  // standing fighters' spine positions) is not empty, fires at one of them. Returns true when it
  // fired.
  bool ManualFixedUpdate(float dt, const std::vector<glm::vec3>& targets);
  // Removes every bullet in flight and starts the wait for the first shot again (a new round).
  void Reset();

  int ShotsFired() const { return _shotsFired; }
  size_t BulletsInFlight() const { return _bullets.size(); }
  glm::vec3 MuzzlePosition() const;

  void BindFields(engine::FieldReader& fields) override;

 private:
  struct Flying {
    engine::ObjectId Object = 0;
    float Age = 0.0f;
  };
  void Fire(const glm::vec3& target);

  engine::TemplateRef _bulletTemplate;
  glm::vec3 _muzzleOffset{0.0f, 0.6f, 0.0f};
  float _fireIntervalMin = 2.5f;
  float _fireIntervalMax = 5.0f;
  float _firstShotDelay = 3.0f;
  float _bulletSpeed = 7.0f;
  float _bulletLifetime = 2.5f;
  float _aimHeight = 0.1f;

  float _untilShot = -1.0f;  // negative: the wait for the first shot has not begun
  int _shotsFired = 0;
  std::vector<Flying> _bullets;
};

}  // namespace borehole
