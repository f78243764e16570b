#pragma once

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

class SceneObject;

// Placement of a scene object: local position, rotation and scale relative to the parent, and the
// world placement derived from the chain of parents. A transform belongs to its object; parent and
// children are observers kept consistent by SetParent and by the scene when objects die.
class Transform {
 public:
  explicit Transform(SceneObject& owner) : _owner(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;
  ~Transform();

  SceneObject& Object() const { return _owner; }
  Transform* Parent() const { return _parent; }
  const std::vector<Transform*>& Children() const { return _children; }
  int ChildCount() const { return static_cast<int>(_children.size()); }
  Transform* GetChild(int index) const { return _children[static_cast<size_t>(index)]; }
  // The first direct child whose object has this name, or null.
  Transform* Find(std::string_view name) const;
  bool IsChildOf(const Transform& ancestor) const;

  // With `worldPositionStays` the world placement is kept and the local one recomputed.
  void SetParent(Transform* parent, bool worldPositionStays = true);

  const glm::vec3& LocalPosition() const { return _localPosition; }
  const glm::quat& LocalRotation() const { return _localRotation; }
  const glm::vec3& LocalScale() const { return _localScale; }
  void SetLocalPosition(const glm::vec3& p) {
    _localPosition = p;
    Moved();
  }
  void SetLocalRotation(const glm::quat& r) {
    _localRotation = r;
    Moved();
  }
  void SetLocalScale(const glm::vec3& s) {
    _localScale = s;
    Moved();
  }
  // Euler angles in degrees, applied about Z, then X, then Y.
  void SetLocalEulerAngles(const glm::vec3& degrees);
  // Sets the local rotations of many transforms at once (a rig's bones each frame), then stamps
  // `root`'s subtree once, instead of re-stamping each bone's subtree in turn: a bone set alone
  // stamps everything hanging below it, so a 21-bone rig carrying a few thousand objects was
  // stamped many times over per pose. A transform that is not `root` or below it is stamped on its
  // own. Null entries are skipped; extra entries of the longer list are ignored.
  static void SetLocalRotations(Transform& root, std::span<Transform* const> transforms,
                                std::span<const glm::quat> rotations);

  // Kept from the last call until the move stamp changes, as the matrices are: a digger's place is
  // read many times between two moves (physics, the mine's range queries, its controllers).
  glm::vec3 Position() const;
  glm::quat Rotation() const;
  void SetPosition(const glm::vec3& world);
  void SetRotation(const glm::quat& world);
  // Both at once: what lies below is stamped once, not twice (a body carrying many objects).
  void SetPositionAndRotation(const glm::vec3& position, const glm::quat& rotation);
  // Moves the object by a world-space offset.
  void Translate(const glm::vec3& worldOffset) { SetPosition(Position() + worldOffset); }

  // Changes whenever the world placement may have: a new value each time this transform or one
  // above it is placed or re-parented. Observers that keep something derived from the placement
  // (a physics shape) compare it with the stamp they saw last instead of recomputing.
  std::uint64_t MoveStamp() const { return _moveStamp; }

  glm::mat4 LocalMatrix() const;
  // Kept from the last call until the move stamp changes: placements are read far more often than
  // they change (physics, effects, drawing), and a chain of parents costs a product per level.
  glm::mat4 LocalToWorldMatrix() const;
  glm::mat4 WorldToLocalMatrix() const;
  glm::vec3 TransformPoint(const glm::vec3& local) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& world) const;
  glm::vec3 Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 Up() const { return Rotation() * glm::vec3(0, 1, 0); }
  glm::vec3 Right() const { return Rotation() * glm::vec3(1, 0, 0); }

 private:
  void DetachFromParent();
  // Stamps this transform and everything below it with a new move stamp.
  void Moved();
  void Stamp(std::uint64_t stamp);
  static inline std::uint64_t s_lastMoveStamp = 0;

  SceneObject& _owner;
  Transform* _parent = nullptr;
  std::vector<Transform*> _children;
  glm::vec3 _localPosition{0.0f};
  glm::quat _localRotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 _localScale{1.0f};
  std::uint64_t _moveStamp = 0;
  // The world matrices as of the move stamps they were computed at (none yet: ~0).
  mutable glm::mat4 _localToWorld{1.0f};
  mutable glm::mat4 _worldToLocal{1.0f};
  mutable std::uint64_t _localToWorldStamp = ~std::uint64_t{0};
  mutable std::uint64_t _worldToLocalStamp = ~std::uint64_t{0};
  mutable glm::vec3 _position{0.0f};
  mutable glm::quat _rotation{1.0f, 0.0f, 0.0f, 0.0f};
  mutable std::uint64_t _positionStamp = ~std::uint64_t{0};
  mutable std::uint64_t _rotationStamp = ~std::uint64_t{0};
};

// Degrees about Z, then X, then Y, as placements in templates give them.
glm::quat QuaternionFromEuler(const glm::vec3& degrees);

}  // namespace engine
