/*
 * Collects a rig's bodies and colliders once, then flips them together between simulation and
 * animation. Initialize has to run before EnabledRagdoll, which reaches the bodies through
 * EachExec; while the lists are empty, only the animator is toggled.
 */
#include "voxel/RagdollController.h"

#include "engine/animation/AnimatorComponent.h"
#include "engine/physics3d/Collider.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/SceneObject.h"

namespace Utilities {

void RagdollController::Initialize() {
  _rigidbodies.clear();
  _colliders.clear();
  Object().GetComponentsInChildren(_rigidbodies);
  for (engine::Rigidbody* body : _rigidbodies) {
    engine::Collider* collider = body->Object().GetComponent<engine::Collider>();
    if (!collider) collider = body->Object().GetComponentInChildren<engine::Collider>();
    // Pushed even when null, so that index i means the same body in both lists; skipping one would
    // shift every later pair.
    _colliders.push_back(collider);
  }
  // A root bound from the template wins, and a repeated Initialize keeps the root already chosen.
  if (!_rootRigidbody && !_rigidbodies.empty()) _rootRigidbody = _rigidbodies.front();
}

void RagdollController::EnabledRagdoll(bool flag) {
  EachExec([flag](engine::Rigidbody& body, engine::Collider* collider) {
    body.SetIsKinematic(!flag);
    if (collider) collider->SetIsTrigger(!flag);
  });
  if (_animator) _animator->SetEnabled(!flag);
}

void RagdollController::EachExec(const std::function<void(engine::Rigidbody&, engine::Collider*)>& func) const {
  for (size_t i = 0; i < _rigidbodies.size(); ++i) {
    func(*_rigidbodies[i], i < _colliders.size() ? _colliders[i] : nullptr);
  }
}

void RagdollController::BindFields(engine::FieldReader& fields) {
  fields.Ref("_animator", _animator);
  fields.Ref("_rootRigidbody", _rootRigidbody);
}

}  // namespace Utilities
