#pragma once

#include <cstddef>
#include <glm/vec2.hpp>
#include <vector>

#include "engine/scene/Component.h"

class b2Body;

namespace engine {

class Physics2DWorld;
struct ColliderAnchor2D;

// Values as in Unity, so templates carry the same integers.
enum class RigidbodyType2D { Dynamic = 0, Kinematic = 1, Static = 2 };
enum class ForceMode2D { Force = 0, Impulse = 1 };
// Discrete bodies are moved a step at a time and pushed out of what they end up overlapping;
// continuous ones are swept against static colliders, so a fast one cannot pass through a thin
// wall in one step. Box2D sweeps every moving body or none: the world sweeps all of them while any
// body asks for it (a bullet too, which is also swept against moving bodies).
enum class CollisionDetectionMode2D { Discrete = 0, Continuous = 1 };

// A Box2D body driven by, and driving, its object's transform: x/y of the world position and the
// rotation about z. The colliders on this object and on the objects below it (down to the next
// Rigidbody2D) become fixtures of this body.
//
// Lifetime: the Box2D body is made on Awake (which finds or makes the scene's Physics2DWorld) and
// destroyed on OnDestroy; colliders left behind move to the next body up or become static.
// Before Awake the setters only store values. Not to be called while the world steps (nothing
// game-side runs then: contacts are delivered after the step).
//
// Transform sync: before each step, a body whose transform was moved by hand since the last sync
// is teleported there (velocity kept); after the step, dynamic and kinematic bodies write their
// pose back to the transform.
class Rigidbody2D : public Component {
 public:
  Rigidbody2D() = default;
  ~Rigidbody2D() override;

  RigidbodyType2D BodyType() const { return _bodyType; }
  void SetBodyType(RigidbodyType2D type);
  bool IsDynamic() const { return _bodyType == RigidbodyType2D::Dynamic; }

  // World-space position and rotation (degrees about z) of the body.
  glm::vec2 Position() const;
  float Rotation() const;
  // Teleports body and transform.
  void SetPosition(glm::vec2 position);
  void SetRotation(float degrees);
  // Kinematic move: the velocity that reaches `position` in the next step (cleared after it).
  void MovePosition(glm::vec2 position);

  glm::vec2 Velocity() const;
  void SetVelocity(glm::vec2 velocity);
  // Degrees per second.
  float AngularVelocity() const;
  void SetAngularVelocity(float degreesPerSecond);
  void AddForce(glm::vec2 force, ForceMode2D mode = ForceMode2D::Force);
  void AddTorque(float torque, ForceMode2D mode = ForceMode2D::Force);

  // Mass of a dynamic body; the colliders' areas only spread it (Unity's "auto mass" off).
  float Mass() const { return _mass; }
  void SetMass(float mass);
  float GravityScale() const { return _gravityScale; }
  void SetGravityScale(float scale);
  float LinearDrag() const { return _linearDrag; }
  void SetLinearDrag(float drag);
  float AngularDrag() const { return _angularDrag; }
  void SetAngularDrag(float drag);
  bool FreezeRotation() const { return _freezeRotation; }
  void SetFreezeRotation(bool freeze);
  bool IsBullet() const { return _isBullet; }
  void SetBullet(bool bullet);
  CollisionDetectionMode2D CollisionDetection() const { return _collisionDetection; }
  void SetCollisionDetection(CollisionDetectionMode2D mode);
  bool IsAwake() const;
  void WakeUp();

  // The Box2D body, or null before Awake / after OnDestroy. Observer; owned by the world.
  b2Body* Handle() const { return _body; }

  void Awake() override;
  void OnDestroy() override;
  void BindFields(FieldReader& fields) override;

 private:
  friend class Physics2DWorld;

  RigidbodyType2D _bodyType = RigidbodyType2D::Dynamic;
  float _mass = 1.0f;
  float _gravityScale = 1.0f;
  float _linearDrag = 0.0f;
  float _angularDrag = 0.05f;
  bool _freezeRotation = false;
  bool _isBullet = false;
  CollisionDetectionMode2D _collisionDetection = CollisionDetectionMode2D::Discrete;
  // Stored until the body exists.
  glm::vec2 _initialVelocity{0.0f};
  float _initialAngularVelocity = 0.0f;

  // ---- kept by Physics2DWorld ----
  Physics2DWorld* _world = nullptr;
  b2Body* _body = nullptr;
  std::size_t _worldIndex = 0;
  std::vector<ColliderAnchor2D*> _anchors;  // collider carriers whose fixtures live on this body
  glm::vec2 _syncedPosition{0.0f};          // the transform pose last written or read
  float _syncedAngle = 0.0f;
  // The transform's move stamp when the pose above was last read or written: while it holds, the
  // transform has not moved and the sync reads nothing.
  std::uint64_t _syncedStamp = ~std::uint64_t{0};
  bool _hasMoveTarget = false;
  glm::vec2 _moveTarget{0.0f};
};

}  // namespace engine
