/*
 * Launches bullets at randomly drawn targets and clears them away. ManualFixedUpdate ages the
 * bullets first, then counts down to the next shot and calls Fire, which makes the bullet, sends
 * it off and adds it to _bullets. That list holds ids, not pointers, because a bullet can be
 * destroyed elsewhere before its time, so each id is looked up again before use.
 */
#include "apps/borehole/ArenaTurret.h"

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "foundation/VectorMath.h"

namespace borehole {

void ArenaTurret::BindFields(engine::FieldReader& fields) {
  fields.Template("_bulletTemplate", _bulletTemplate);
  fields.Field("_muzzleOffset", _muzzleOffset);
  fields.Field("_fireIntervalMin", _fireIntervalMin, 0.05f, 3600.0f);
  fields.Field("_fireIntervalMax", _fireIntervalMax, 0.05f, 3600.0f);
  fields.Field("_firstShotDelay", _firstShotDelay, 0.0f, 3600.0f);
  fields.Field("_bulletSpeed", _bulletSpeed, 0.0f, 1000.0f);
  fields.Field("_bulletLifetime", _bulletLifetime, 0.0f, 3600.0f);
  fields.Field("_aimHeight", _aimHeight, -100.0f, 100.0f);
}

// The offset is added as it stands, so turning the turret does not swing the muzzle around.
glm::vec3 ArenaTurret::MuzzlePosition() const { return GetTransform().Position() + _muzzleOffset; }

void ArenaTurret::Reset() {
  for (const Flying& bullet : _bullets) {
    if (engine::SceneObject* object = GetScene().Find(bullet.Object)) GetScene().Destroy(*object);
  }
  _bullets.clear();
  _untilShot = -1.0f;
}

bool ArenaTurret::ManualFixedUpdate(float dt, const std::vector<glm::vec3>& targets) {
  // Bullets that flew their time (or were destroyed with what they hit) go.
  for (size_t i = _bullets.size(); i-- > 0;) {
    // Walking from the back means the erase below shifts only bullets already visited.
    Flying& bullet = _bullets[i];
    bullet.Age += dt;
    engine::SceneObject* object = GetScene().Find(bullet.Object);
    if (object && bullet.Age < _bulletLifetime) continue;
    if (object) GetScene().Destroy(*object);
    _bullets.erase(_bullets.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // A negative wait loads the first delay. With a delay of 3.0 and steps of 0.5, the sixth step
  // brings it to 0 and may fire.
  if (_untilShot < 0.0f) _untilShot = _firstShotDelay;
  _untilShot -= dt;
  if (_untilShot > 0.0f || targets.empty() || !_bulletTemplate.IsSet()) return false;
  engine::Random& rng = GetRuntime().Rng;
  // The target is drawn before the interval; swapping the two draws would change how a seeded run
  // plays out.
  const glm::vec3 target = targets[static_cast<size_t>(rng.Range(0, static_cast<int>(targets.size())))];
  _untilShot = rng.Range(_fireIntervalMin, _fireIntervalMax);
  Fire(target + glm::vec3(0.0f, _aimHeight, 0.0f));
  return true;
}

void ArenaTurret::Fire(const glm::vec3& target) {
  engine::SceneObject* bullet = nullptr;
  try {
    bullet = &GetScene().Instantiate(_bulletTemplate.Path, &GetTransform());
  } catch (const engine::AssetError& e) {
    // Without its bullet the turret is scenery; said once, not every shot.
    engine::Log::Error(std::string("[ArenaTurret.Fire] ") + e.what() + "; the turret stops firing");
    _bulletTemplate.Path.clear();
    return;
  }
  const glm::vec3 muzzle = MuzzlePosition();
  bullet->GetTransform().SetPosition(muzzle);
  // Aimed once, at the point passed in for this shot.
  const glm::vec3 direction = Utilities::Normalize(target - muzzle);
  // A bullet without a Rigidbody gets no speed here, but is still tracked and removed when its
  // time is up.
  if (auto* body = bullet->GetComponent<engine::Rigidbody>()) body->SetVelocity(direction * _bulletSpeed);
  _bullets.push_back({bullet->Id(), 0.0f});
  ++_shotsFired;
  engine::Log::Info(fmt::format("[ArenaTurret.Fire] shot {} at ({:.3f}, {:.3f}, {:.3f})", _shotsFired, target.x,
                                target.y, target.z));
}

}  // namespace borehole
