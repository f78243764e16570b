#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/physics2d/Affine2D.h"
#include "engine/scene/Scene.h"

class b2World;
class b2Body;
class b2Contact;
struct b2Filter;

namespace engine {

class Collider2D;
class Rigidbody2D;

// The colliders carried by one scene object, which share one placement in their host body's
// frame: the fixtures live on the attached Rigidbody2D's body or, without one, on a static body
// kept for this object. Polling one transform per carrier (not per collider) keeps thousands of
// boxes on one object cheap. Owned by Physics2DWorld.
struct ColliderAnchor2D {
  SceneObject* Object = nullptr;
  ObjectId Id = 0;
  Rigidbody2D* Body = nullptr;     // host body, or null
  b2Body* StaticBody = nullptr;    // own static body when Body is null (made on demand)
  std::vector<Collider2D*> Colliders;
  glm::mat4 LastWorld{0.0f};       // the object's world matrix at the last sync
  std::uint64_t LastStamp = 0;     // the transform's move stamp then
  // False once the host body has carried the object elsewhere (WriteBack): LastWorld is then not
  // where the object is, and must not be taken for "unmoved" when a hand move lands on it.
  bool LastWorldValid = true;
  Affine2D ToBody;                 // object local space -> host body frame
  bool Active = true;              // object active in hierarchy at the last sync
  // A collider's enabled state or the object's activity may have changed since the last sync (set
  // by the colliders): only then are Active and the colliders' filters looked at again.
  bool ActivityChanged = false;
  bool UnmovedSinceSync = false;  // scratch of WriteBack
  std::size_t ListIndex = 0;
  bool Hosted = false;             // fixtures exist
  // The object's components other than colliders, with their index, for delivery: a carrier of
  // thousands of boxes must not have all of them walked per contact. Valid while the component
  // count and ColliderEpoch are unchanged and every entry is still found at its index.
  std::vector<std::pair<std::size_t, Component*>> Receivers;
  std::size_t ReceiversComponentCount = static_cast<std::size_t>(-1);
  std::uint64_t ColliderEpoch = 0;   // bumped when a collider joins or leaves
  std::uint64_t ReceiversEpoch = static_cast<std::uint64_t>(-1);
};

// The 2D physics of one scene, a SceneSystem stepped in the fixed step. Found or made on demand
// by the first Rigidbody2D or Collider2D (Of()), owned by the scene, destroyed after every object
// (so every body and fixture is gone by then).
//
// A fixed step (FixedStep) does, in this order:
//   1. transform -> body for bodies and collider carriers whose transform moved (by its move
//      stamp: an unmoved one costs no matrix); enable state for carriers whose colliders were
//      told of a change (enabling, disabling, activation), not a poll of every collider;
//   2. b2World::Step (the contact listener only records begin/end);
//   3. body -> transform for dynamic and kinematic bodies;
//   4. delivery of what was recorded: enters and exits in the order Box2D reported them, then one
//      trigger stay for every trigger pair still touching (including the ones that just entered).
// Delivery is safe against callbacks that destroy objects or colliders: every record refers to
// colliders by a generation-checked handle, looked up again before each call, and each component
// call re-checks that both colliders and the receiving object still live.
//
// Default gravity is zero (a game seen from the front steers its bodies itself); SetGravity sets another.
class Physics2DWorld final : public SceneSystem {
 public:
  explicit Physics2DWorld(Scene& scene, glm::vec2 gravity = glm::vec2(0.0f));
  ~Physics2DWorld() override;
  Physics2DWorld(const Physics2DWorld&) = delete;
  Physics2DWorld& operator=(const Physics2DWorld&) = delete;

  // The scene's world, made on first use.
  static Physics2DWorld& Of(Scene& scene);

  void FixedStep(float dt) override;

  glm::vec2 Gravity() const;
  void SetGravity(glm::vec2 gravity);
  int VelocityIterations = 8;
  int PositionIterations = 3;

  // True only inside b2World::Step; no body or collider may be changed then.
  bool IsStepping() const;
  std::size_t BodyCount() const { return _bodies.size(); }
  std::size_t ColliderCount() const { return _colliderCount; }
  // Pairs whose enter was delivered and whose exit was not yet.
  std::size_t TouchingPairCount() const { return _pairs.size(); }
  // Whether the two colliders are touching as far as delivered callbacks go.
  bool AreTouching(const Collider2D& a, const Collider2D& b) const;
  // The first enabled collider whose shape contains the point, or null.
  Collider2D* OverlapPoint(glm::vec2 worldPoint) const;

  // Which layers (SceneObject::Layer) touch each other. Every pair of layers touches until told
  // otherwise; colliders on two layers that ignore each other never touch, neither as contacts
  // nor as triggers, and Box2D never tests them (a trigger that only cares about its own kind
  // then costs nothing beside the walls it passes). Layers 0 to kLayerCount - 1 take part; an
  // object on another layer is taken as on layer 0. Takes effect at the next step, ending
  // contacts between layers that now ignore each other (their exits are reported after it).
  static constexpr int kLayerCount = 16;
  void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  bool GetIgnoreLayerCollision(int layerA, int layerB) const;

  b2World& Box2DWorld() { return *_world; }

  // Called in every fixed step right before Box2D steps, once its bodies and fixtures are brought
  // up to date with the scene: for tools that look at the world exactly as it is stepped (a
  // benchmark steps a bare copy of it beside the game). It must not change the world.
  std::function<void(const b2World&, float dt)> BeforeStep;

 private:
  friend class Rigidbody2D;
  friend class Collider2D;
  class Listener;

  struct Slot {
    Collider2D* Collider = nullptr;
    std::uint32_t Generation = 1;
    std::vector<std::uint32_t> Partners;  // slots of the colliders it touches (delivered)
  };
  struct ContactRecord {
    bool Begin = true;
    bool Trigger = false;
    std::uint64_t A = 0, B = 0;  // handles; Box2D's fixture A and B
    int PointCount = 0;
    glm::vec2 Points[2]{};
    float Separations[2]{};
    glm::vec2 Normal{0.0f};      // from A to B
    glm::vec2 Relative{0.0f};    // velocity of B relative to A
  };
  struct Pair {
    bool Trigger = false;
  };

  // ---- bodies ----
  void AddBody(Rigidbody2D& body);
  void RemoveBody(Rigidbody2D& body);
  void ApplyMass(Rigidbody2D& body);
  // ---- colliders ----
  void AddCollider(Collider2D& collider);
  void RemoveCollider(Collider2D& collider, bool deliverExits);
  void RefreshCollider(Collider2D& collider);  // trigger flag changed: new fixture
  void RefreshMaterial(Collider2D& collider);
  void ReshapeCollider(Collider2D& collider);  // geometry changed
  void MarkPending(Collider2D& collider);
  void UnmarkPending(Collider2D& collider);
  void FlushPending();
  // ---- carriers ----
  ColliderAnchor2D& AnchorFor(SceneObject& object);
  void Host(ColliderAnchor2D& anchor);
  void Unhost(ColliderAnchor2D& anchor);
  void CreateFixture(ColliderAnchor2D& anchor, Collider2D& collider);
  b2Filter FilterOf(const Collider2D& collider) const;
  // Gives the fixture the filter its layer and enabled state call for, if it has another one.
  void ApplyFilter(Collider2D& collider);
  void DestroyFixture(Collider2D& collider);
  void ComputePlacement(ColliderAnchor2D& anchor, const glm::mat4& world);
  Rigidbody2D* FindHostBody(SceneObject& object) const;
  void ResyncFixtures(b2Body& body);
  // ---- step ----
  void SyncTransforms(float dt);
  void WriteBack();
  void Deliver();
  void Record(b2Contact& contact, bool begin);
  Collider2D* Resolve(std::uint64_t handle) const;
  std::uint64_t HandleOf(const Collider2D& collider) const;
  static std::uint64_t PairKey(std::uint32_t a, std::uint32_t b);
  void AddPair(std::uint32_t a, std::uint32_t b, bool trigger);
  void ErasePair(std::uint32_t a, std::uint32_t b);
  enum class Kind { CollisionEnter, CollisionExit, TriggerEnter, TriggerStay, TriggerExit };
  // Calls the receivers of `self` for a contact with `other`; false if either died meanwhile.
  bool Notify(Kind kind, std::uint64_t self, std::uint64_t other, const ContactRecord* record, bool selfIsA);
  bool Reportable(const Collider2D& collider) const;
  static const std::vector<std::pair<std::size_t, Component*>>& ReceiversOf(ColliderAnchor2D& anchor);

  Scene& _scene;
  std::unique_ptr<b2World> _world;
  std::unique_ptr<Listener> _listener;
  b2Body* _kick = nullptr;  // a static body without fixtures, see SyncTransforms
  std::vector<Rigidbody2D*> _bodies;
  std::unordered_map<ObjectId, std::unique_ptr<ColliderAnchor2D>> _anchors;
  std::vector<ColliderAnchor2D*> _anchorList;
  std::vector<Slot> _slots;
  std::vector<std::uint32_t> _freeSlots;
  std::size_t _colliderCount = 0;
  // Colliders whose fixture is to be made at the next sync: adding a collider and then setting its
  // size and offset (as a freshly added component is) costs no Box2D work until the step.
  std::vector<Collider2D*> _pending;
  std::vector<ContactRecord> _records;
  // Storage kept between steps so delivery allocates nothing once warm: the records being
  // delivered (swapped with _records), the trigger pairs to stay, and one receiver list per depth
  // of Notify (a callback may remove a collider, which notifies its exits from inside a Notify).
  std::vector<ContactRecord> _delivering;
  std::vector<std::uint64_t> _stays;
  // A deque: growing it for a deeper call leaves the lists of the calls below where they are.
  std::deque<std::vector<std::pair<std::size_t, Component*>>> _targetsByDepth;
  std::size_t _notifyDepth = 0;
  std::map<std::uint64_t, Pair> _pairs;
  // Per layer, the layers it touches, as Box2D mask bits (a layer's category bit is 1 << layer).
  std::array<std::uint16_t, kLayerCount> _layerMasks;
  float _lastDt = 0.02f;
};

}  // namespace engine
