#include "engine/physics2d/Physics2DWorld.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <stdexcept>
#include <string>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/Collision2D.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/scene/ContactReceivers.h"

namespace engine {

namespace {

b2Vec2 ToB2(glm::vec2 v) { return {v.x, v.y}; }
glm::vec2 ToGlm(const b2Vec2& v) { return {v.x, v.y}; }

// Rotation about z of a world rotation: the angle of its rotated x axis in the xy plane.
float AngleOf(const glm::quat& q) {
  const glm::vec3 x = q * glm::vec3(1.0f, 0.0f, 0.0f);
  return std::atan2(x.y, x.x);
}
float AngleOf(const glm::mat4& m) { return std::atan2(m[0].y, m[0].x); }

uint32_t SlotOf(std::uint64_t handle) { return static_cast<uint32_t>(handle & 0xffffffffu); }

int PhysicsLayer(int layer) { return layer >= 0 && layer < Physics2DWorld::kLayerCount ? layer : 0; }

void CheckLayer(int layer) {
  if (layer < 0 || layer >= Physics2DWorld::kLayerCount) {
    throw std::out_of_range("Physics2DWorld: layer " + std::to_string(layer) + " is not a physics layer (0 to " +
                            std::to_string(Physics2DWorld::kLayerCount - 1) + ")");
  }
}

}  // namespace

bool Affine2D::NearlyEquals(const Affine2D& o, float eps) const {
  for (int c = 0; c < 2; ++c) {
    for (int r = 0; r < 2; ++r) {
      if (std::fabs(Linear[c][r] - o.Linear[c][r]) > eps) return false;
    }
  }
  const float scale = std::max(1.0f, std::max(std::fabs(Translation.x), std::fabs(Translation.y)));
  return std::fabs(Translation.x - o.Translation.x) <= eps * scale && std::fabs(Translation.y - o.Translation.y) <= eps * scale;
}

// Box2D calls this only while it steps (and, for EndContact, when a fixture or body goes away):
// record, never call game code from here.
class Physics2DWorld::Listener final : public b2ContactListener {
 public:
  explicit Listener(Physics2DWorld& world) : _world(world) {}
  void BeginContact(b2Contact* contact) override { _world.Record(*contact, true); }
  void EndContact(b2Contact* contact) override { _world.Record(*contact, false); }

 private:
  Physics2DWorld& _world;
};

Physics2DWorld::Physics2DWorld(Scene& scene, glm::vec2 gravity)
    : _scene(scene), _world(std::make_unique<b2World>(ToB2(gravity))), _listener(std::make_unique<Listener>(*this)) {
  _world->SetContactListener(_listener.get());
  _layerMasks.fill(0xffffu);
  b2BodyDef kick;
  _kick = _world->CreateBody(&kick);
  // Slot 0 is never used, so a zero fixture user data means "not ours".
  _slots.emplace_back();
}

Physics2DWorld::~Physics2DWorld() {
  // The scene destroys every object before its systems, so nothing should be left; if something
  // is, cut its link rather than leave it pointing into a dead world.
  for (Slot& slot : _slots) {
    if (!slot.Collider) continue;
    slot.Collider->_world = nullptr;
    slot.Collider->_fixture = nullptr;
    slot.Collider->_anchor = nullptr;
  }
  for (Rigidbody2D* body : _bodies) {
    body->_world = nullptr;
    body->_body = nullptr;
    body->_anchors.clear();
  }
  _world->SetContactListener(nullptr);
}

Physics2DWorld& Physics2DWorld::Of(Scene& scene) {
  if (auto* world = scene.GetSystem<Physics2DWorld>()) return *world;
  return scene.AddSystem<Physics2DWorld>(scene);
}

glm::vec2 Physics2DWorld::Gravity() const { return ToGlm(_world->GetGravity()); }
void Physics2DWorld::SetGravity(glm::vec2 gravity) { _world->SetGravity(ToB2(gravity)); }
bool Physics2DWorld::IsStepping() const { return _world->IsLocked(); }

// ---------------------------------------------------------------------------------------------
// Step

void Physics2DWorld::FixedStep(float dt) {
  _lastDt = dt;
  SyncTransforms(dt);
  if (BeforeStep) BeforeStep(*_world, dt);
  _world->Step(dt, VelocityIterations, PositionIterations);
  WriteBack();
  Deliver();
}

void Physics2DWorld::SyncTransforms(float dt) {
  // 1. Bodies: follow their transform when it was moved by hand since the last sync.
  bool swept = false;
  for (Rigidbody2D* body : _bodies) {
    swept = swept || body->_isBullet || body->_collisionDetection == CollisionDetectionMode2D::Continuous;
    b2Body* b = body->_body;
    SceneObject& object = body->Object();
    const bool active = object.IsActiveInHierarchy();
    if (b->IsEnabled() != active) b->SetEnabled(active);
    if (!active) continue;
    const Transform& t = object.GetTransform();
    if (t.MoveStamp() != body->_syncedStamp) {
      body->_syncedStamp = t.MoveStamp();
      const glm::vec3 p = t.Position();
      const float angle = AngleOf(t.Rotation());
      if (p.x != body->_syncedPosition.x || p.y != body->_syncedPosition.y || angle != body->_syncedAngle) {
        b->SetTransform({p.x, p.y}, angle);
        b->SetAwake(true);
        body->_syncedPosition = {p.x, p.y};
        body->_syncedAngle = angle;
      }
    }
    if (body->_hasMoveTarget && dt > 0.0f) b->SetLinearVelocity(ToB2((body->_moveTarget - ToGlm(b->GetPosition())) / dt));
  }

  // Sweeping costs a time-of-impact search for every contact of a moving body with a static one,
  // sub-steps and pair searches at each impact: most of a step in a field of walls. Only bodies
  // that ask for it pay for it.
  if (_world->GetContinuousPhysics() != swept) _world->SetContinuousPhysics(swept);

  // 2. Collider carriers: one world matrix per object, not per collider, and only for one that
  //    moved. Carriers are taken in one pass in list order, as Box2D is told of changes in that
  //    order.
  for (ColliderAnchor2D* anchor : _anchorList) {
    SceneObject& object = *anchor->Object;
    const bool activityChanged = anchor->ActivityChanged;
    if (activityChanged) anchor->Active = object.IsActiveInHierarchy();
    if (anchor->Active && anchor->Hosted && object.GetTransform().MoveStamp() != anchor->LastStamp) {
      anchor->LastStamp = object.GetTransform().MoveStamp();
      const glm::mat4 world = object.GetTransform().LocalToWorldMatrix();
      if (!anchor->LastWorldValid || world != anchor->LastWorld) {
        anchor->LastWorld = world;
        anchor->LastWorldValid = true;
        if (anchor->StaticBody) {
          const b2Vec2 p(world[3].x, world[3].y);
          const float angle = AngleOf(world);
          if (p != anchor->StaticBody->GetPosition() || angle != anchor->StaticBody->GetAngle()) {
            anchor->StaticBody->SetTransform(p, angle);
          }
        }
        const Affine2D before = anchor->ToBody;
        ComputePlacement(*anchor, world);
        if (anchor->ToBody.NearlyEquals(before, 1e-5f)) {
          anchor->ToBody = before;  // keep the shapes as they are: no drift, no churn
        } else {
          for (Collider2D* collider : anchor->Colliders) ReshapeCollider(*collider);
        }
      }
    }
    // 3. Enable state: a disabled collider keeps its fixture but touches nothing, so Box2D ends
    //    its contacts in the coming step and the exits are reported after it.
    if (!activityChanged) continue;
    anchor->ActivityChanged = false;
    // The same pass takes a changed layer (a collider is told of that too).
    for (Collider2D* collider : anchor->Colliders) {
      collider->_collides = anchor->Active && collider->IsEnabled();
      if (collider->_fixture) ApplyFilter(*collider);
    }
  }

  // 4. Fixtures of colliders added (or re-hosted) since the last step.
  FlushPending();
}

void Physics2DWorld::WriteBack() {
  for (Rigidbody2D* body : _bodies) {
    b2Body* b = body->_body;
    if (body->_hasMoveTarget) {
      b->SetLinearVelocity({0.0f, 0.0f});
      body->_hasMoveTarget = false;
    }
    if (body->_bodyType == RigidbodyType2D::Static || !b->IsEnabled()) continue;
    const glm::vec2 p = ToGlm(b->GetPosition());
    const float angle = b->GetAngle();
    Transform& t = body->Object().GetTransform();
    if (p == body->_syncedPosition && angle == body->_syncedAngle) continue;
    // The carriers riding on this body (its own colliders, a child's trigger) move with it: this
    // write leaves their placement on the body as it was, so a carrier untouched since the last
    // sync is taken as synced after it too, and the next sync computes no matrix for it (a body
    // and its bounds moved every step were most of the sync). Its world matrix is not computed
    // here either, so the one kept is marked as no longer its place.
    for (ColliderAnchor2D* anchor : body->_anchors) {
      anchor->UnmovedSinceSync =
          anchor->Hosted && anchor->LastStamp == anchor->Object->GetTransform().MoveStamp();
    }
    // Read back what the transform holds, so the next sync sees no change unless someone moves it.
    // What is not written is as it was read at the last sync or write (nothing else ran since).
    if (p != body->_syncedPosition) {
      t.SetPosition({p.x, p.y, t.Position().z});
      const glm::vec3 now = t.Position();
      body->_syncedPosition = {now.x, now.y};
    }
    if (angle != body->_syncedAngle) {
      t.SetRotation(glm::angleAxis(angle, glm::vec3(0.0f, 0.0f, 1.0f)));
      body->_syncedAngle = AngleOf(t.Rotation());
    }
    body->_syncedStamp = t.MoveStamp();
    for (ColliderAnchor2D* anchor : body->_anchors) {
      if (!anchor->UnmovedSinceSync) continue;
      anchor->LastStamp = anchor->Object->GetTransform().MoveStamp();
      anchor->LastWorldValid = false;
    }
  }
}

void Physics2DWorld::Record(b2Contact& contact, bool begin) {
  const std::uint64_t a = contact.GetFixtureA()->GetUserData().pointer;
  const std::uint64_t b = contact.GetFixtureB()->GetUserData().pointer;
  if (a == 0 || b == 0) return;
  ContactRecord r;
  r.Begin = begin;
  r.Trigger = contact.GetFixtureA()->IsSensor() || contact.GetFixtureB()->IsSensor();
  r.A = a;
  r.B = b;
  b2Body* bodyA = contact.GetFixtureA()->GetBody();
  b2Body* bodyB = contact.GetFixtureB()->GetBody();
  if (begin && !r.Trigger) {
    b2WorldManifold manifold;
    contact.GetWorldManifold(&manifold);
    r.PointCount = std::min(contact.GetManifold()->pointCount, 2);
    for (int i = 0; i < r.PointCount; ++i) {
      r.Points[i] = ToGlm(manifold.points[i]);
      r.Separations[i] = manifold.separations[i];
    }
    r.Normal = ToGlm(manifold.normal);
  }
  if (r.PointCount > 0) {
    const b2Vec2 p = ToB2(r.Points[0]);
    r.Relative = ToGlm(bodyB->GetLinearVelocityFromWorldPoint(p) - bodyA->GetLinearVelocityFromWorldPoint(p));
  } else {
    r.Relative = ToGlm(bodyB->GetLinearVelocity() - bodyA->GetLinearVelocity());
  }
  _records.push_back(r);
}

void Physics2DWorld::Deliver() {
  // Records made while delivering (a callback removing a collider ends contacts) go to _records
  // for the next step, as before.
  _delivering.clear();
  _delivering.swap(_records);
  for (const ContactRecord& r : _delivering) {
    Collider2D* a = Resolve(r.A);
    Collider2D* b = Resolve(r.B);
    // A collider removed since: its exits went out when it was removed, and it enters nothing.
    if (!a || !b) continue;
    const std::uint64_t key = PairKey(SlotOf(r.A), SlotOf(r.B));
    if (r.Begin) {
      if (_pairs.count(key) || !Reportable(*a) || !Reportable(*b)) continue;
      AddPair(SlotOf(r.A), SlotOf(r.B), r.Trigger);
      const Kind kind = r.Trigger ? Kind::TriggerEnter : Kind::CollisionEnter;
      if (Notify(kind, r.A, r.B, &r, true)) Notify(kind, r.B, r.A, &r, false);
    } else {
      auto it = _pairs.find(key);
      if (it == _pairs.end()) continue;  // never reported as entered
      const Kind kind = it->second.Trigger ? Kind::TriggerExit : Kind::CollisionExit;
      ErasePair(SlotOf(r.A), SlotOf(r.B));
      if (Notify(kind, r.A, r.B, &r, true)) Notify(kind, r.B, r.A, &r, false);
    }
  }

  // One stay per fixed step for every trigger pair still touching.
  _stays.clear();
  for (const auto& [key, pair] : _pairs) {
    if (pair.Trigger) _stays.push_back(key);
  }
  for (size_t i = 0; i < _stays.size(); ++i) {
    const std::uint64_t key = _stays[i];
    if (!_pairs.count(key)) continue;
    Collider2D* a = _slots[key >> 32].Collider;
    Collider2D* b = _slots[key & 0xffffffffu].Collider;
    if (!a || !b || !Reportable(*a) || !Reportable(*b)) continue;
    const std::uint64_t ha = HandleOf(*a);
    const std::uint64_t hb = HandleOf(*b);
    if (Notify(Kind::TriggerStay, ha, hb, nullptr, true)) Notify(Kind::TriggerStay, hb, ha, nullptr, false);
  }
}

const std::vector<std::pair<std::size_t, Component*>>& Physics2DWorld::ReceiversOf(ColliderAnchor2D& anchor) {
  const auto& list = anchor.Object->Components();
  bool valid = anchor.ReceiversComponentCount == list.size() && anchor.ReceiversEpoch == anchor.ColliderEpoch;
  for (size_t i = 0; valid && i < anchor.Receivers.size(); ++i) {
    const auto& [index, component] = anchor.Receivers[i];
    valid = index < list.size() && list[index].get() == component;
  }
  if (!valid) {
    anchor.Receivers.clear();
    for (size_t i = 0; i < list.size(); ++i) {
      // Colliders take no contact callbacks themselves.
      if (!dynamic_cast<const Collider2D*>(list[i].get())) anchor.Receivers.emplace_back(i, list[i].get());
    }
    anchor.ReceiversComponentCount = list.size();
    anchor.ReceiversEpoch = anchor.ColliderEpoch;
  }
  return anchor.Receivers;
}

bool Physics2DWorld::Reportable(const Collider2D& collider) const {
  return !collider.IsDestroying() && !collider.Object().IsDestroying();
}

bool Physics2DWorld::Notify(Kind kind, std::uint64_t selfHandle, std::uint64_t otherHandle, const ContactRecord* record,
                            bool selfIsA) {
  Collider2D* self = Resolve(selfHandle);
  Collider2D* other = Resolve(otherHandle);
  if (!self || !other) return false;

  Collision2D collision;
  collision.ThisCollider = self;
  collision.ThisRigidbody = self->AttachedRigidbody();
  collision.OtherCollider = other;
  collision.OtherRigidbody = other->AttachedRigidbody();
  if (record) {
    collision.ContactCount = record->PointCount;
    for (int i = 0; i < record->PointCount; ++i) {
      collision.Contacts[static_cast<size_t>(i)] = {record->Points[i], selfIsA ? -record->Normal : record->Normal,
                                                    record->Separations[i]};
    }
    collision.RelativeVelocity = selfIsA ? record->Relative : -record->Relative;
  } else {
    const glm::vec2 vs = collision.ThisRigidbody ? collision.ThisRigidbody->Velocity() : glm::vec2(0.0f);
    const glm::vec2 vo = collision.OtherRigidbody ? collision.OtherRigidbody->Velocity() : glm::vec2(0.0f);
    collision.RelativeVelocity = vo - vs;
  }

  // The collider's object, then the attached body's object if it is another one.
  ObjectId receivers[2] = {self->Object().Id(), 0};
  if (collision.ThisRigidbody && &collision.ThisRigidbody->Object() != &self->Object()) {
    receivers[1] = collision.ThisRigidbody->Object().Id();
  }
  if (_targetsByDepth.size() <= _notifyDepth) _targetsByDepth.resize(_notifyDepth + 1);
  std::vector<std::pair<std::size_t, Component*>>& targets = _targetsByDepth[_notifyDepth];
  struct DepthGuard {
    std::size_t& Depth;
    explicit DepthGuard(std::size_t& depth) : Depth(depth) { ++Depth; }
    ~DepthGuard() { --Depth; }
  } depthGuard(_notifyDepth);
  // The collider's own object takes the carrier's cached list (a carrier of thousands of boxes
  // must not have them all walked per contact); the body's object, all its components.
  return WalkContactReceivers(
      _scene, receivers,
      [&](SceneObject& object, std::vector<std::pair<std::size_t, Component*>>& out) {
        if (self->_anchor && self->_anchor->Object == &object) {
          out = ReceiversOf(*self->_anchor);
        } else {
          AllComponentsOf(object, out);
        }
      },
      [&](Component& component) {
        switch (kind) {
          case Kind::CollisionEnter: component.OnCollisionEnter2D(collision); break;
          case Kind::CollisionExit: component.OnCollisionExit2D(collision); break;
          case Kind::TriggerEnter: component.OnTriggerEnter2D(*other); break;
          case Kind::TriggerStay: component.OnTriggerStay2D(*other); break;
          case Kind::TriggerExit: component.OnTriggerExit2D(*other); break;
        }
      },
      [&] { return Resolve(selfHandle) == self && Resolve(otherHandle) == other; }, targets);
}

// ---------------------------------------------------------------------------------------------
// Handles and pairs

Collider2D* Physics2DWorld::Resolve(std::uint64_t handle) const {
  const uint32_t slot = SlotOf(handle);
  const uint32_t generation = static_cast<uint32_t>(handle >> 32);
  if (slot == 0 || slot >= _slots.size() || _slots[slot].Generation != generation) return nullptr;
  return _slots[slot].Collider;
}

std::uint64_t Physics2DWorld::HandleOf(const Collider2D& collider) const {
  return (static_cast<std::uint64_t>(_slots[collider._slot].Generation) << 32) | collider._slot;
}

std::uint64_t Physics2DWorld::PairKey(std::uint32_t a, std::uint32_t b) {
  if (a > b) std::swap(a, b);
  return (static_cast<std::uint64_t>(a) << 32) | b;
}

void Physics2DWorld::AddPair(std::uint32_t a, std::uint32_t b, bool trigger) {
  _pairs[PairKey(a, b)] = Pair{trigger};
  _slots[a].Partners.push_back(b);
  _slots[b].Partners.push_back(a);
}

void Physics2DWorld::ErasePair(std::uint32_t a, std::uint32_t b) {
  _pairs.erase(PairKey(a, b));
  auto drop = [](std::vector<std::uint32_t>& list, std::uint32_t value) {
    auto it = std::find(list.begin(), list.end(), value);
    if (it != list.end()) {
      *it = list.back();
      list.pop_back();
    }
  };
  drop(_slots[a].Partners, b);
  drop(_slots[b].Partners, a);
}

bool Physics2DWorld::AreTouching(const Collider2D& a, const Collider2D& b) const {
  if (a._world != this || b._world != this) return false;
  return _pairs.count(PairKey(a._slot, b._slot)) != 0;
}

// ---------------------------------------------------------------------------------------------
// Bodies

Rigidbody2D* Physics2DWorld::FindHostBody(SceneObject& object) const {
  for (const Transform* t = &object.GetTransform(); t; t = t->Parent()) {
    for (const auto& component : t->Object().Components()) {
      auto* body = dynamic_cast<Rigidbody2D*>(component.get());
      if (body && body->_body && !body->IsDestroying()) return body;
    }
  }
  return nullptr;
}

void Physics2DWorld::AddBody(Rigidbody2D& body) {
  assert(!IsStepping());
  SceneObject& object = body.Object();
  const Transform& t = object.GetTransform();
  const glm::vec3 p = t.Position();
  const float angle = AngleOf(t.Rotation());

  b2BodyDef def;
  def.type = body._bodyType == RigidbodyType2D::Dynamic     ? b2_dynamicBody
             : body._bodyType == RigidbodyType2D::Kinematic ? b2_kinematicBody
                                                            : b2_staticBody;
  def.position = {p.x, p.y};
  def.angle = angle;
  def.linearVelocity = ToB2(body._initialVelocity);
  def.angularVelocity = glm::radians(body._initialAngularVelocity);
  def.gravityScale = body._gravityScale;
  def.linearDamping = body._linearDrag;
  def.angularDamping = body._angularDrag;
  def.fixedRotation = body._freezeRotation;
  def.bullet = body._isBullet;
  def.enabled = object.IsActiveInHierarchy();
  body._world = this;
  body._body = _world->CreateBody(&def);
  body._worldIndex = _bodies.size();
  body._syncedPosition = {p.x, p.y};
  body._syncedAngle = angle;
  _bodies.push_back(&body);

  // Carriers below this body that were static or on a body further up now belong to it.
  const std::vector<ColliderAnchor2D*> anchors = _anchorList;
  for (ColliderAnchor2D* anchor : anchors) {
    if (anchor->Body == &body || !anchor->Object->GetTransform().IsChildOf(t)) continue;
    if (FindHostBody(*anchor->Object) != &body) continue;
    Unhost(*anchor);
    Host(*anchor);
  }
  ApplyMass(body);
}

void Physics2DWorld::RemoveBody(Rigidbody2D& body) {
  assert(!IsStepping());
  if (!body._body) return;
  const std::vector<ColliderAnchor2D*> anchors = body._anchors;
  for (ColliderAnchor2D* anchor : anchors) Unhost(*anchor);
  _world->DestroyBody(body._body);
  body._body = nullptr;
  Rigidbody2D* last = _bodies.back();
  _bodies[body._worldIndex] = last;
  last->_worldIndex = body._worldIndex;
  _bodies.pop_back();
  body._world = nullptr;
  // Colliders that stay move to the next body up, or become static; those of an object that is
  // going are removed right after (their exits are reported then).
  for (ColliderAnchor2D* anchor : anchors) {
    if (!anchor->Object->IsDestroying()) Host(*anchor);
  }
}

void Physics2DWorld::ApplyMass(Rigidbody2D& body) {
  b2Body* b = body._body;
  if (!b || b->GetType() != b2_dynamicBody) return;
  b->ResetMassData();
  b2MassData data;
  b->GetMassData(&data);
  if (data.mass > 0.0f && body._mass > 0.0f) {
    const float k = body._mass / data.mass;
    data.mass = body._mass;
    data.I *= k;
    b->SetMassData(&data);
  }
}

// ---------------------------------------------------------------------------------------------
// Colliders and their carriers

ColliderAnchor2D& Physics2DWorld::AnchorFor(SceneObject& object) {
  auto it = _anchors.find(object.Id());
  if (it != _anchors.end()) return *it->second;
  auto anchor = std::make_unique<ColliderAnchor2D>();
  anchor->Object = &object;
  anchor->Id = object.Id();
  anchor->ListIndex = _anchorList.size();
  ColliderAnchor2D& ref = *anchor;
  _anchorList.push_back(&ref);
  _anchors.emplace(object.Id(), std::move(anchor));
  Host(ref);
  return ref;
}

void Physics2DWorld::Host(ColliderAnchor2D& anchor) {
  SceneObject& object = *anchor.Object;
  const glm::mat4 world = object.GetTransform().LocalToWorldMatrix();
  anchor.LastWorld = world;
  anchor.LastWorldValid = true;
  anchor.LastStamp = object.GetTransform().MoveStamp();
  anchor.Active = object.IsActiveInHierarchy();
  anchor.Body = FindHostBody(object);
  if (anchor.Body) {
    anchor.Body->_anchors.push_back(&anchor);
  } else {
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position = {world[3].x, world[3].y};
    def.angle = AngleOf(world);
    anchor.StaticBody = _world->CreateBody(&def);
  }
  ComputePlacement(anchor, world);
  for (Collider2D* collider : anchor.Colliders) MarkPending(*collider);
  anchor.Hosted = true;
}

void Physics2DWorld::Unhost(ColliderAnchor2D& anchor) {
  for (Collider2D* collider : anchor.Colliders) {
    DestroyFixture(*collider);
    UnmarkPending(*collider);
  }
  if (anchor.Body) {
    auto& list = anchor.Body->_anchors;
    list.erase(std::remove(list.begin(), list.end(), &anchor), list.end());
    if (!anchor.Body->IsDestroying()) ApplyMass(*anchor.Body);
    anchor.Body = nullptr;
  }
  if (anchor.StaticBody) {
    _world->DestroyBody(anchor.StaticBody);
    anchor.StaticBody = nullptr;
  }
  anchor.Hosted = false;
}

void Physics2DWorld::ComputePlacement(ColliderAnchor2D& anchor, const glm::mat4& world) {
  const glm::vec2 position(world[3].x, world[3].y);
  const glm::mat2 linear(world[0].x, world[0].y, world[1].x, world[1].y);
  glm::vec2 hostPosition = position;
  float c = std::cos(AngleOf(world));
  float s = std::sin(AngleOf(world));
  if (anchor.Body && anchor.Body->_body) {
    const b2Transform& xf = anchor.Body->_body->GetTransform();
    hostPosition = ToGlm(xf.p);
    c = xf.q.c;
    s = xf.q.s;
  }
  // Inverse of the host's rotation (columns).
  const glm::mat2 inverse(c, -s, s, c);
  anchor.ToBody.Linear = inverse * linear;
  anchor.ToBody.Translation = inverse * (position - hostPosition);
}

void Physics2DWorld::MarkPending(Collider2D& collider) {
  if (collider._pending) return;
  collider._pending = true;
  collider._pendingIndex = _pending.size();
  _pending.push_back(&collider);
}

void Physics2DWorld::UnmarkPending(Collider2D& collider) {
  if (!collider._pending) return;
  Collider2D* last = _pending.back();
  _pending[collider._pendingIndex] = last;
  last->_pendingIndex = collider._pendingIndex;
  _pending.pop_back();
  collider._pending = false;
}

void Physics2DWorld::FlushPending() {
  assert(!IsStepping());
  std::vector<Rigidbody2D*> massChanged;
  for (Collider2D* collider : _pending) {
    collider->_pending = false;
    ColliderAnchor2D& anchor = *collider->_anchor;
    if (!anchor.Hosted) continue;
    CreateFixture(anchor, *collider);
    if (anchor.Body && anchor.Body->IsDynamic() &&
        std::find(massChanged.begin(), massChanged.end(), anchor.Body) == massChanged.end()) {
      massChanged.push_back(anchor.Body);
    }
  }
  _pending.clear();
  for (Rigidbody2D* body : massChanged) ApplyMass(*body);
}

void Physics2DWorld::CreateFixture(ColliderAnchor2D& anchor, Collider2D& collider) {
  b2Body* host = anchor.Body ? anchor.Body->_body : anchor.StaticBody;
  if (!host || collider._fixture) return;
  b2PolygonShape shape;
  collider.BuildShape(anchor.ToBody, shape);
  const PhysicsMaterial2D material = collider.Material();
  b2FixtureDef def;
  def.shape = &shape;
  def.density = 1.0f;
  def.friction = material.Friction;
  def.restitution = material.Bounciness;
  def.isSensor = collider._isTrigger;
  def.userData.pointer = static_cast<uintptr_t>(HandleOf(collider));
  collider._collides = anchor.Active && collider.IsEnabled();
  def.filter = FilterOf(collider);
  collider._fixture = host->CreateFixture(&def);
}

b2Filter Physics2DWorld::FilterOf(const Collider2D& collider) const {
  const int layer = PhysicsLayer(collider.Object().Layer());
  b2Filter filter;
  filter.categoryBits = static_cast<std::uint16_t>(1u << layer);
  filter.maskBits = collider._collides ? _layerMasks[static_cast<std::size_t>(layer)] : std::uint16_t{0};
  return filter;
}

void Physics2DWorld::ApplyFilter(Collider2D& collider) {
  const b2Filter filter = FilterOf(collider);
  const b2Filter& now = collider._fixture->GetFilterData();
  if (filter.categoryBits == now.categoryBits && filter.maskBits == now.maskBits) return;
  const bool widened = (filter.maskBits & ~now.maskBits) != 0 || filter.categoryBits != now.categoryBits;
  collider._fixture->SetFilterData(filter);
  if (!widened || filter.maskBits == 0) return;
  // Refiltering queues the proxy, but Box2D pairs it at the start of a step only when told that
  // something new is there; re-placing the empty kick body tells it, for no cost. A body that
  // fell asleep would not have its new contacts updated: it wakes (a static one has no sleep).
  _kick->SetTransform(_kick->GetPosition(), 0.0f);
  collider._fixture->GetBody()->SetAwake(true);
}

void Physics2DWorld::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  CheckLayer(layerA);
  CheckLayer(layerB);
  if (GetIgnoreLayerCollision(layerA, layerB) == ignore) return;
  auto& a = _layerMasks[static_cast<std::size_t>(layerA)];
  auto& b = _layerMasks[static_cast<std::size_t>(layerB)];
  const auto bitA = static_cast<std::uint16_t>(1u << layerA);
  const auto bitB = static_cast<std::uint16_t>(1u << layerB);
  if (ignore) {
    a = static_cast<std::uint16_t>(a & ~bitB);
    b = static_cast<std::uint16_t>(b & ~bitA);
  } else {
    a = static_cast<std::uint16_t>(a | bitB);
    b = static_cast<std::uint16_t>(b | bitA);
  }
  // Fixtures made from now on take the new masks; the ones there are refiltered in the next sync.
  for (ColliderAnchor2D* anchor : _anchorList) anchor->ActivityChanged = true;
}

bool Physics2DWorld::GetIgnoreLayerCollision(int layerA, int layerB) const {
  CheckLayer(layerA);
  CheckLayer(layerB);
  return (_layerMasks[static_cast<std::size_t>(layerA)] & (1u << layerB)) == 0;
}

void Physics2DWorld::DestroyFixture(Collider2D& collider) {
  if (!collider._fixture) return;
  assert(!IsStepping());
  collider._fixture->GetBody()->DestroyFixture(collider._fixture);
  collider._fixture = nullptr;
}

void Physics2DWorld::AddCollider(Collider2D& collider) {
  assert(!IsStepping());
  uint32_t slot;
  if (!_freeSlots.empty()) {
    slot = _freeSlots.back();
    _freeSlots.pop_back();
  } else {
    slot = static_cast<uint32_t>(_slots.size());
    _slots.emplace_back();
  }
  _slots[slot].Collider = &collider;
  collider._world = this;
  collider._slot = slot;
  ColliderAnchor2D& anchor = AnchorFor(collider.Object());
  collider._anchor = &anchor;
  collider._anchorIndex = anchor.Colliders.size();
  anchor.Colliders.push_back(&collider);
  ++anchor.ColliderEpoch;
  MarkPending(collider);
  ++_colliderCount;
}

void Physics2DWorld::RemoveCollider(Collider2D& collider, bool deliverExits) {
  if (collider._world != this) return;
  assert(!IsStepping());
  const uint32_t slot = collider._slot;
  const std::uint64_t handle = HandleOf(collider);

  // 1. Out of Box2D. The EndContacts this records name a handle that dies below: ignored.
  DestroyFixture(collider);
  UnmarkPending(collider);
  ColliderAnchor2D* anchor = collider._anchor;
  Collider2D* last = anchor->Colliders.back();
  anchor->Colliders[collider._anchorIndex] = last;
  last->_anchorIndex = collider._anchorIndex;
  anchor->Colliders.pop_back();
  ++anchor->ColliderEpoch;
  if (anchor->Body && anchor->Body->IsDynamic() && !anchor->Body->IsDestroying()) ApplyMass(*anchor->Body);
  if (anchor->Colliders.empty()) {
    Unhost(*anchor);
    ColliderAnchor2D* back = _anchorList.back();
    _anchorList[anchor->ListIndex] = back;
    back->ListIndex = anchor->ListIndex;
    _anchorList.pop_back();
    _anchors.erase(anchor->Id);  // frees it
  }
  collider._anchor = nullptr;
  collider._world = nullptr;
  --_colliderCount;

  // 2. Exits for every delivered pair, now, while the collider still lives (its handle still
  //    resolves during these calls, so receivers may look at it).
  const std::vector<uint32_t> partners = _slots[slot].Partners;
  for (uint32_t partner : partners) {
    auto it = _pairs.find(PairKey(slot, partner));
    if (it == _pairs.end()) continue;  // a callback below already ended it
    const Kind kind = it->second.Trigger ? Kind::TriggerExit : Kind::CollisionExit;
    ErasePair(slot, partner);
    Collider2D* other = _slots[partner].Collider;
    if (!other || !deliverExits) continue;
    const std::uint64_t otherHandle = HandleOf(*other);
    if (Notify(kind, otherHandle, handle, nullptr, false)) Notify(kind, handle, otherHandle, nullptr, true);
  }

  // 3. The handle dies: any record still naming it is skipped from now on.
  _slots[slot].Collider = nullptr;
  _slots[slot].Partners.clear();
  ++_slots[slot].Generation;
  _freeSlots.push_back(slot);
}

void Physics2DWorld::RefreshCollider(Collider2D& collider) {
  if (collider._world != this || !collider._fixture) return;
  // Box2D does not re-begin a contact whose sensor flag changes: make a new fixture. Its old
  // contacts end now (reported after the next step) and the new ones begin in that step.
  DestroyFixture(collider);
  MarkPending(collider);
}

void Physics2DWorld::RefreshMaterial(Collider2D& collider) {
  if (!collider._fixture) return;
  const PhysicsMaterial2D material = collider.Material();
  collider._fixture->SetFriction(material.Friction);
  collider._fixture->SetRestitution(material.Bounciness);
}

void Physics2DWorld::ReshapeCollider(Collider2D& collider) {
  if (collider._world != this || !collider._fixture) return;  // a pending one is built with the new values
  b2Fixture* fixture = collider._fixture;
  b2Body* host = fixture->GetBody();
  bool touching = false;
  for (b2ContactEdge* edge = host->GetContactList(); edge && !touching; edge = edge->next) {
    const b2Contact* c = edge->contact;
    touching = c->IsTouching() && (c->GetFixtureA() == fixture || c->GetFixtureB() == fixture);
  }
  if (!touching) {
    // Nothing to keep: a new fixture at the next sync costs only this one.
    DestroyFixture(collider);
    MarkPending(collider);
    return;
  }
  // Keep its contacts: change the shape in place and let Box2D re-place every fixture of the host.
  collider.BuildShape(collider._anchor->ToBody, *static_cast<b2PolygonShape*>(fixture->GetShape()));
  host->SetTransform(host->GetPosition(), host->GetAngle());
  if (collider._anchor->Body) ApplyMass(*collider._anchor->Body);
}

// ---------------------------------------------------------------------------------------------
// Queries

Collider2D* Physics2DWorld::OverlapPoint(glm::vec2 worldPoint) const {
  const_cast<Physics2DWorld*>(this)->FlushPending();
  struct Query final : b2QueryCallback {
    b2Vec2 Point;
    const Physics2DWorld* World = nullptr;
    Collider2D* Found = nullptr;
    bool ReportFixture(b2Fixture* fixture) override {
      // World is set before the query runs (see below); the analyser only sees the initialiser.
      // cppcheck-suppress nullPointer
      Collider2D* c = World->Resolve(fixture->GetUserData().pointer);
      if (c && c->_collides && fixture->TestPoint(Point)) {
        Found = c;
        return false;
      }
      return true;
    }
  } query;
  query.Point = ToB2(worldPoint);
  query.World = this;
  b2AABB box;
  box.lowerBound = query.Point - b2Vec2(0.001f, 0.001f);
  box.upperBound = query.Point + b2Vec2(0.001f, 0.001f);
  _world->QueryAABB(&query, box);
  return query.Found;
}

}  // namespace engine
