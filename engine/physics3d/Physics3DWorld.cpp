#include "engine/physics3d/Physics3DWorld.h"

#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include "engine/core/Log.h"
#include "engine/physics3d/BulletMath.h"
#include "engine/physics3d/Collider.h"
#include "engine/physics3d/ConfigurableJoint.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/scene/ContactReceivers.h"
#include "engine/scene/SceneObject.h"

namespace engine {

using bullet::ToBt;
using bullet::ToGlm;

namespace {

// What a Bullet object's user pointer points at.
constexpr int kTagBody = 1;      // a Rigidbody (the btRigidBody and its compound of solid parts)
constexpr int kTagCollider = 2;  // a Collider with an object of its own (static or trigger)

// Broadphase groups. The masks keep out the pairs Unity reports nothing for (static against
// static, kinematic against static or kinematic), so Bullet never even tests them.
constexpr int kGroupNone = 0;  // pairs with nothing
constexpr int kGroupDynamic = 1;
constexpr int kGroupKinematic = 2;
constexpr int kGroupStatic = 4;
constexpr int kGroupBodyTrigger = 8;
constexpr int kGroupStaticTrigger = 16;
constexpr int kMaskAll =
    kGroupDynamic | kGroupKinematic | kGroupStatic | kGroupBodyTrigger | kGroupStaticTrigger;
constexpr int kMaskKinematic = kGroupDynamic | kGroupBodyTrigger | kGroupStaticTrigger;
constexpr int kMaskStatic = kGroupDynamic | kGroupBodyTrigger;
constexpr int kMaskStaticTrigger = kGroupDynamic | kGroupKinematic | kGroupBodyTrigger;

// Unity's bodies fall asleep at a kinetic energy per mass of 0.005 (about 0.1 m/s); Bullet's own
// thresholds (0.8 m/s, 1 rad/s) would freeze slowly drifting pieces in mid-air.
constexpr btScalar kSleepLinear = 0.1f;
constexpr btScalar kSleepAngular = 0.1f;

// Bullet damps by v *= (1 - d)^dt per step; the d that gives Unity's v *= 1 / (1 + drag * dt).
btScalar BulletDamping(float drag, float dt) {
  if (drag <= 0.0f || dt <= 0.0f) return 0.0f;
  const double keep = std::pow(1.0 / (1.0 + static_cast<double>(drag) * dt), 1.0 / dt);
  return static_cast<btScalar>(std::clamp(1.0 - keep, 0.0, 1.0));
}

glm::vec3 WorldScale(const Transform& transform) {
  const glm::mat4 m = transform.LocalToWorldMatrix();
  return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
}

uint32_t SlotOf(std::uint64_t handle) {
  return static_cast<uint32_t>(handle & 0xffffffffu);
}

// Whether two boxes overlap (touching counts), by the separating axes of two oriented boxes: the
// three face normals of each and the nine cross products of their edges.
bool BoxesOverlap(const btTransform& ta, const btVector3& ha, const btTransform& tb, const btVector3& hb) {
  const btMatrix3x3& a = ta.getBasis();
  const btMatrix3x3& b = tb.getBasis();
  btScalar r[3][3];
  btScalar ar[3][3];
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      r[i][j] = a.getColumn(i).dot(b.getColumn(j));
      // The small epsilon keeps near-parallel edges from making a false separating axis.
      ar[i][j] = btFabs(r[i][j]) + btScalar(1e-6);
    }
  }
  const btVector3 d = tb.getOrigin() - ta.getOrigin();
  const btScalar t[3] = {d.dot(a.getColumn(0)), d.dot(a.getColumn(1)), d.dot(a.getColumn(2))};
  for (int i = 0; i < 3; ++i) {
    const btScalar rb = hb[0] * ar[i][0] + hb[1] * ar[i][1] + hb[2] * ar[i][2];
    if (btFabs(t[i]) > ha[i] + rb) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const btScalar ra = ha[0] * ar[0][j] + ha[1] * ar[1][j] + ha[2] * ar[2][j];
    if (btFabs(t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j]) > ra + hb[j]) return false;
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const btScalar ra = ha[i1] * ar[i2][j] + ha[i2] * ar[i1][j];
      const btScalar rb = hb[j1] * ar[i][j2] + hb[j2] * ar[i][j1];
      if (btFabs(t[i2] * r[i1][j] - t[i1] * r[i2][j]) > ra + rb) return false;
    }
  }
  return true;
}

const btBoxShape* AsBox(const btCollisionShape* shape) {
  return shape && shape->getShapeType() == BOX_SHAPE_PROXYTYPE ? static_cast<const btBoxShape*>(shape)
                                                               : nullptr;
}

}  // namespace

// A contact with a trigger is only ever reported as the two touching, never with points, so for
// pairs with a trigger box on one side and boxes (or a body's compound of boxes) on the other the
// dispatcher tests the boxes for overlap instead of making Bullet's contact manifolds: the
// fighters' hundreds of part triggers riding on their limbs make thousands of such pairs a step.
// Overlaps found are kept here for FindContacts; other pairs go the usual way. Such a pair touches
// exactly while the boxes overlap, without the small margin over which Bullet keeps the points of
// a manifold (and so a touching solid pair) alive.
class Physics3DWorld::Dispatcher final : public btCollisionDispatcher {
 public:
  struct Overlap {
    const btCollisionObject* Object0 = nullptr;
    int Part0 = -1;  // the child of a body's compound, or -1
    const btCollisionObject* Object1 = nullptr;
    int Part1 = -1;
    bool Retained = false;  // both asleep: touching as long as it was
  };

  explicit Dispatcher(btCollisionConfiguration* configuration) : btCollisionDispatcher(configuration) {
    setNearCallback(&Dispatcher::NearCallback);
  }

  std::vector<Overlap> Overlaps;

 private:
  // The boxes of one side of a pair: its own box, or each box child of a body's compound. False
  // when it has anything else.
  static bool BoxesOf(const btCollisionObject& object,
                      std::vector<std::pair<btTransform, const btBoxShape*>>& out) {
    out.clear();
    const btCollisionShape* shape = object.getCollisionShape();
    if (const btBoxShape* box = AsBox(shape)) {
      out.emplace_back(object.getWorldTransform(), box);
      return true;
    }
    if (!shape || shape->getShapeType() != COMPOUND_SHAPE_PROXYTYPE) return false;
    const auto& compound = *static_cast<const btCompoundShape*>(shape);
    for (int i = 0; i < compound.getNumChildShapes(); ++i) {
      const btBoxShape* box = AsBox(compound.getChildShape(i));
      if (!box) return false;
      out.emplace_back(object.getWorldTransform() * compound.getChildTransform(i), box);
    }
    return true;
  }

  static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                           const btDispatcherInfo& info) {
    auto& self = static_cast<Dispatcher&>(dispatcher);
    const auto* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    const bool trigger = ((o0->getCollisionFlags() | o1->getCollisionFlags()) &
                          btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
    if (!trigger || !BoxesOf(*o0, self._boxes0) || !BoxesOf(*o1, self._boxes1)) {
      btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
      return;
    }
    const bool compound0 = o0->getCollisionShape()->getShapeType() == COMPOUND_SHAPE_PROXYTYPE;
    const bool compound1 = o1->getCollisionShape()->getShapeType() == COMPOUND_SHAPE_PROXYTYPE;
    // Two sleeping objects are not tested again (as Bullet keeps their manifold): what touched
    // stays touching until one wakes.
    if (!dispatcher.needsCollision(o0, o1)) {
      if (o0->isActive() || o1->isActive()) return;
      for (std::size_t i = 0; i < self._boxes0.size(); ++i) {
        for (std::size_t j = 0; j < self._boxes1.size(); ++j) {
          self.Overlaps.push_back(
              {o0, compound0 ? static_cast<int>(i) : -1, o1, compound1 ? static_cast<int>(j) : -1, true});
        }
      }
      return;
    }
    for (std::size_t i = 0; i < self._boxes0.size(); ++i) {
      const auto& [t0, box0] = self._boxes0[i];
      for (std::size_t j = 0; j < self._boxes1.size(); ++j) {
        const auto& [t1, box1] = self._boxes1[j];
        if (BoxesOverlap(t0, box0->getHalfExtentsWithMargin(), t1, box1->getHalfExtentsWithMargin())) {
          self.Overlaps.push_back(
              {o0, compound0 ? static_cast<int>(i) : -1, o1, compound1 ? static_cast<int>(j) : -1, false});
        }
      }
    }
  }

  std::vector<std::pair<btTransform, const btBoxShape*>> _boxes0, _boxes1;
};

// The default group/mask test, plus: no pairs between the parts of one body (a trigger riding on
// a body would otherwise always overlap the body's own solids).
class Physics3DWorld::Filter final : public btOverlapFilterCallback {
 public:
  explicit Filter(const Physics3DWorld& world) : _world(world) {}

  bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override {
    if (!(proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) ||
        !(proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask)) {
      return false;
    }
    const Rigidbody* body0 = BodyOf(static_cast<const btCollisionObject*>(proxy0->m_clientObject));
    if (body0 != nullptr && body0 == BodyOf(static_cast<const btCollisionObject*>(proxy1->m_clientObject)))
      return false;
    if (_world._anyIgnoredLayers) {
      const int l0 = LayerOf(static_cast<const btCollisionObject*>(proxy0->m_clientObject));
      const int l1 = LayerOf(static_cast<const btCollisionObject*>(proxy1->m_clientObject));
      if (l0 >= 0 && l1 >= 0 && (_world._ignoredLayers[l0] >> l1) & 1u) return false;
    }
    // Last, as it is the dearest test.
    if (!_world._ignoredPairs.empty()) {
      const auto* o0 = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
      const auto* o1 = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
      if (o0 && o1 && o0->getUserIndex() == kTagCollider && o1->getUserIndex() == kTagCollider) {
        const auto* c0 = static_cast<const Collider*>(o0->getUserPointer());
        const auto* c1 = static_cast<const Collider*>(o1->getUserPointer());
        if (_world._slots[c0->_slot].HasIgnored && _world._slots[c1->_slot].HasIgnored &&
            _world._ignoredPairs.count(PairKey(c0->_slot, c1->_slot)))
          return false;
      }
    }
    return true;
  }

 private:
  static const Rigidbody* BodyOf(const btCollisionObject* object) {
    if (!object) return nullptr;
    if (object->getUserIndex() == kTagBody) return static_cast<const Rigidbody*>(object->getUserPointer());
    if (object->getUserIndex() == kTagCollider) {
      return static_cast<const Collider*>(object->getUserPointer())->AttachedRigidbody();
    }
    return nullptr;
  }

  static int LayerOf(const btCollisionObject* object) {
    if (!object) return -1;
    const Component* owner = nullptr;
    if (object->getUserIndex() == kTagBody) owner = static_cast<const Rigidbody*>(object->getUserPointer());
    if (object->getUserIndex() == kTagCollider)
      owner = static_cast<const Collider*>(object->getUserPointer());
    if (!owner) return -1;
    const int layer = owner->Object().Layer();
    return layer >= 0 && layer < 32 ? layer : -1;
  }

  const Physics3DWorld& _world;
};

void Physics3DWorld::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  if (layer1 < 0 || layer1 >= 32 || layer2 < 0 || layer2 >= 32) {
    Log::Warning("[Physics3DWorld.IgnoreLayerCollision] layers are 0..31, not " + std::to_string(layer1) +
                 " and " + std::to_string(layer2));
    return;
  }
  const std::uint32_t bit1 = 1u << layer1;
  const std::uint32_t bit2 = 1u << layer2;
  if (ignore) {
    _ignoredLayers[layer1] |= bit2;
    _ignoredLayers[layer2] |= bit1;
  } else {
    _ignoredLayers[layer1] &= ~bit2;
    _ignoredLayers[layer2] &= ~bit1;
  }
  _anyIgnoredLayers = false;
  for (std::uint32_t mask : _ignoredLayers) _anyIgnoredLayers = _anyIgnoredLayers || mask != 0;
  _layerPairsDirty = true;
}

// Bullet tests a pair against the filter only when it is made, and objects are placed in the
// broadphase as they wake, before their owners give them their layers: pairs made then are dropped
// here, on the first step after objects joined the world (or the matrix changed), once they fail
// the layer test. Layers changed later on objects already in the world hold for pairs made after.
void Physics3DWorld::DropIgnoredLayerPairs() {
  if (!_anyIgnoredLayers || !_layerPairsDirty) return;
  _layerPairsDirty = false;
  struct Dropper final : btOverlapCallback {
    const Filter& Test;
    explicit Dropper(const Filter& test) : Test(test) {}
    bool processOverlap(btBroadphasePair& pair) override {
      return !Test.needBroadphaseCollision(pair.m_pProxy0, pair.m_pProxy1);
    }
  } dropper(*_filter);
  _world->getPairCache()->processAllOverlappingPairs(&dropper, _world->getDispatcher());
}

bool Physics3DWorld::GetIgnoreLayerCollision(int layer1, int layer2) const {
  if (layer1 < 0 || layer1 >= 32 || layer2 < 0 || layer2 >= 32) return false;
  return (_ignoredLayers[layer1] >> layer2) & 1u;
}

Physics3DWorld::Physics3DWorld(Scene& scene)
    : _scene(scene),
      _configuration(std::make_unique<btDefaultCollisionConfiguration>()),
      _dispatcher(std::make_unique<Dispatcher>(_configuration.get())),
      _broadphase(std::make_unique<btDbvtBroadphase>()),
      _solver(std::make_unique<btSequentialImpulseConstraintSolver>()),
      _world(std::make_unique<btDiscreteDynamicsWorld>(_dispatcher.get(), _broadphase.get(), _solver.get(),
                                                       _configuration.get())),
      _filter(std::make_unique<Filter>(*this)) {
  _world->setGravity(ToBt(_gravity));
  _world->getPairCache()->setOverlapFilterCallback(_filter.get());
}

Physics3DWorld::~Physics3DWorld() {
  // The scene destroys every object before its systems, so nothing should be left; anything that
  // is (a component destroyed without its OnDestroy) is cut loose rather than left pointing here.
  for (Slot& slot : _slots) {
    if (Collider* c = slot.Owner) {
      Detach(*c);
      c->_world = nullptr;
    }
  }
  while (!_joints.empty()) RemoveJoint(*_joints.back());
  while (!_bodies.empty()) RemoveBody(*_bodies.back());
  _world.reset();
  _solver.reset();
  _broadphase.reset();
  _dispatcher.reset();
  _configuration.reset();
}

Physics3DWorld& Physics3DWorld::Of(Scene& scene) {
  if (auto* world = scene.GetSystem<Physics3DWorld>()) return *world;
  return scene.AddSystem<Physics3DWorld>(scene);
}

void Physics3DWorld::SetGravity(const glm::vec3& gravity) {
  _gravity = gravity;
  _world->setGravity(ToBt(gravity));
  for (Rigidbody* body : _bodies) ApplyGravity(*body);
}

bool Physics3DWorld::AreTouching(const Collider& a, const Collider& b) const {
  if (a._world != this || b._world != this) return false;
  return _pairs.count(PairKey(a._slot, b._slot)) != 0;
}

// ---------------------------------------------------------------- bodies

void Physics3DWorld::AddBody(Rigidbody& rb) {
  assert(!_stepping);
  rb._world = this;
  _partsMayHaveChanged = true;
  rb._worldIndex = _bodies.size();
  _bodies.push_back(&rb);

  // No dynamic AABB tree in the compound: bodies have a few parts, and a tree per body costs more
  // than it saves below a dozen or so.
  rb._compound = std::make_unique<btCompoundShape>(false);
  rb._empty = std::make_unique<btEmptyShape>();
  btRigidBody::btRigidBodyConstructionInfo info(rb._mass, nullptr, rb._empty.get(), btVector3(1, 1, 1));
  rb._body = std::make_unique<btRigidBody>(info);
  btRigidBody& body = *rb._body;
  body.setUserPointer(&rb);
  body.setUserIndex(kTagBody);
  // Gravity is set per body (see ApplyGravity), never overwritten by the world's.
  body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
  body.setSleepingThresholds(kSleepLinear, kSleepAngular);
  const Transform& t = rb.GetTransform();
  const glm::vec3 position = t.Position();
  const glm::quat rotation = t.Rotation();
  body.setWorldTransform(ToBt(position, rotation));
  body.setInterpolationWorldTransform(body.getWorldTransform());
  rb._syncedPosition = position;
  rb._syncedRotation = rotation;
  ApplyMass(rb);

  // Colliders below that woke first (a template wakes its tree in order) and that belong to this
  // body rather than to one further up or to none.
  std::vector<Collider*> below;
  rb.Object().GetComponentsInChildren(below);
  for (Collider* c : below) {
    if (c->_world == this && c->_attached && c->_body != &rb && FindHostBody(*c) == &rb) Reattach(*c);
  }
  if (rb.IsActiveAndEnabled()) EnterWorld(rb);
}

void Physics3DWorld::RemoveBody(Rigidbody& rb) {
  if (rb._world != this) return;
  assert(!_stepping);
  // No constraint may outlive a body it holds. A joint whose partner died holds to the world
  // from the next step; one whose own body died waits for another.
  for (ConfigurableJoint* joint : _joints) {
    if (joint->_body == &rb || joint->_connectedBody == &rb) DropConstraint(*joint);
    if (joint->_connectedBody == &rb) {
      joint->_connectedBody = nullptr;
      joint->_framesMade = false;
    }
    if (joint->_body == &rb) {
      joint->_body = nullptr;
      joint->_framesMade = false;
    }
  }
  if (rb._inWorld) LeaveWorld(rb);
  Rigidbody* last = _bodies.back();
  _bodies[rb._worldIndex] = last;
  last->_worldIndex = rb._worldIndex;
  _bodies.pop_back();
  rb._world = nullptr;  // from here on FindHostBody passes over it

  std::vector<Collider*> orphans = rb._solids;
  orphans.insert(orphans.end(), rb._triggers.begin(), rb._triggers.end());
  for (Collider* c : orphans) Detach(*c);
  rb._body.reset();
  rb._compound.reset();
  rb._empty.reset();
  // Colliders that stay find the next body up or become static; the ones going with the body's
  // object (every component of a dying object is marked first) are not worth placing again.
  for (Collider* c : orphans) {
    if (!c->IsDestroying() && c->IsActiveAndEnabled()) Attach(*c);
  }
}

void Physics3DWorld::ApplyMass(Rigidbody& rb) {
  btRigidBody& body = *rb._body;
  if (rb._isKinematic) {
    body.setMassProps(0, btVector3(0, 0, 0));
    body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    body.setLinearVelocity(btVector3(0, 0, 0));
    body.setAngularVelocity(btVector3(0, 0, 0));
    // A kinematic body must stay awake to push the dynamic ones it is moved into.
    body.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    btVector3 inertia(1, 1, 1);
    if (!rb._solids.empty()) rb._compound->calculateLocalInertia(rb._mass, inertia);
    body.setMassProps(rb._mass, inertia);
    body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    if (body.getActivationState() == DISABLE_DEACTIVATION) body.forceActivationState(ACTIVE_TAG);
    body.activate(true);
  }
  body.updateInertiaTensor();
  ApplyGravity(rb);
}

void Physics3DWorld::ApplyGravity(Rigidbody& rb) {
  const bool falls = rb._useGravity && !rb._isKinematic;
  rb._body->setGravity(falls ? ToBt(_gravity) : btVector3(0, 0, 0));
  if (falls) rb._body->activate(true);
}

void Physics3DWorld::RebuildShape(Rigidbody& rb) {
  // A proxy keeps the collision algorithms made for its old shape: a body whose shape changes
  // leaves the broadphase and comes back.
  const bool was = rb._inWorld;
  if (was) _world->removeRigidBody(rb._body.get());
  rb._body->setCollisionShape(rb._solids.empty() ? static_cast<btCollisionShape*>(rb._empty.get())
                                                 : static_cast<btCollisionShape*>(rb._compound.get()));
  ApplyMass(rb);
  if (was) AddToBulletWorld(rb);
}

// A body without solids (one that only carries triggers, or nothing) has nothing to touch with:
// it stays out of every broadphase pair. Its triggers are objects of their own and pair by
// themselves. Everything else pairs by its group: kinematic bodies not with static or kinematic
// things, dynamic ones with all.
void Physics3DWorld::AddToBulletWorld(Rigidbody& rb) {
  if (rb._solids.empty()) {
    _world->addRigidBody(rb._body.get(), kGroupNone, kGroupNone);
  } else if (rb._isKinematic) {
    _world->addRigidBody(rb._body.get(), kGroupKinematic, kMaskKinematic);
  } else {
    _world->addRigidBody(rb._body.get(), kGroupDynamic, kMaskAll);
  }
  _layerPairsDirty = true;
}

void Physics3DWorld::EnterWorld(Rigidbody& rb) {
  if (rb._inWorld) return;
  AddToBulletWorld(rb);
  rb._inWorld = true;
  ++_bodiesInWorld;
  _liveListsValid = false;
  // Its riding triggers come back in the next SyncIn, which places them first.
}

void Physics3DWorld::LeaveWorld(Rigidbody& rb) {
  if (!rb._inWorld) return;
  _world->removeRigidBody(rb._body.get());
  rb._inWorld = false;
  --_bodiesInWorld;
  _liveListsValid = false;
  for (Collider* c : rb._triggers) {
    if (c->_inWorld) {
      _world->removeCollisionObject(c->_object.get());
      c->_inWorld = false;
    }
  }
}

void Physics3DWorld::Teleport(Rigidbody& rb, const glm::vec3& position, const glm::quat& rotation) {
  btRigidBody& body = *rb._body;
  body.setWorldTransform(ToBt(position, rotation));
  // The interpolation pose too, or Bullet would read the jump as the velocity of a kinematic body.
  body.setInterpolationWorldTransform(body.getWorldTransform());
  body.updateInertiaTensor();
  if (!rb._isKinematic) body.activate(true);
  rb._syncedPosition = position;
  rb._syncedRotation = rotation;
}

// ---------------------------------------------------------------- colliders

void Physics3DWorld::AddCollider(Collider& c) {
  assert(!_stepping);
  uint32_t slot;
  if (!_freeSlots.empty()) {
    slot = _freeSlots.back();
    _freeSlots.pop_back();
  } else {
    slot = static_cast<uint32_t>(_slots.size());
    _slots.emplace_back();
  }
  _slots[slot].Owner = &c;
  c._slot = slot;
  c._world = this;
  _partsMayHaveChanged = true;
  ++_colliderCount;
  if (c.IsActiveAndEnabled()) Attach(c);
}

void Physics3DWorld::RemoveCollider(Collider& c) {
  if (c._world != this) return;
  assert(!_stepping);
  const uint32_t slot = c._slot;
  const std::uint64_t handle = HandleOf(c);
  Detach(c);
  c._world = nullptr;  // a callback below that destroys it again finds nothing to do

  // Exits for its touching pairs, now, while it still lives (its handle still resolves during
  // these calls). Each pair is erased before its call, so a nested removal cannot repeat it.
  struct Ended {
    uint32_t Partner;
    bool Trigger;
    bool Delivered;
  };
  // In the order of the pair keys: first the pairs where it is the higher slot (partners below
  // it, found through the mirror set), then those where it is the lower (a range of the map).
  std::vector<Ended> ended;
  const std::uint64_t from = static_cast<std::uint64_t>(slot) << 32;
  for (auto it = _pairsByHigh.lower_bound(from); it != _pairsByHigh.end() && (*it >> 32) == slot;) {
    const uint32_t lo = static_cast<uint32_t>(*it & 0xffffffffu);
    if (auto pair = _pairs.find(PairKey(lo, slot)); pair != _pairs.end()) {
      ended.push_back({lo, pair->second.Trigger, pair->second.Delivered});
      _pairs.erase(pair);
    }
    it = _pairsByHigh.erase(it);
  }
  for (auto it = _pairs.lower_bound(from); it != _pairs.end() && (it->first >> 32) == slot;) {
    const uint32_t hi = static_cast<uint32_t>(it->first & 0xffffffffu);
    ended.push_back({hi, it->second.Trigger, it->second.Delivered});
    _pairsByHigh.erase(Mirrored(it->first));
    it = _pairs.erase(it);
  }
  for (const Ended& e : ended) {
    if (!e.Delivered) continue;  // its enter never went out; neither does its exit
    Collider* other = _slots[e.Partner].Owner;
    if (!other || other->IsDestroying() || other->Object().IsDestroying()) continue;
    Notify(e.Trigger ? Kind::TriggerExit : Kind::CollisionExit, HandleOf(*other), handle, nullptr, false);
  }

  // Its ignored pairs go with it: the slot will be someone else's.
  if (auto partners = _ignoredPartners.find(slot); partners != _ignoredPartners.end()) {
    for (const uint32_t other : partners->second) {
      _ignoredPairs.erase(PairKey(slot, other));
      auto& theirs = _ignoredPartners[other];
      theirs.erase(std::remove(theirs.begin(), theirs.end(), slot), theirs.end());
      if (theirs.empty()) {
        _ignoredPartners.erase(other);
        _slots[other].HasIgnored = false;
      }
    }
    _ignoredPartners.erase(slot);
  }
  _slots[slot].HasIgnored = false;

  _slots[slot].Owner = nullptr;
  ++_slots[slot].Generation;
  _freeSlots.push_back(slot);
  --_colliderCount;
}

void Physics3DWorld::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
  assert(!_stepping);
  if (a._world != this || b._world != this || &a == &b) return;
  for (const Collider* c : {&a, &b}) {
    if (!c->_isTrigger && c->_body) {
      Log::Warning("[Physics3DWorld.IgnoreCollision] '" + c->Object().Name() +
                   "' is a solid part of a body; its contacts cannot be ignored alone");
      return;
    }
  }
  const std::uint64_t key = PairKey(a._slot, b._slot);
  auto unlink = [this](uint32_t from, uint32_t to) {
    auto it = _ignoredPartners.find(from);
    if (it == _ignoredPartners.end()) return;
    it->second.erase(std::remove(it->second.begin(), it->second.end(), to), it->second.end());
    if (it->second.empty()) {
      _ignoredPartners.erase(it);
      _slots[from].HasIgnored = false;
    }
  };
  if (!ignore) {
    if (_ignoredPairs.erase(key)) {
      unlink(a._slot, b._slot);
      unlink(b._slot, a._slot);
      // The broadphase asks about a pair only when the two start to overlap: one of them goes
      // out and in again so that a pair overlapping now is found at the next step.
      if (a._object && a._inWorld) {
        btBroadphaseProxy* handle = a._object->getBroadphaseHandle();
        const int group = handle->m_collisionFilterGroup;
        const int mask = handle->m_collisionFilterMask;
        _world->removeCollisionObject(a._object.get());
        _world->addCollisionObject(a._object.get(), group, mask);
        _layerPairsDirty = true;
      }
    }
    return;
  }
  if (!_ignoredPairs.insert(key).second) return;
  _ignoredPartners[a._slot].push_back(b._slot);
  _ignoredPartners[b._slot].push_back(a._slot);
  _slots[a._slot].HasIgnored = _slots[b._slot].HasIgnored = true;
  // A pair the broadphase already holds is dropped now; the filter keeps it from coming back.
  if (a._object && b._object && a._inWorld && b._inWorld) {
    _world->getPairCache()->removeOverlappingPair(a._object->getBroadphaseHandle(),
                                                  b._object->getBroadphaseHandle(), _dispatcher.get());
  }
  if (_pairs.erase(key)) _pairsByHigh.erase(Mirrored(key));
}

bool Physics3DWorld::IsIgnoringCollision(const Collider& a, const Collider& b) const {
  return a._world == this && b._world == this && _ignoredPairs.count(PairKey(a._slot, b._slot)) > 0;
}

Rigidbody* Physics3DWorld::FindHostBody(const Collider& c) const {
  for (const Transform* t = &c.GetTransform(); t; t = t->Parent()) {
    Rigidbody* body = t->Object().GetComponent<Rigidbody>();
    if (body && body->_world == this) return body;
  }
  return nullptr;
}

void Physics3DWorld::Attach(Collider& c) {
  if (c._attached) return;
  Rigidbody* rb = FindHostBody(c);
  const Transform& t = c.GetTransform();
  const glm::vec3 scale = WorldScale(t);
  const glm::vec3 position = t.Position();
  const glm::quat rotation = t.Rotation();
  c._shape = c.MakeShape(scale);
  c._body = rb;

  if (rb) {
    // Placement in the body's frame, from the two transforms (the body may not have synced yet).
    const Transform& bt = rb->GetTransform();
    const glm::quat inverse = glm::inverse(bt.Rotation());
    const glm::vec3 center = position + rotation * (c._center * scale);
    c._localPosition = inverse * (center - bt.Position());
    c._localRotation = inverse * rotation;
  } else {
    c._localPosition = c._center * scale;
    c._localRotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  }

  if (rb && !c._isTrigger) {
    c._hostIndex = rb->_solids.size();
    rb->_solids.push_back(&c);
    rb->_compound->addChildShape(ToBt(c._localPosition, c._localRotation), c._shape.get());
    c._attached = true;
    ++_attachedColliders;
    _liveListsValid = false;
    RebuildShape(*rb);
    return;
  }

  c._object = std::make_unique<btCollisionObject>();
  btCollisionObject& object = *c._object;
  object.setCollisionShape(c._shape.get());
  object.setUserPointer(&c);
  object.setUserIndex(kTagCollider);
  if (c._isTrigger) {
    object.setCollisionFlags(object.getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    // Always tested, whether or not what enters it is awake.
    object.forceActivationState(DISABLE_DEACTIVATION);
  }
  c._attached = true;
  ++_attachedColliders;
  _liveListsValid = false;
  if (rb) {
    c._hostIndex = rb->_triggers.size();
    rb->_triggers.push_back(&c);
    PlaceRidingTrigger(c);
    if (rb->_inWorld) {
      _world->addCollisionObject(&object, kGroupBodyTrigger, kMaskAll);
      _layerPairsDirty = true;
      c._inWorld = true;
    }
  } else {
    PlaceStatic(c, position, rotation);
    if (c._isTrigger) {
      _world->addCollisionObject(&object, kGroupStaticTrigger, kMaskStaticTrigger);
      _layerPairsDirty = true;
    } else {
      _world->addCollisionObject(&object, kGroupStatic, kMaskStatic);
      _layerPairsDirty = true;
    }
    c._inWorld = true;
  }
}

void Physics3DWorld::Detach(Collider& c) {
  if (!c._attached) return;
  Rigidbody* rb = c._body;
  if (c._object) {
    if (c._inWorld) _world->removeCollisionObject(c._object.get());
    c._inWorld = false;
    c._object.reset();
    if (rb) {
      Collider* last = rb->_triggers.back();
      rb->_triggers[c._hostIndex] = last;
      last->_hostIndex = c._hostIndex;
      rb->_triggers.pop_back();
    }
  } else if (rb) {
    btCompoundShape& compound = *rb->_compound;
    for (int i = 0; i < compound.getNumChildShapes(); ++i) {
      if (compound.getChildShape(i) == c._shape.get()) {
        compound.removeChildShapeByIndex(i);
        break;
      }
    }
    compound.recalculateLocalAabb();
    // The compound reorders its children on removal: rebuild the part list in its order, which is
    // what contact points index.
    std::vector<Collider*>& solids = rb->_solids;
    solids.erase(std::remove(solids.begin(), solids.end(), &c), solids.end());
    std::vector<Collider*> ordered;
    ordered.reserve(solids.size());
    for (int i = 0; i < compound.getNumChildShapes(); ++i) {
      for (Collider* s : solids) {
        if (s->_shape.get() == compound.getChildShape(i)) {
          s->_hostIndex = ordered.size();
          ordered.push_back(s);
          break;
        }
      }
    }
    solids.swap(ordered);
    if (rb->_body) RebuildShape(*rb);
  }
  c._shape.reset();
  c._body = nullptr;
  c._attached = false;
  --_attachedColliders;
  _liveListsValid = false;
}

void Physics3DWorld::Reattach(Collider& c) {
  assert(!_stepping);
  if (!c._attached) return;  // placed when it next takes part
  Detach(c);
  Attach(c);
}

void Physics3DWorld::PlaceRidingTrigger(Collider& c) {
  c._object->setWorldTransform(c._body->_body->getWorldTransform() *
                               ToBt(c._localPosition, c._localRotation));
}

void Physics3DWorld::PlaceStatic(Collider& c, const glm::vec3& position, const glm::quat& rotation) {
  c._object->setWorldTransform(ToBt(position + rotation * c._localPosition, rotation));
  if (c._inWorld) _world->updateSingleAabb(c._object.get());
  c._syncedPosition = position;
  c._syncedRotation = rotation;
}

// ---------------------------------------------------------------- step

void Physics3DWorld::FixedStep(float dt) {
  if (dt <= 0.0f) return;
  _lastStep = dt;
  if (_bodiesInWorld > 0 || _attachedColliders > 0 || _partsMayHaveChanged) SyncIn(dt);
  SyncJoints();
  ApplyJointDrives(dt);
  DropIgnoredLayerPairs();
  // Refilled by this step's narrow phase; an empty world that is not stepped has none.
  _dispatcher->Overlaps.clear();
  // A world with nothing in it (the usual case: debris waits inactive until something breaks)
  // has nothing to step; Bullet would still walk its phases for it.
  if (_world->getNumCollisionObjects() > 0) {
    _stepping = true;
    // One step of exactly dt: the loop owns the fixed step, Bullet must not subdivide or interpolate.
    _world->stepSimulation(dt, 0, dt);
    _stepping = false;
  }
  if (_bodiesInWorld > 0) SyncOut();
  CheckJointBreaks();
  FindContacts();
  Deliver();
}

// ---------------------------------------------------------------- joints

void Physics3DWorld::AddJoint(ConfigurableJoint& joint) {
  assert(!_stepping);
  if (joint._world == this) return;
  joint._world = this;
  _joints.push_back(&joint);
}

void Physics3DWorld::RemoveJoint(ConfigurableJoint& joint) {
  if (joint._world != this) return;
  assert(!_stepping);
  DropConstraint(joint);
  _joints.erase(std::remove(_joints.begin(), _joints.end(), &joint), _joints.end());
  joint._world = nullptr;
  joint._body = nullptr;
}

void Physics3DWorld::DropConstraint(ConfigurableJoint& joint) {
  if (!joint._constraint) return;
  if (joint._inWorld) _world->removeConstraint(joint._constraint.get());
  joint._inWorld = false;
  joint._constraint.reset();
}

namespace {

btMatrix3x3 JointBasis(const glm::vec3& axis, const glm::vec3& secondary) {
  glm::vec3 x = glm::length(axis) > 1e-5f ? glm::normalize(axis) : glm::vec3(1, 0, 0);
  glm::vec3 y = secondary - glm::dot(secondary, x) * x;
  if (glm::length(y) < 1e-5f) y = std::fabs(x.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, 1);
  y = glm::normalize(y - glm::dot(y, x) * x);
  const glm::vec3 z = glm::cross(x, y);
  // Columns are the frame's axes.
  return btMatrix3x3(x.x, y.x, z.x, x.y, y.y, z.y, x.z, y.z, z.z);
}

// Lower above upper frees an axis in Bullet's 6-DOF constraint, equal ones lock it.
void MotionLimits(JointMotion motion, float low, float high, btScalar& lower, btScalar& upper) {
  switch (motion) {
    case JointMotion::Locked:
      lower = upper = 0;
      break;
    case JointMotion::Limited:
      lower = low;
      upper = high;
      break;
    case JointMotion::Free:
      lower = 1;
      upper = -1;
      break;
  }
}

}  // namespace

void Physics3DWorld::MakeConstraint(ConfigurableJoint& joint, Rigidbody& body) {
  btRigidBody& own = *body._body;
  const glm::vec3 scale = WorldScale(body.GetTransform());
  glm::vec3 axis = joint.Axis;
  glm::vec3 secondary = joint.SecondaryAxis;
  if (joint.ConfiguredInWorldSpace) {
    // Axes given in the world: into the body's frame as it stands now.
    const glm::quat toLocal = glm::inverse(ToGlm(own.getWorldTransform().getRotation()));
    axis = toLocal * axis;
    secondary = toLocal * secondary;
  }
  // The own body is Bullet's body B, so the constraint's angles are those of the object relative
  // to what it hangs from, which is what the drive's target means.
  const btTransform frameOwn(JointBasis(axis, secondary), ToBt(joint.Anchor * scale));
  const btTransform jointInWorld = own.getWorldTransform() * frameOwn;
  Rigidbody* other = joint._connectedBody;
  const bool hasOther = other != nullptr && other->_body;
  const btTransform otherPose = hasOther ? other->_body->getWorldTransform() : btTransform::getIdentity();
  const glm::vec3 otherScale = hasOther ? WorldScale(other->GetTransform()) : glm::vec3(1.0f);
  btTransform frameOther = otherPose.inverse() * jointInWorld;
  if (joint._autoConfigureConnectedAnchor) {
    joint._connectedAnchor = ToGlm(frameOther.getOrigin()) / otherScale;
  } else {
    frameOther.setOrigin(ToBt(joint._connectedAnchor * otherScale));
  }
  if (hasOther) {
    joint._constraint =
        std::make_unique<btGeneric6DofSpring2Constraint>(*other->_body, own, frameOther, frameOwn);
  } else {
    // Against the world, frame A is the joint's place in the world: the single-body form holds
    // body B to a fixed body at the world origin.
    joint._constraint = std::make_unique<btGeneric6DofSpring2Constraint>(own, frameOwn);
    joint._constraint->setFrames(frameOther, frameOwn);
  }
  joint._constraint->setJointFeedback(joint._feedback.get());
  joint._constraint->enableFeedback(true);
  joint._body = &body;
  joint._framesMade = true;
  joint._settingsChanged = true;
  joint._madeAnchor = joint.Anchor;
  joint._madeScale = scale;
  joint._madeOtherScale = otherScale;
}

void Physics3DWorld::ApplyJointSettings(ConfigurableJoint& joint) {
  btGeneric6DofSpring2Constraint& c = *joint._constraint;
  // Anchors moved since the joint was made: the frames keep their axes and move their origins.
  if (joint.Anchor != joint._madeAnchor ||
      (!joint._autoConfigureConnectedAnchor &&
       ToGlm(c.getFrameOffsetA().getOrigin()) != joint._connectedAnchor * joint._madeOtherScale)) {
    btTransform frameA = c.getFrameOffsetA();
    btTransform frameB = c.getFrameOffsetB();
    frameB.setOrigin(ToBt(joint.Anchor * joint._madeScale));
    if (!joint._autoConfigureConnectedAnchor)
      frameA.setOrigin(ToBt(joint._connectedAnchor * joint._madeOtherScale));
    c.setFrames(frameA, frameB);
    joint._madeAnchor = joint.Anchor;
  }

  btVector3 lower, upper;
  const float l = joint.LinearLimit.Limit;
  const JointMotion linear[3] = {joint.XMotion, joint.YMotion, joint.ZMotion};
  for (int i = 0; i < 3; ++i) MotionLimits(linear[i], -l, l, lower[i], upper[i]);
  c.setLinearLowerLimit(lower);
  c.setLinearUpperLimit(upper);
  // A soft limit as the solver takes it: the spring and damper as error reduction and constraint
  // force mixing for this step length (h k / (h k + c) and 1 / (h k + c)).
  const float h = _lastStep > 0.0f ? _lastStep : 0.02f;
  const float k = joint.LinearLimitSpring.Spring;
  const float d = joint.LinearLimitSpring.Damper;
  for (int i = 0; i < 3; ++i) {
    c.setBounce(i, std::clamp(joint.LinearLimit.Bounciness, 0.0f, 1.0f));
    if (k > 0.0f && linear[i] == JointMotion::Limited) {
      c.setParam(BT_CONSTRAINT_STOP_ERP, h * k / (h * k + d), i);
      c.setParam(BT_CONSTRAINT_STOP_CFM, 1.0f / (h * k + d), i);
    }
  }
  const JointMotion angular[3] = {joint.AngularXMotion, joint.AngularYMotion, joint.AngularZMotion};
  MotionLimits(angular[0], glm::radians(joint.LowAngularXLimit), glm::radians(joint.HighAngularXLimit),
               lower[0], upper[0]);
  MotionLimits(angular[1], -glm::radians(joint.AngularYLimit), glm::radians(joint.AngularYLimit), lower[1],
               upper[1]);
  MotionLimits(angular[2], -glm::radians(joint.AngularZLimit), glm::radians(joint.AngularZLimit), lower[2],
               upper[2]);
  c.setAngularLowerLimit(lower);
  c.setAngularUpperLimit(upper);

  // The drives are torques applied each step (ApplyJointDrives), not the constraint's own springs.
  for (int i = 0; i < 3; ++i) c.enableSpring(3 + i, false);
  joint._settingsChanged = false;
}

// A drive is a spring and damper per angular axis of the joint, pulling the relative rotation of
// the two bodies towards the target. It is solved implicitly, as PhysX solves its drives, so that a
// stiff drive on a light limb settles instead of blowing up (an explicit spring of 800 N·m per
// radian on a 10 kg forearm would need steps twenty times shorter): each driven axis is a soft
// velocity row of the constraint, its target velocity −k e / (k h + d) and its softness (constraint
// force mixing) 1 / (h (k h + d)), for a spring k, a damper d and a step h, which is the implicit
// Euler step of the spring-damper; the solver weighs it against the other joints on the same
// bodies. e is the rotation from the target to the present pose as a rotation vector (the short way
// round), taken along each of the constraint's angular axes; the x axis takes AngularXDrive, y and
// z AngularYZDrive, locked axes none. Being rows of the constraint, the drive's torque counts
// towards the break torque.
void Physics3DWorld::ApplyJointDrives(float dt) {
  for (ConfigurableJoint* joint : _joints) {
    if (!joint->_inWorld || joint->_broken) continue;
    btGeneric6DofSpring2Constraint& c = *joint->_constraint;
    const JointDrive drives[3] = {joint->AngularXDrive, joint->AngularYZDrive, joint->AngularYZDrive};
    const JointMotion motions[3] = {joint->AngularXMotion, joint->AngularYMotion, joint->AngularZMotion};
    bool driven[3];
    bool any = false;
    for (int i = 0; i < 3; ++i) {
      driven[i] = motions[i] != JointMotion::Locked && (drives[i].Spring > 0.0f || drives[i].Damper > 0.0f);
      any = any || driven[i];
      if (!driven[i]) c.enableMotor(3 + i, false);
    }
    if (!any) continue;
    c.calculateTransforms();
    btRigidBody& own = c.getRigidBodyB();
    btRigidBody& other = c.getRigidBodyA();
    const btQuaternion frameA = other.getWorldTransform().getRotation() * c.getFrameOffsetA().getRotation();
    const btQuaternion frameB = own.getWorldTransform().getRotation() * c.getFrameOffsetB().getRotation();
    const glm::quat toWorld = glm::normalize(ToGlm(frameA));
    const glm::quat relative = glm::normalize(ToGlm(frameA.inverse() * frameB));
    const glm::quat target = glm::inverse(glm::normalize(joint->TargetRotation));
    glm::quat error = glm::normalize(relative * glm::inverse(target));
    if (error.w < 0.0f) error = -error;
    const glm::vec3 half(error.x, error.y, error.z);
    const float sinHalf = glm::length(half);
    const glm::vec3 e = toWorld * (sinHalf > 1e-7f ? half * (2.0f * std::atan2(sinHalf, error.w) / sinHalf)
                                                   : glm::vec3(0.0f));
    for (int i = 0; i < 3; ++i) {
      if (!driven[i]) continue;
      const float k = drives[i].Spring;
      const float d = drives[i].Damper;
      const float gain = k * dt + d;
      const btVector3 a = c.getAxis(i);
      // The row's own effective mass, as the solver takes it: the pair's inertia about the axis.
      const float inverseInertia = static_cast<float>(a.dot(own.getInvInertiaTensorWorld() * a) +
                                                      a.dot(other.getInvInertiaTensorWorld() * a));
      if (inverseInertia <= 0.0f || gain <= 0.0f) {
        c.enableMotor(3 + i, false);
        continue;
      }
      const float along = glm::dot(e, ToGlm(a));
      c.enableMotor(3 + i, true);
      // The row measures the connected body's spin less the own body's, hence the sign.
      c.setTargetVelocity(3 + i, k * along / gain);
      c.setMaxMotorForce(3 + i, static_cast<btScalar>(1e12));
      c.setParam(BT_CONSTRAINT_CFM, (1.0f / (dt * gain)) / inverseInertia, 3 + i);
    }
  }
}

void Physics3DWorld::SyncJoints() {
  for (ConfigurableJoint* joint : _joints) {
    Rigidbody* body = joint->Object().GetComponent<Rigidbody>();
    if (body != joint->_body && joint->_body != nullptr) {
      DropConstraint(*joint);
      joint->_framesMade = false;
    }
    Rigidbody* other = joint->_connectedBody;
    const bool wanted = !joint->_broken && joint->IsActiveAndEnabled() && body != nullptr &&
                        body->_world == this && body->_inWorld &&
                        (other == nullptr || (other->_world == this && other->_inWorld));
    if (!wanted) {
      if (joint->_inWorld) {
        _world->removeConstraint(joint->_constraint.get());
        joint->_inWorld = false;
      }
      continue;
    }
    if (!joint->_constraint || !joint->_framesMade) {
      DropConstraint(*joint);
      MakeConstraint(*joint, *body);
    }
    if (joint->_settingsChanged) ApplyJointSettings(*joint);
    if (!joint->_inWorld) {
      // The two bodies of a joint do not collide with each other, as in Unity by default.
      _world->addConstraint(joint->_constraint.get(), true);
      joint->_inWorld = true;
    }
    *joint->_feedback = btJointFeedback();
    body->_body->activate(true);
    if (other != nullptr) other->_body->activate(true);
  }
}

void Physics3DWorld::CheckJointBreaks() {
  for (ConfigurableJoint* joint : _joints) {
    if (!joint->_inWorld || joint->_broken) continue;
    const float force = static_cast<float>(joint->_feedback->m_appliedForceBodyB.length());
    const float torque = static_cast<float>(joint->_feedback->m_appliedTorqueBodyB.length());
    if (force <= joint->BreakForce && torque <= joint->BreakTorque) continue;
    joint->_broken = true;
    _world->removeConstraint(joint->_constraint.get());
    joint->_inWorld = false;
    _breaks.push_back({joint->Object().Id(), force});
  }
}

template <class Part>
bool Physics3DWorld::TakesPart(Part& part) {
  // What IsActiveAndEnabled says, without walking the hierarchy every step: the part is told
  // when its enabled state or its object's activity may have changed, and a destroyed one is
  // marked as such at once.
  if (!part._activityKnown) {
    part._activeAndEnabled = part.IsEnabled() && part.Object().IsActiveInHierarchy();
    part._activityKnown = true;
  }
  return part._activeAndEnabled && !part.IsDestroying();
}

void Physics3DWorld::SyncIn(float dt) {
  // With no part told of a change since the last full look, only the bodies in the world and the
  // attached colliders can have anything to do (follow a hand move, take a push, or leave because
  // they are being destroyed): they are walked from the lists that look made, in the same order.
  if (!_partsMayHaveChanged && _liveListsValid) {
    for (Rigidbody* rb : _liveBodies) SyncInBody(*rb, dt);
    for (Collider* c : _liveColliders) SyncInCollider(*c);
    return;
  }
  // Every part is looked at below; a change told from here on is seen at the next step.
  _partsMayHaveChanged = false;
  for (Rigidbody* rb : _bodies) SyncInBody(*rb, dt);
  for (Slot& slot : _slots) {
    if (slot.Owner) SyncInCollider(*slot.Owner);
  }
  _liveBodies.clear();
  for (Rigidbody* rb : _bodies) {
    if (rb->_inWorld) _liveBodies.push_back(rb);
  }
  _liveColliders.clear();
  for (Slot& slot : _slots) {
    if (slot.Owner && slot.Owner->_attached) _liveColliders.push_back(slot.Owner);
  }
  _liveListsValid = true;
}

void Physics3DWorld::SyncInBody(Rigidbody& part, float dt) {
  Rigidbody* rb = &part;
  const bool wanted = TakesPart(*rb);
  // Most bodies of a scene may be parked out of the world (a breakable model's pieces until it breaks):
  // one of those costs the test above and nothing more.
  if (!wanted && !rb->_inWorld) return;
  const Transform& t = rb->GetTransform();
  if (wanted && !rb->_inWorld) {
    Teleport(*rb, t.Position(), t.Rotation());
    EnterWorld(*rb);
  } else if (!wanted && rb->_inWorld) {
    LeaveWorld(*rb);
  }
  if (!rb->_inWorld) return;

  const glm::vec3 position = t.Position();
  const glm::quat rotation = t.Rotation();
  if (position != rb->_syncedPosition || rotation != rb->_syncedRotation) Teleport(*rb, position, rotation);

  btRigidBody& body = *rb->_body;
  body.setDamping(BulletDamping(rb->_drag, dt), BulletDamping(rb->_angularDrag, dt));
  if (!rb->_isKinematic) {
    // Handed to Bullet as forces, so they are integrated the way gravity is.
    if (rb->_pendingForce != glm::vec3(0.0f)) body.applyCentralForce(ToBt(rb->_pendingForce));
    if (rb->_pendingTorque != glm::vec3(0.0f)) body.applyTorque(ToBt(rb->_pendingTorque));
  }
  rb->_pendingForce = glm::vec3(0.0f);
  rb->_pendingTorque = glm::vec3(0.0f);
  rb->_preStepVelocity = ToGlm(body.getLinearVelocity());
  rb->_preStepAngularVelocity = ToGlm(body.getAngularVelocity());
}

void Physics3DWorld::SyncInCollider(Collider& collider) {
  Collider* c = &collider;
  const bool wanted = TakesPart(*c);
  if (wanted && !c->_attached) {
    Attach(*c);
  } else if (!wanted && c->_attached) {
    Detach(*c);
  }
  if (!c->_object) return;
  if (c->_body) {
    PlaceRidingTrigger(*c);
    if (c->_body->_inWorld && !c->_inWorld) {
      _world->addCollisionObject(c->_object.get(), kGroupBodyTrigger, kMaskAll);
      _layerPairsDirty = true;
      c->_inWorld = true;
    }
  } else {
    const Transform& t = c->GetTransform();
    const glm::vec3 position = t.Position();
    const glm::quat rotation = t.Rotation();
    if (position != c->_syncedPosition || rotation != c->_syncedRotation) PlaceStatic(*c, position, rotation);
  }
}

void Physics3DWorld::SyncOut() {
  // The bodies in the world, in the order of _bodies either way.
  for (Rigidbody* rb : _liveListsValid ? _liveBodies : _bodies) {
    if (!rb->_inWorld) continue;
    if (!rb->_isKinematic) {
      const btTransform& pose = rb->_body->getWorldTransform();
      Transform& t = rb->GetTransform();
      t.SetPositionAndRotation(ToGlm(pose.getOrigin()), ToGlm(pose.getRotation()));
      // What the transform reads back (through its parents) is what the next step compares with.
      rb->_syncedPosition = t.Position();
      rb->_syncedRotation = t.Rotation();
    }
    for (Collider* c : rb->_triggers) PlaceRidingTrigger(*c);
  }
}

Collider* Physics3DWorld::ColliderAt(const btCollisionObject& object, int part) const {
  if (object.getUserIndex() == kTagCollider) return static_cast<Collider*>(object.getUserPointer());
  if (object.getUserIndex() != kTagBody) return nullptr;
  const auto& solids = static_cast<Rigidbody*>(object.getUserPointer())->_solids;
  if (part >= 0 && static_cast<std::size_t>(part) < solids.size())
    return solids[static_cast<std::size_t>(part)];
  return solids.size() == 1 ? solids.front() : nullptr;
}

namespace {
glm::vec3 VelocityAt(const Rigidbody* rb, const glm::vec3& point, const glm::vec3& linear,
                     const glm::vec3& angular) {
  if (!rb) return glm::vec3(0.0f);
  return linear + glm::cross(angular, point - rb->Position());
}
}  // namespace

void Physics3DWorld::FillContacts(ContactRecord& record, const btPersistentManifold& manifold,
                                  const Collider& a, const Collider& b) const {
  const btCollisionObject& body0 = *manifold.getBody0();
  const btCollisionObject& body1 = *manifold.getBody1();
  for (int q = 0; q < manifold.getNumContacts() && record.ContactCount < 4; ++q) {
    const btManifoldPoint& other = manifold.getContactPoint(q);
    if (ColliderAt(body0, other.m_index0) != &a || ColliderAt(body1, other.m_index1) != &b) continue;
    ContactPoint& out = record.Contacts[static_cast<std::size_t>(record.ContactCount++)];
    out.Point = ToGlm((other.getPositionWorldOnA() + other.getPositionWorldOnB()) * btScalar(0.5));
    out.Normal = ToGlm(other.m_normalWorldOnB);
    out.Separation = static_cast<float>(other.getDistance());
  }
  const glm::vec3 at = record.Contacts[0].Point;
  const Rigidbody* ra = a._body;
  const Rigidbody* rb = b._body;
  const glm::vec3 va =
      ra ? VelocityAt(ra, at, ra->_preStepVelocity, ra->_preStepAngularVelocity) : glm::vec3(0.0f);
  const glm::vec3 vb =
      rb ? VelocityAt(rb, at, rb->_preStepVelocity, rb->_preStepAngularVelocity) : glm::vec3(0.0f);
  record.RelativeVelocity = vb - va;
}

void Physics3DWorld::FindContacts() {
  ++_stamp;
  // One touching point of a and b this step (of `manifold`, or of a trigger overlap without one).
  auto touch = [this](Collider* a, Collider* b, const btPersistentManifold* manifold, bool overlapping) {
    if (!a || !b || a == b) return;
    const std::uint64_t key = PairKey(a->_slot, b->_slot);
    if (auto it = _pairs.find(key); it != _pairs.end()) {
      // A touching pair stays touching while Bullet keeps any point (it drops them beyond its
      // contact breaking threshold): the margin keeps resting contacts from flickering. A pair
      // entered in an earlier step is reported staying once a step.
      if (it->second.Stamp == _stamp) return;
      it->second.Stamp = _stamp;
      if (!it->second.Delivered) return;
      ContactRecord record;
      record.When = Phase::Stay;
      record.Trigger = it->second.Trigger;
      record.A = HandleOf(*a);
      record.B = HandleOf(*b);
      if (!record.Trigger && manifold) FillContacts(record, *manifold, *a, *b);
      _records.push_back(record);
      return;
    }
    if (!overlapping) return;  // a new pair must overlap
    ContactRecord record;
    record.When = Phase::Enter;
    record.Trigger = a->_isTrigger || b->_isTrigger;
    record.A = HandleOf(*a);
    record.B = HandleOf(*b);
    _pairs.emplace(key, Pair{record.Trigger, _stamp, false});
    _pairsByHigh.insert(Mirrored(key));
    if (!record.Trigger && manifold) FillContacts(record, *manifold, *a, *b);
    _records.push_back(record);
  };
  const int manifolds = _dispatcher->getNumManifolds();
  for (int m = 0; m < manifolds; ++m) {
    const btPersistentManifold& manifold = *_dispatcher->getManifoldByIndexInternal(m);
    const int count = manifold.getNumContacts();
    if (count == 0) continue;
    const btCollisionObject& body0 = *manifold.getBody0();
    const btCollisionObject& body1 = *manifold.getBody1();
    for (int p = 0; p < count; ++p) {
      const btManifoldPoint& point = manifold.getContactPoint(p);
      touch(ColliderAt(body0, point.m_index0), ColliderAt(body1, point.m_index1), &manifold,
            point.getDistance() <= 0);
    }
  }
  for (const Dispatcher::Overlap& overlap : _dispatcher->Overlaps) {
    touch(ColliderAt(*overlap.Object0, overlap.Part0), ColliderAt(*overlap.Object1, overlap.Part1), nullptr,
          !overlap.Retained);
  }
  _dispatcher->Overlaps.clear();
  for (auto it = _pairs.begin(); it != _pairs.end();) {
    if (it->second.Stamp == _stamp) {
      ++it;
      continue;
    }
    ContactRecord record;
    record.When = Phase::Exit;
    record.Trigger = it->second.Trigger;
    const uint32_t lo = static_cast<uint32_t>(it->first >> 32);
    const uint32_t hi = static_cast<uint32_t>(it->first & 0xffffffffu);
    // Pairs are erased with their colliders, so both slots are live.
    record.A = HandleOf(*_slots[lo].Owner);
    record.B = HandleOf(*_slots[hi].Owner);
    if (it->second.Delivered) _records.push_back(record);
    _pairsByHigh.erase(Mirrored(it->first));
    it = _pairs.erase(it);
  }
}

void Physics3DWorld::Deliver() {
  std::vector<ContactRecord> records;
  records.swap(_records);
  for (const ContactRecord& r : records) {
    if (r.When != Phase::Exit) {
      // A pair that an earlier callback ended (by removing a collider) is not entered, nor
      // reported staying, any more.
      auto it = _pairs.find(PairKey(SlotOf(r.A), SlotOf(r.B)));
      if (it == _pairs.end() || !Resolve(r.A) || !Resolve(r.B)) continue;
      it->second.Delivered = true;
    }
    Kind kind = Kind::CollisionEnter;
    switch (r.When) {
      case Phase::Enter:
        kind = r.Trigger ? Kind::TriggerEnter : Kind::CollisionEnter;
        break;
      case Phase::Stay:
        kind = r.Trigger ? Kind::TriggerStay : Kind::CollisionStay;
        break;
      case Phase::Exit:
        kind = r.Trigger ? Kind::TriggerExit : Kind::CollisionExit;
        break;
    }
    const ContactRecord* record = r.When != Phase::Exit ? &r : nullptr;
    if (Notify(kind, r.A, r.B, record, true)) Notify(kind, r.B, r.A, record, false);
  }

  std::vector<JointBreak> breaks;
  breaks.swap(_breaks);
  for (const JointBreak& b : breaks) {
    SceneObject* object = _scene.Find(b.Object);
    if (!object) continue;
    // By index, and checking the object again after each call: a handler may destroy it.
    const std::size_t count = object->Components().size();
    for (std::size_t i = 0; i < count; ++i) {
      object = _scene.Find(b.Object);
      if (!object || i >= object->Components().size()) break;
      Component* component = object->Components()[i].get();
      if (component && !component->IsDestroying()) component->OnJointBreak(b.Force);
    }
  }
}

Collider* Physics3DWorld::Resolve(std::uint64_t handle) const {
  const uint32_t slot = SlotOf(handle);
  const uint32_t generation = static_cast<uint32_t>(handle >> 32);
  if (slot >= _slots.size() || _slots[slot].Generation != generation) return nullptr;
  return _slots[slot].Owner;
}

std::uint64_t Physics3DWorld::HandleOf(const Collider& c) const {
  return (static_cast<std::uint64_t>(_slots[c._slot].Generation) << 32) | c._slot;
}

std::uint64_t Physics3DWorld::Mirrored(std::uint64_t key) {
  return (key << 32) | (key >> 32);
}

std::uint64_t Physics3DWorld::PairKey(std::uint32_t a, std::uint32_t b) {
  if (a > b) std::swap(a, b);
  return (static_cast<std::uint64_t>(a) << 32) | b;
}

bool Physics3DWorld::Notify(Kind kind, std::uint64_t selfHandle, std::uint64_t otherHandle,
                            const ContactRecord* record, bool selfIsA) {
  Collider* self = Resolve(selfHandle);
  Collider* other = Resolve(otherHandle);
  if (!self || !other) return false;

  Collision collision;
  collision.ThisCollider = self;
  collision.ThisRigidbody = self->_body;
  collision.OtherCollider = other;
  collision.OtherRigidbody = other->_body;
  if (record) {
    collision.ContactCount = record->ContactCount;
    collision.Contacts = record->Contacts;
    // Recorded normals point from B towards A.
    if (!selfIsA) {
      for (ContactPoint& p : collision.Contacts) p.Normal = -p.Normal;
    }
    collision.RelativeVelocity = selfIsA ? record->RelativeVelocity : -record->RelativeVelocity;
  } else {
    const glm::vec3 vs = collision.ThisRigidbody ? collision.ThisRigidbody->Velocity() : glm::vec3(0.0f);
    const glm::vec3 vo = collision.OtherRigidbody ? collision.OtherRigidbody->Velocity() : glm::vec3(0.0f);
    collision.RelativeVelocity = vo - vs;
  }

  // The collider's object, then the attached body's object if it is another one.
  SceneObject* receivers[2] = {&self->Object(), nullptr};
  if (collision.ThisRigidbody && &collision.ThisRigidbody->Object() != &self->Object()) {
    receivers[1] = &collision.ThisRigidbody->Object();
  }
  if (_candidatesByDepth.size() <= _notifyDepth) _candidatesByDepth.resize(_notifyDepth + 1);
  std::vector<std::pair<std::size_t, Component*>>& candidates = _candidatesByDepth[_notifyDepth];
  struct DepthGuard {
    std::size_t& Depth;
    explicit DepthGuard(std::size_t& depth) : Depth(depth) { ++Depth; }
    ~DepthGuard() { --Depth; }
  } depthGuard(_notifyDepth);
  return WalkContactReceivers(
      receivers, AllComponentsOf,
      [&](Component& component) {
        switch (kind) {
          case Kind::CollisionEnter:
            component.OnCollisionEnter(collision);
            break;
          case Kind::CollisionStay:
            component.OnCollisionStay(collision);
            break;
          case Kind::CollisionExit:
            component.OnCollisionExit(collision);
            break;
          case Kind::TriggerEnter:
            component.OnTriggerEnter(*other);
            break;
          case Kind::TriggerStay:
            component.OnTriggerStay(*other);
            break;
          case Kind::TriggerExit:
            component.OnTriggerExit(*other);
            break;
        }
      },
      [&] { return Resolve(selfHandle) == self && Resolve(otherHandle) == other; }, candidates);
}

}  // namespace engine
