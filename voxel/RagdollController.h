#pragma once

#include <functional>
#include <vector>

#include "engine/scene/Component.h"

namespace engine {
class AnimatorComponent;
class Collider;
class Rigidbody;
}  // namespace engine

namespace Utilities {

// A plain ragdoll rig: the rigid bodies and colliders on its object and below, switched between
// physics (dynamic, solid, animator off) and animation (kinematic, triggers, animator on).
//
// Template fields: "_animator" (optional AnimatorComponent), "_rootRigidbody" (a reference; the
// first body found when left out). The lists are collected by Initialize: the bodies below this
// object in tree order, and for each the first collider on its object, so the two lists match
// index for index (a body without a collider of its own takes the first below it).
class RagdollController : public engine::Component {
 public:
  engine::Rigidbody* RootRigidbody() const { return _rootRigidbody; }
  const std::vector<engine::Rigidbody*>& Rigidbodies() const { return _rigidbodies; }
  const std::vector<engine::Collider*>& Colliders() const { return _colliders; }

  void Initialize();
  // Physics on: every body dynamic, every collider solid, the animator off; off: the reverse.
  void EnabledRagdoll(bool flag);
  // func(rigidbodies[i], colliders[i]) for every body; a missing collider is passed as null.
  void EachExec(const std::function<void(engine::Rigidbody&, engine::Collider*)>& func) const;

  void BindFields(engine::FieldReader& fields) override;

 private:
  engine::AnimatorComponent* _animator = nullptr;
  engine::Rigidbody* _rootRigidbody = nullptr;
  std::vector<engine::Rigidbody*> _rigidbodies;
  std::vector<engine::Collider*> _colliders;
};

}  // namespace Utilities
