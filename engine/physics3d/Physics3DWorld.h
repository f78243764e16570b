#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <glm/vec3.hpp>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/physics3d/Collision.h"
#include "engine/scene/Scene.h"

class btDefaultCollisionConfiguration;
class btCollisionDispatcher;
class btBroadphaseInterface;
class btSequentialImpulseConstraintSolver;
class btDiscreteDynamicsWorld;
class btCollisionObject;
class btPersistentManifold;
struct btOverlapFilterCallback;

namespace engine {

class Collider;
class ConfigurableJoint;
class Rigidbody;

// The 3D physics of one scene, a SceneSystem stepped in the fixed step. Found or made on demand
// by the first Rigidbody or Collider (Of()), owned by the scene and destroyed after every object,
// so every body and collider has left it by then.
//
// A fixed step (FixedStep) does, in this order:
//   1. membership: bodies and colliders that were disabled or deactivated leave the Bullet world,
//      those enabled again come back;
//   2. transform -> body for bodies and static colliders whose transform someone else moved
//      (velocity kept); the continuous forces gathered since the last step are handed to Bullet;
//   3. one Bullet step of dt;
//   4. body -> transform for dynamic bodies; triggers riding on bodies follow them;
//   5. joints whose constraint applied more than their break force or torque break;
//   6. contacts: pairs of colliders that started touching, stayed touching or stopped touching,
//      then delivery of the enters, stays and exits in the order found, then the joint-break
//      notices. Delivery is safe against callbacks that destroy objects or colliders: every
//      record refers to colliders by a generation-checked handle, and to joints' objects by id,
//      looked up again before each call.
// Joints are made, placed and taken out at step 1 (see ConfigurableJoint).
//
// Default gravity is (0, -9.81, 0).
class Physics3DWorld final : public SceneSystem {
 public:
  explicit Physics3DWorld(Scene& scene);
  ~Physics3DWorld() override;
  Physics3DWorld(const Physics3DWorld&) = delete;
  Physics3DWorld& operator=(const Physics3DWorld&) = delete;

  // The scene's world, made on first use.
  static Physics3DWorld& Of(Scene& scene);

  void FixedStep(float dt) override;

  glm::vec3 Gravity() const { return _gravity; }
  void SetGravity(const glm::vec3& gravity);

  // True only inside the Bullet step; no body or collider may be changed then.
  bool IsStepping() const { return _stepping; }
  std::size_t BodyCount() const { return _bodies.size(); }
  std::size_t ColliderCount() const { return _colliderCount; }
  // Pairs whose enter was delivered (or is about to be) and whose exit was not yet.
  std::size_t TouchingPairCount() const { return _pairs.size(); }
  bool AreTouching(const Collider& a, const Collider& b) const;

  // Observer; valid as long as this world.
  btDiscreteDynamicsWorld& BulletWorld() { return *_world; }

  // Unity's Physics.IgnoreCollision: no contacts (collisions or triggers) between the two from
  // the next step on, until undone; kept while either is disabled or re-attached (a trigger flag
  // changed), forgotten when either is destroyed. For colliders that are Bullet objects of their
  // own: triggers, and solid colliders without a body (a solid part of a body is pushed by the
  // body as a whole and cannot be told apart here; such a call is ignored with a warning). A
  // pair already touching ends without an exit notice. Both must have woken.
  void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
  bool IsIgnoringCollision(const Collider& a, const Collider& b) const;

  // Unity's layer collision matrix: no contacts between colliders of objects on these two layers
  // (0..31; the object's layer, or for the solids of a body the body's object's), for pairs that
  // start overlapping from the next step on. Everything collides with everything by default.
  void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  bool GetIgnoreLayerCollision(int layer1, int layer2) const;

 private:
  friend class Rigidbody;
  friend class Collider;
  friend class ConfigurableJoint;
  class Filter;
  class Dispatcher;

  struct Slot {
    Collider* Owner = nullptr;
    std::uint32_t Generation = 1;
    bool HasIgnored = false;  // it has partners in _ignoredPairs: the filter looks there only then
  };
  struct Pair {
    bool Trigger = false;
    std::uint64_t Stamp = 0;  // the last step that saw the pair touching
    bool Delivered = false;   // its enter went out
  };
  enum class Phase { Enter, Stay, Exit };
  struct ContactRecord {
    Phase When = Phase::Enter;
    bool Trigger = false;
    std::uint64_t A = 0, B = 0;  // handles
    int ContactCount = 0;
    std::array<ContactPoint, 4> Contacts{};  // normals from B towards A
    glm::vec3 RelativeVelocity{0.0f};        // B relative to A
  };
  enum class Kind { CollisionEnter, CollisionStay, CollisionExit, TriggerEnter, TriggerStay, TriggerExit };
  struct JointBreak {
    ObjectId Object = 0;
    float Force = 0.0f;
  };

  // ---- bodies ----
  void AddBody(Rigidbody& body);
  void RemoveBody(Rigidbody& body);
  void ApplyMass(Rigidbody& body);
  void ApplyGravity(Rigidbody& body);
  void RebuildShape(Rigidbody& body);
  void EnterWorld(Rigidbody& body);
  void AddToBulletWorld(Rigidbody& body);
  void LeaveWorld(Rigidbody& body);
  void Teleport(Rigidbody& body, const glm::vec3& position, const glm::quat& rotation);
  // ---- colliders ----
  void AddCollider(Collider& collider);
  void RemoveCollider(Collider& collider);
  void Attach(Collider& collider);
  void Detach(Collider& collider);
  void Reattach(Collider& collider);
  void PlaceRidingTrigger(Collider& collider);
  void PlaceStatic(Collider& collider, const glm::vec3& position, const glm::quat& rotation);
  Rigidbody* FindHostBody(const Collider& collider) const;
  // ---- joints ----
  void AddJoint(ConfigurableJoint& joint);
  void RemoveJoint(ConfigurableJoint& joint);
  // Takes the joint's constraint out and destroys it; it is made again when next wanted.
  void DropConstraint(ConfigurableJoint& joint);
  void MakeConstraint(ConfigurableJoint& joint, Rigidbody& body);
  void ApplyJointSettings(ConfigurableJoint& joint);
  void SyncJoints();
  void CheckJointBreaks();
  // The angular drives, as torques on the two bodies for the coming step (see the .cpp).
  void ApplyJointDrives(float dt);
  void DropIgnoredLayerPairs();
  // ---- step ----
  void SyncIn(float dt);
  void SyncInBody(Rigidbody& rb, float dt);
  void SyncInCollider(Collider& c);
  // Whether a body or collider takes part in the simulation (IsActiveAndEnabled, kept up to date by
  // its change notices).
  template <class Part>
  static bool TakesPart(Part& part);
  void SyncOut();
  void FindContacts();
  void Deliver();
  Collider* Resolve(std::uint64_t handle) const;
  std::uint64_t HandleOf(const Collider& collider) const;
  static std::uint64_t PairKey(std::uint32_t a, std::uint32_t b);
  // A pair key with its two slots swapped: the higher slot first.
  static std::uint64_t Mirrored(std::uint64_t key);
  Collider* ColliderAt(const btCollisionObject& object, int part) const;
  void FillContacts(ContactRecord& record, const btPersistentManifold& manifold, const Collider& a,
                    const Collider& b) const;
  // Calls the receivers of `self` for a contact with `other`; false if either died meanwhile.
  bool Notify(Kind kind, std::uint64_t self, std::uint64_t other, const ContactRecord* record, bool selfIsA);

  Scene& _scene;
  // Receiver lists kept between contacts, one per depth of Notify (a callback may remove a
  // collider, which notifies its exits from inside a Notify); a deque keeps the lower ones put.
  std::deque<std::vector<std::pair<std::size_t, Component*>>> _candidatesByDepth;
  std::size_t _notifyDepth = 0;
  glm::vec3 _gravity{0.0f, -9.81f, 0.0f};
  std::unique_ptr<btDefaultCollisionConfiguration> _configuration;
  std::unique_ptr<Dispatcher> _dispatcher;
  std::unique_ptr<btBroadphaseInterface> _broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> _solver;
  std::unique_ptr<btDiscreteDynamicsWorld> _world;
  std::unique_ptr<Filter> _filter;
  // Per layer, the layers it does not touch (bit n: layer n).
  std::uint32_t _ignoredLayers[32] = {};
  bool _anyIgnoredLayers = false;
  bool _layerPairsDirty = false;  // objects joined, or the matrix changed, since the last drop
  // Pairs of collider slots that never touch (IgnoreCollision), and each slot's partners there so
  // a removed collider's entries go with it.
  std::unordered_set<std::uint64_t> _ignoredPairs;
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> _ignoredPartners;
  bool _stepping = false;
  float _lastStep = 0.0f;  // length of the last fixed step, for settings that depend on it
  std::vector<Rigidbody*> _bodies;
  std::vector<Slot> _slots;
  // A step with no body in the Bullet world, no collider attached and no part told of a change
  // since the last look has nothing to bring in or out: the walks over the parked parts (a
  // breakable model's pieces waiting inactive for the whole match) are skipped then.
  std::size_t _bodiesInWorld = 0;
  std::size_t _attachedColliders = 0;
  bool _partsMayHaveChanged = true;
  // As of the last step that looked at every part: the bodies in the world (in the order of
  // _bodies) and the attached colliders (in slot order). Dropped by anything that enters or
  // leaves the world, attaches or detaches; refilled by the next full look.
  std::vector<Rigidbody*> _liveBodies;
  std::vector<Collider*> _liveColliders;
  bool _liveListsValid = false;
  std::vector<std::uint32_t> _freeSlots;
  std::size_t _colliderCount = 0;
  std::map<std::uint64_t, Pair> _pairs;
  // The keys of _pairs mirrored, so the pairs of a slot that is their higher one are found without
  // walking them all (a collider removed ends its pairs at once).
  std::set<std::uint64_t> _pairsByHigh;
  std::uint64_t _stamp = 0;
  std::vector<ContactRecord> _records;
  std::vector<ConfigurableJoint*> _joints;
  std::vector<JointBreak> _breaks;
};

}  // namespace engine
