#include "engine/scene/Transform.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine {

glm::quat QuaternionFromEuler(const glm::vec3& degrees) {
  const glm::vec3 r = glm::radians(degrees);
  const glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
  const glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
  const glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
  return qy * qx * qz;
}

Transform::~Transform() {
  DetachFromParent();
  for (Transform* child : _children) {
    child->_parent = nullptr;
    // Its world placement is its local one now, and it may have become active.
    child->Moved();
    child->_owner.GetScene()._startsRescanFrom = 0;
    child->_owner.GetScene()._startsMayBeDue = true;
  }
}

Transform* Transform::Find(std::string_view name) const {
  for (Transform* child : _children) {
    if (child->Object().Name() == name) return child;
  }
  return nullptr;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->_parent) {
    if (t == &ancestor) return true;
  }
  return false;
}

void Transform::DetachFromParent() {
  if (!_parent) return;
  auto& siblings = _parent->_children;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  _parent = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == _parent) return;
  // A transform cannot become its own descendant; such a request is ignored.
  if (parent && parent->IsChildOf(*this)) return;
  const glm::vec3 worldPosition = Position();
  const glm::quat worldRotation = Rotation();
  const bool wasActive = _owner.IsActiveInHierarchy();
  _owner.GetScene().InvalidateActiveCache();
  DetachFromParent();
  _parent = parent;
  if (parent) parent->_children.push_back(this);
  Moved();
  if (_owner.IsActiveInHierarchy() != wasActive) _owner.GetScene().RefreshCallbacksBelow(_owner);
  if (worldPositionStays) {
    SetPosition(worldPosition);
    SetRotation(worldRotation);
  }
}

void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
  _localRotation = QuaternionFromEuler(degrees);
  Moved();
}

void Transform::Moved() {
  Stamp(++s_lastMoveStamp);
}

void Transform::SetLocalRotations(Transform& root, std::span<Transform* const> transforms,
                                  std::span<const glm::quat> rotations) {
  const size_t count = std::min(transforms.size(), rotations.size());
  bool underRoot = false;
  for (size_t i = 0; i < count; ++i) {
    Transform* t = transforms[i];
    if (!t) continue;
    t->_localRotation = rotations[i];
    if (t == &root || t->IsChildOf(root)) {
      underRoot = true;
    } else {
      t->Moved();
    }
  }
  if (underRoot) root.Moved();
}

void Transform::Stamp(std::uint64_t stamp) {
  _moveStamp = stamp;
  // Most of what hangs below a moving body are leaves (its parts, labels, effects): those are
  // stamped here, without a call each.
  for (Transform* child : _children) {
    if (child->_children.empty()) {
      child->_moveStamp = stamp;
    } else {
      child->Stamp(stamp);
    }
  }
}

glm::mat4 Transform::LocalMatrix() const {
  // T * R * S written out: every world placement is a chain of these, so it is worth not paying
  // for two general 4x4 products.
  glm::mat4 m = glm::mat4_cast(_localRotation);
  m[0] *= _localScale.x;
  m[1] *= _localScale.y;
  m[2] *= _localScale.z;
  m[3] = glm::vec4(_localPosition, 1.0f);
  return m;
}

glm::mat4 Transform::LocalToWorldMatrix() const {
  // Every change to this transform or one above it stamps this one anew (see Stamp), so a matrix
  // computed at the current stamp is still the placement.
  if (_localToWorldStamp != _moveStamp) {
    _localToWorld = _parent ? _parent->LocalToWorldMatrix() * LocalMatrix() : LocalMatrix();
    _localToWorldStamp = _moveStamp;
  }
  return _localToWorld;
}

glm::mat4 Transform::WorldToLocalMatrix() const {
  if (_worldToLocalStamp != _moveStamp) {
    _worldToLocal = glm::inverse(LocalToWorldMatrix());
    _worldToLocalStamp = _moveStamp;
  }
  return _worldToLocal;
}

glm::vec3 Transform::Position() const {
  if (!_parent) return _localPosition;
  if (_positionStamp != _moveStamp) {
    // Walking up with points instead of matrices: one matrix-vector product per level.
    glm::vec3 p = _localPosition;
    for (const Transform* t = _parent; t; t = t->_parent)
      p = t->_localPosition + t->_localRotation * (t->_localScale * p);
    _position = p;
    _positionStamp = _moveStamp;
  }
  return _position;
}

glm::quat Transform::Rotation() const {
  if (!_parent) return _localRotation;
  if (_rotationStamp != _moveStamp) {
    _rotation = _parent->Rotation() * _localRotation;
    _rotationStamp = _moveStamp;
  }
  return _rotation;
}

void Transform::SetPosition(const glm::vec3& world) {
  _localPosition = _parent ? glm::vec3(_parent->WorldToLocalMatrix() * glm::vec4(world, 1.0f)) : world;
  Moved();
}

void Transform::SetRotation(const glm::quat& world) {
  _localRotation = _parent ? glm::inverse(_parent->Rotation()) * world : world;
  Moved();
}

void Transform::SetPositionAndRotation(const glm::vec3& position, const glm::quat& rotation) {
  _localPosition = _parent ? glm::vec3(_parent->WorldToLocalMatrix() * glm::vec4(position, 1.0f)) : position;
  _localRotation = _parent ? glm::inverse(_parent->Rotation()) * rotation : rotation;
  Moved();
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
  return glm::vec3(LocalToWorldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
  return glm::vec3(WorldToLocalMatrix() * glm::vec4(world, 1.0f));
}

}  // namespace engine
