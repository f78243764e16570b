#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/constants.hpp>
#include <glm/gtx/norm.hpp>
#include <string>
#include <vector>

#include "engine/physics3d/BoxCollider.h"
#include "engine/physics3d/Collision.h"
#include "engine/physics3d/Physics3DRegistration.h"
#include "engine/physics3d/Physics3DWorld.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/scene/SceneObject.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::BoxCollider;
using engine::Collider;
using engine::Collision;
using engine::ForceMode;
using engine::Physics3DWorld;
using engine::Rigidbody;
using engine::SceneObject;
using ::testing::ElementsAre;

constexpr float kDt = 0.02f;

// Writes every contact callback it gets as "<kind> <other object's name>".
class Recorder : public engine::Component {
 public:
  void OnCollisionEnter(const Collision& c) override {
    log.push_back("collision-enter " + c.OtherCollider->Object().Name());
    lastEnter = c;
  }
  void OnCollisionExit(const Collision& c) override {
    log.push_back("collision-exit " + c.OtherCollider->Object().Name());
  }
  void OnTriggerEnter(Collider& other) override { log.push_back("trigger-enter " + other.Object().Name()); }
  void OnTriggerExit(Collider& other) override { log.push_back("trigger-exit " + other.Object().Name()); }
  std::vector<std::string> log;
  Collision lastEnter;
};

class Physics3DTest : public ::testing::Test {
 protected:
  // A box object at `position`; with `mass` > 0 it gets a Rigidbody first.
  SceneObject& Box(const std::string& name, glm::vec3 position, glm::vec3 size = glm::vec3(1.0f),
                   float mass = 0.0f, engine::Transform* parent = nullptr) {
    SceneObject& o = scene.CreateObject(name, parent);
    o.GetTransform().SetPosition(position);
    if (mass > 0.0f) o.AddComponent<Rigidbody>().SetMass(mass);
    o.AddComponent<BoxCollider>().SetSize(size);
    return o;
  }
  Rigidbody& FreeBody(const std::string& name, glm::vec3 position, float mass = 1.0f) {
    Rigidbody& body = *Box(name, position, glm::vec3(1.0f), mass).GetComponent<Rigidbody>();
    body.SetUseGravity(false);
    return body;
  }
  void Step(int count = 1) {
    for (int i = 0; i < count; ++i) physics.FixedStep(kDt);
  }

  testing_support::TestWorld world;
  engine::Scene& scene = world.GetScene();
  Physics3DWorld& physics = Physics3DWorld::Of(scene);
};

// ---------------------------------------------------------------- forces

struct ForceCase {
  ForceMode mode;
  float now;        // velocity change right after the call
  float afterStep;  // velocity after one step
};

TEST_F(Physics3DTest, ForceModesChangeVelocityByMassAndStep) {
  // Mass 2, push 4 along x, one step of 0.02 s.
  const ForceCase cases[] = {
      {ForceMode::Force, 0.0f, 4.0f / 2.0f * kDt},
      {ForceMode::Acceleration, 0.0f, 4.0f * kDt},
      {ForceMode::Impulse, 2.0f, 2.0f},
      {ForceMode::VelocityChange, 4.0f, 4.0f},
  };
  for (const ForceCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    Rigidbody& body = FreeBody("body", glm::vec3(0.0f), 2.0f);
    body.SetAngularDrag(0.0f);
    body.AddForce(glm::vec3(2.0f, 0.0f, 0.0f), c.mode);
    body.AddForce(glm::vec3(2.0f, 0.0f, 0.0f), c.mode);  // calls before a step add up
    EXPECT_NEAR(body.Velocity().x, c.now, 1e-6f);
    Step();
    EXPECT_NEAR(body.Velocity().x, c.afterStep, 1e-5f);
    EXPECT_NEAR(body.GetTransform().Position().x, c.afterStep * kDt, 1e-6f);
    // Continuous pushes last one step only.
    Step();
    EXPECT_NEAR(body.Velocity().x, c.afterStep, 1e-5f);
    EXPECT_FLOAT_EQ(body.Velocity().y, 0.0f);
    scene.DestroyImmediate(body.Object());
  }
}

TEST_F(Physics3DTest, TorqueModesSpinThroughTheBoxInertia) {
  // Box 1 x 2 x 3 of mass 2: inertia m/12 (y²+z², x²+z², x²+y²).
  const glm::vec3 inertia = 2.0f / 12.0f * glm::vec3(13.0f, 10.0f, 5.0f);
  const ForceCase cases[] = {
      {ForceMode::Force, 0.0f, 5.0f / inertia.z * kDt},
      {ForceMode::Acceleration, 0.0f, 5.0f * kDt},
      {ForceMode::Impulse, 5.0f / inertia.z, 5.0f / inertia.z},
      {ForceMode::VelocityChange, 5.0f, 5.0f},
  };
  for (const ForceCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    SceneObject& o = Box("box", glm::vec3(0.0f), glm::vec3(1.0f, 2.0f, 3.0f), 2.0f);
    Rigidbody& body = *o.GetComponent<Rigidbody>();
    body.SetUseGravity(false);
    body.SetAngularDrag(0.0f);
    EXPECT_NEAR(body.InertiaTensor().x, inertia.x, 1e-4f);
    EXPECT_NEAR(body.InertiaTensor().y, inertia.y, 1e-4f);
    EXPECT_NEAR(body.InertiaTensor().z, inertia.z, 1e-4f);
    body.AddTorque(glm::vec3(0.0f, 0.0f, 5.0f), c.mode);
    EXPECT_NEAR(body.AngularVelocity().z, c.now, 1e-5f);
    Step();
    EXPECT_NEAR(body.AngularVelocity().z, c.afterStep, 1e-4f);
    EXPECT_NEAR(glm::length(glm::vec2(body.AngularVelocity())), 0.0f, 1e-6f);
    EXPECT_EQ(body.Velocity(), glm::vec3(0.0f));  // a torque does not move the centre
    scene.DestroyImmediate(o);
  }
}

TEST_F(Physics3DTest, AngularVelocitySpinsTheTransform) {
  Rigidbody& body = FreeBody("spinner", glm::vec3(0.0f));
  body.SetAngularDrag(0.0f);
  body.SetAngularVelocity(glm::vec3(0.0f, 0.0f, glm::half_pi<float>()));
  Step(50);  // a quarter turn about z in one second
  const glm::vec3 right = body.GetTransform().Right();
  EXPECT_NEAR(right.x, 0.0f, 1e-3f);
  EXPECT_NEAR(right.y, 1.0f, 1e-3f);
  EXPECT_NEAR(body.AngularVelocity().z, glm::half_pi<float>(), 1e-5f);
}

TEST_F(Physics3DTest, ExplosionPushesAwayWithLinearFalloff) {
  struct Case {
    glm::vec3 at;
    float upwards;
    glm::vec3 expected;
  };
  const float r = std::sqrt(0.5f);
  const Case cases[] = {
      {{3, 0, 0}, 0.0f, {5, 0, 0}},          // half way out: half the force
      {{0, 0, -1.5f}, 0.0f, {0, 0, -7.5f}},  // a quarter of the way
      {{7, 0, 0}, 0.0f, {0, 0, 0}},          // beyond the radius
      {{3, 0, 0}, 3.0f, {5 * r, 5 * r, 0}},  // pushed from 3 below: tilted up by 45°
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at.x + c.at.z + c.upwards);
    Rigidbody& body = FreeBody("piece", c.at);
    body.AddExplosionForce(10.0f, glm::vec3(0.0f), 6.0f, c.upwards, ForceMode::Impulse);
    EXPECT_NEAR(glm::distance(body.Velocity(), c.expected), 0.0f, 1e-5f);
    scene.DestroyImmediate(body.Object());
  }
}

// ---------------------------------------------------------------- drag and gravity

TEST_F(Physics3DTest, DragScalesVelocityByOneOverOnePlusDragDtEachStep) {
  for (float drag : {0.0f, 1.0f, 5.0f}) {
    SCOPED_TRACE(drag);
    Rigidbody& body = FreeBody("body", glm::vec3(0.0f));
    body.SetDrag(drag);
    body.SetAngularDrag(drag);
    body.SetVelocity({10.0f, 0.0f, 0.0f});
    body.SetAngularVelocity({0.0f, 2.0f, 0.0f});
    Step(10);
    const float keep = std::pow(1.0f / (1.0f + drag * kDt), 10.0f);
    EXPECT_NEAR(body.Velocity().x, 10.0f * keep, 1e-4f);
    EXPECT_NEAR(body.AngularVelocity().y, 2.0f * keep, 1e-5f);
    scene.DestroyImmediate(body.Object());
  }
}

TEST_F(Physics3DTest, DragActsBeforeTheStepsForces) {
  // From rest, the first step's gravity arrives undamped; the next step damps it.
  Rigidbody& body = *Box("body", glm::vec3(0.0f), glm::vec3(1.0f), 1.0f).GetComponent<Rigidbody>();
  body.SetDrag(10.0f);
  Step();
  const float g = -9.81f * kDt;
  EXPECT_NEAR(body.Velocity().y, g, 1e-5f);
  Step();
  EXPECT_NEAR(body.Velocity().y, g / (1.0f + 10.0f * kDt) + g, 1e-5f);
}

TEST_F(Physics3DTest, GravityIsPerBodyAndFollowsTheWorld) {
  Rigidbody& falling = *Box("falling", {0, 0, 0}, glm::vec3(1.0f), 1.0f).GetComponent<Rigidbody>();
  Rigidbody& floating = FreeBody("floating", {10, 0, 0});
  Step(50);
  // Semi-implicit Euler: v = g t, y = g dt² n (n + 1) / 2.
  EXPECT_NEAR(falling.Velocity().y, -9.81f, 1e-3f);
  EXPECT_NEAR(falling.GetTransform().Position().y, -9.81f * kDt * kDt * 50 * 51 / 2, 1e-3f);
  EXPECT_EQ(floating.GetTransform().Position(), glm::vec3(10, 0, 0));
  EXPECT_EQ(floating.Velocity(), glm::vec3(0.0f));

  // Switched off in flight: the velocity stays as it was.
  falling.SetUseGravity(false);
  Step(10);
  EXPECT_NEAR(falling.Velocity().y, -9.81f, 1e-3f);

  physics.SetGravity({0.0f, 0.0f, 2.0f});
  floating.SetUseGravity(true);
  Step(50);
  EXPECT_NEAR(floating.Velocity().z, 2.0f, 1e-4f);
  EXPECT_NEAR(falling.Velocity().y, -9.81f, 1e-3f);
  EXPECT_NEAR(falling.Velocity().z, 0.0f, 1e-6f);
}

TEST_F(Physics3DTest, KinematicBodiesFollowTheirTransformOnly) {
  Rigidbody& body = *Box("platform", {0, 5, 0}, glm::vec3(1.0f), 1.0f).GetComponent<Rigidbody>();
  body.SetIsKinematic(true);
  body.AddForce({100, 0, 0}, ForceMode::Impulse);
  body.SetVelocity({0, 3, 0});
  Step(20);
  EXPECT_EQ(body.GetTransform().Position(), glm::vec3(0, 5, 0));
  body.GetTransform().SetPosition({1, 2, 3});
  Step();
  EXPECT_EQ(body.Position(), glm::vec3(1, 2, 3));

  // Made dynamic again, it falls from where it stands.
  body.SetIsKinematic(false);
  Step(5);
  EXPECT_LT(body.GetTransform().Position().y, 2.0f);
  EXPECT_LT(body.Velocity().y, 0.0f);
}

TEST_F(Physics3DTest, DisabledBodyHoldsStillAndResumesWithItsVelocity) {
  Rigidbody& body = FreeBody("body", {0, 0, 0});
  body.SetVelocity({1, 0, 0});
  Step(5);
  body.SetEnabled(false);
  const glm::vec3 held = body.GetTransform().Position();
  Step(5);
  EXPECT_FALSE(body.IsSimulated());
  EXPECT_EQ(body.GetTransform().Position(), held);
  body.SetEnabled(true);
  Step(5);
  EXPECT_TRUE(body.IsSimulated());
  EXPECT_NEAR(body.GetTransform().Position().x, held.x + 5 * kDt, 1e-5f);

  // The same when the activity comes from above (as debris waits under an inactive parent), or
  // from being destroyed: the world hears of each without asking every body every step.
  engine::SceneObject& holder = scene.CreateObject("holder");
  body.GetTransform().SetParent(&holder.GetTransform());
  holder.SetActive(false);
  Step();
  EXPECT_FALSE(body.IsSimulated());
  holder.SetActive(true);
  Step();
  EXPECT_TRUE(body.IsSimulated());
  engine::SceneObject& inactive = scene.CreateObject("inactive");
  inactive.SetActive(false);
  body.GetTransform().SetParent(&inactive.GetTransform());
  Step();
  EXPECT_FALSE(body.IsSimulated());
  body.GetTransform().SetParent(&holder.GetTransform());
  Step();
  EXPECT_TRUE(body.IsSimulated());
  scene.Destroy(body.Object());
  Step();
  EXPECT_FALSE(body.IsSimulated()) << "a body waiting to be destroyed still stepped";
}

TEST_F(Physics3DTest, AWorldWithEveryPartParkedStillHearsEachPartComeBack) {
  // Nothing in the Bullet world and nothing attached: the step then skips its walks over the
  // parked parts, and must still pick up each way a part can come back (or a new one).
  struct Case {
    const char* name;
    bool body;  // the part is a lone body (no collider); else a lone static collider
    void (*park)(SceneObject& part, SceneObject& holder);
    void (*wake)(SceneObject& part, SceneObject& holder);
  };
  auto disable = [](SceneObject& part, SceneObject&) {
    for (const auto& c : part.Components()) c->SetEnabled(false);
  };
  auto enable = [](SceneObject& part, SceneObject&) {
    for (const auto& c : part.Components()) c->SetEnabled(true);
  };
  auto deactivate = [](SceneObject&, SceneObject& holder) { holder.SetActive(false); };
  auto activate = [](SceneObject&, SceneObject& holder) { holder.SetActive(true); };
  auto leave = [](SceneObject& part, SceneObject&) { part.GetTransform().SetParent(nullptr); };
  const Case cases[] = {
      {"body enabled", true, disable, enable},
      {"body's parent activated", true, deactivate, activate},
      {"body moved out of an inactive parent", true, deactivate, leave},
      {"collider enabled", false, disable, enable},
      {"collider's parent activated", false, deactivate, activate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject& holder = scene.CreateObject("holder");
    SceneObject& part = scene.CreateObject("part", &holder.GetTransform());
    part.GetTransform().SetPosition({0, 3, 0});
    Rigidbody* body = c.body ? &part.AddComponent<Rigidbody>() : nullptr;
    Collider* collider = c.body ? nullptr : &part.AddComponent<BoxCollider>();
    if (body) body->SetUseGravity(false);
    auto simulated = [&] { return body ? body->IsSimulated() : collider->IsSimulated(); };
    c.park(part, holder);
    Step(3);
    ASSERT_FALSE(simulated());
    // Moved while parked: it comes back where it now stands.
    part.GetTransform().SetPosition({2, 3, 0});
    Step(3);
    c.wake(part, holder);
    Step();
    EXPECT_TRUE(simulated());
    if (body) {
      body->SetVelocity({1, 0, 0});
      Step();
      EXPECT_NEAR(part.GetTransform().Position().x, 2.0f + kDt, 1e-5f);
    }
    scene.DestroyImmediate(holder);
    Step();
  }
  // One made while the world is parked takes part at once.
  Rigidbody& late = FreeBody("late", {0, 0, 0});
  Step();
  EXPECT_TRUE(late.IsSimulated());
}

TEST_F(Physics3DTest, PartsLeavingBetweenQuietStepsAreNotSteppedFromAStaleList) {
  // Steps with no part told of a change walk only what is in the world; what leaves it between
  // such steps (destroyed outright, removed, being destroyed) must not be walked again, and what
  // stays goes on moving.
  Rigidbody& stays = FreeBody("stays", {0, 0, 0});
  Rigidbody& destroyed = FreeBody("destroyed", {5, 0, 0});
  Rigidbody& stripped = FreeBody("stripped", {10, 0, 0});
  Rigidbody& going = FreeBody("going", {15, 0, 0});
  for (Rigidbody* body : {&stays, &destroyed, &stripped, &going}) body->SetVelocity({0, 1, 0});
  SceneObject& trigger = Box("trigger", {20, 0, 0});
  trigger.GetComponent<BoxCollider>()->SetIsTrigger(true);
  Step(3);
  const float before = stays.GetTransform().Position().y;
  scene.DestroyImmediate(destroyed.Object());
  scene.DestroyImmediate(trigger);
  Step();
  scene.DestroyComponent(*stripped.Object().GetComponent<BoxCollider>());  // the body stays
  scene.FlushDestroyed();
  scene.Destroy(going.Object());
  Step();
  EXPECT_FALSE(going.IsSimulated()) << "a body waiting to be destroyed still stepped";
  EXPECT_TRUE(stripped.IsSimulated());
  EXPECT_TRUE(stays.IsSimulated());
  EXPECT_NEAR(stays.GetTransform().Position().y, before + 2 * kDt, 1e-5f);
  EXPECT_EQ(physics.BodyCount(), 3u);
}

// ---------------------------------------------------------------- world shift

TEST(Physics3DShiftTest, ShiftingTheWorldMovesFlyingBodiesByTheOffsetKeepingVelocity) {
  // Two identical worlds; one is shifted part way. Roots and a body under a moving parent (as the
  // pieces of a digger hang under its root) both move.
  struct Run {
    testing_support::TestWorld world;
    Rigidbody* loose = nullptr;
    Rigidbody* child = nullptr;
    SceneObject* root = nullptr;
    SceneObject* floor = nullptr;
    void Build() {
      engine::Scene& scene = world.GetScene();
      SceneObject& l = scene.CreateObject("loose");
      l.GetTransform().SetPosition({0, 10, 0});
      loose = &l.AddComponent<Rigidbody>();
      l.AddComponent<BoxCollider>();
      loose->SetVelocity({3, 4, 0});
      root = &scene.CreateObject("root");
      root->GetTransform().SetPosition({20, 10, 0});
      SceneObject& c = scene.CreateObject("piece", &root->GetTransform());
      c.GetTransform().SetLocalPosition({1, 0, 0});
      child = &c.AddComponent<Rigidbody>();
      c.AddComponent<BoxCollider>().SetSize(glm::vec3(0.5f));
      child->SetAngularVelocity({0, 0, 2});
      child->SetVelocity({-1, 6, 2});
      floor = &scene.CreateObject("floor");
      floor->GetTransform().SetPosition({0, -50, 0});
      floor->AddComponent<BoxCollider>().SetSize({1000, 1, 1000});
    }
    void Step(int n) {
      for (int i = 0; i < n; ++i) Physics3DWorld::Of(world.GetScene()).FixedStep(kDt);
    }
  };
  Run plain, shifted;
  plain.Build();
  shifted.Build();
  plain.Step(10);
  shifted.Step(10);
  const glm::vec3 offset(-16, 0, 8);
  for (SceneObject* o : {&shifted.loose->Object(), shifted.root, shifted.floor})
    o->GetTransform().Translate(offset);
  plain.Step(30);
  shifted.Step(30);
  for (auto [a, b] : {std::pair{plain.loose, shifted.loose}, std::pair{plain.child, shifted.child}}) {
    EXPECT_NEAR(glm::distance(a->GetTransform().Position() + offset, b->GetTransform().Position()), 0.0f,
                1e-4f);
    EXPECT_NEAR(glm::distance(a->Velocity(), b->Velocity()), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(a->AngularVelocity(), b->AngularVelocity()), 0.0f, 1e-5f);
  }
  EXPECT_GT(glm::length(plain.loose->Velocity() - glm::vec3(3, 4, 0)), 1.0f);  // it did fly meanwhile
}

// ---------------------------------------------------------------- contacts

TEST_F(Physics3DTest, BodyPassingThroughTriggerEntersAndExitsOnce) {
  SceneObject& gate = Box("gate", {0, 0, 0}, {1, 4, 4});
  gate.GetComponent<BoxCollider>()->SetIsTrigger(true);
  auto& gateLog = gate.AddComponent<Recorder>();
  Rigidbody& body = FreeBody("ball", {-3, 0, 0});
  auto& ballLog = body.Object().AddComponent<Recorder>();
  body.SetVelocity({5, 0, 0});

  bool touchedMidway = false;
  for (int i = 0; i < 60; ++i) {
    Step();
    if (std::abs(body.GetTransform().Position().x) < 0.2f) {
      touchedMidway =
          physics.AreTouching(*gate.GetComponent<BoxCollider>(), *body.Object().GetComponent<BoxCollider>());
    }
  }
  EXPECT_TRUE(touchedMidway);
  EXPECT_THAT(gateLog.log, ElementsAre("trigger-enter ball", "trigger-exit ball"));
  EXPECT_THAT(ballLog.log, ElementsAre("trigger-enter gate", "trigger-exit gate"));
  // A trigger does not push.
  EXPECT_NEAR(body.Velocity().x, 5.0f, 1e-5f);
  EXPECT_EQ(physics.TouchingPairCount(), 0u);
}

TEST_F(Physics3DTest, TriggerRidingOnABodyDetectsStaticCollidersButNotItsOwnBody) {
  Rigidbody& body = FreeBody("carrier", {-4, 0, 0});
  auto& log = body.Object().AddComponent<Recorder>();
  SceneObject& sensor = scene.CreateObject("sensor", &body.GetTransform());
  // Overlapping the carrier's own box, which must not count.
  sensor.GetTransform().SetLocalPosition({0, 1, 0});
  auto& sensorBox = sensor.AddComponent<BoxCollider>();
  sensorBox.SetIsTrigger(true);
  sensorBox.SetSize(glm::vec3(2.0f));
  SceneObject& post = Box("post", {0, 2, 0}, {0.5f, 0.5f, 0.5f});  // only the sensor's height
  body.SetVelocity({4, 0, 0});
  Step(100);  // 8 m: through the post and out
  // (sensor spans y 0..2 and x ±1; the post x ±0.25 at y 1.75..2.25; the carrier's box stays below)
  EXPECT_EQ(sensor.GetComponent<BoxCollider>()->AttachedRigidbody(), &body);
  // Delivered to the body's object as well as the sensor's; nothing for the body's own solid.
  EXPECT_THAT(log.log, ElementsAre("trigger-enter post", "trigger-exit post"));
  (void)post;
}

// A trigger touches where the boxes themselves overlap, not their bounding boxes: a zone turned
// 45° about z (reaching x = ±0.71 along the axes but only 0.5 along its diagonals) against a small
// solid box on a body, placed directly or as a child of a turned body.
TEST_F(Physics3DTest, ATurnedTriggerTouchesOnlyWhereTheBoxesOverlap) {
  SceneObject& zone = Box("zone", {0, 0, 0}, {1, 1, 1});
  zone.GetTransform().SetRotation(glm::angleAxis(glm::quarter_pi<float>(), glm::vec3(0, 0, 1)));
  auto& zoneBox = *zone.GetComponent<BoxCollider>();
  zoneBox.SetIsTrigger(true);
  struct Case {
    const char* name;
    glm::vec3 bodyPosition;
    float bodyTurnAboutZ;   // radians
    glm::vec3 solidOffset;  // of the solid's child object; zero: on the body's own object
    bool touching;
  };
  const Case cases[] = {
      {"inside the corner of the zone's bounds", {0.6f, 0.6f, 0}, 0, {}, false},
      {"at the zone's tip on x", {0.55f, 0, 0}, 0, {}, true},
      {"beyond the tip", {0.85f, 0, 0}, 0, {}, false},
      {"a child solid reaching the tip", {-0.45f, 0, 0}, 0, {1, 0, 0}, true},
      {"a turned body's child swung onto the tip", {0.55f, -1, 0}, glm::half_pi<float>(), {1, 0, 0}, true},
      {"a turned body's child swung away", {0.55f, 1, 0}, glm::half_pi<float>(), {1, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SceneObject& body = scene.CreateObject("body");
    body.GetTransform().SetPosition(c.bodyPosition);
    body.GetTransform().SetRotation(glm::angleAxis(c.bodyTurnAboutZ, glm::vec3(0, 0, 1)));
    body.AddComponent<Rigidbody>().SetUseGravity(false);
    SceneObject* holder = &body;
    if (c.solidOffset != glm::vec3(0.0f)) {
      holder = &scene.CreateObject("solid", &body.GetTransform());
      holder->GetTransform().SetLocalPosition(c.solidOffset);
    }
    auto& solid = holder->AddComponent<BoxCollider>();
    solid.SetSize(glm::vec3(0.2f));
    Step();
    EXPECT_EQ(physics.AreTouching(zoneBox, solid), c.touching) << c.name;
    scene.DestroyImmediate(body);
  }
}

TEST_F(Physics3DTest, IgnoredPairsNeverTouchUntilUndoneAndGoWithTheirColliders) {
  // A kinematic block inside a static trigger: touching every step unless told otherwise.
  SceneObject& zone = Box("zone", {0, 0, 0}, {2, 2, 2});
  auto& zoneBox = *zone.GetComponent<BoxCollider>();
  zoneBox.SetIsTrigger(true);
  SceneObject& block = Box("block", {0, 0, 0}, {1, 1, 1}, 1.0f);
  block.GetComponent<Rigidbody>()->SetIsKinematic(true);
  auto& blockBox = *block.GetComponent<BoxCollider>();
  blockBox.SetIsTrigger(true);
  auto& log = zone.AddComponent<Recorder>();

  physics.IgnoreCollision(zoneBox, blockBox);
  EXPECT_TRUE(physics.IsIgnoringCollision(blockBox, zoneBox));
  Step(3);
  EXPECT_FALSE(physics.AreTouching(zoneBox, blockBox));
  // Re-attached (the trigger flag went off and on again): still ignored.
  zoneBox.SetIsTrigger(false);
  zoneBox.SetIsTrigger(true);
  Step(3);
  EXPECT_TRUE(log.log.empty());

  physics.IgnoreCollision(zoneBox, blockBox, false);
  Step(2);
  EXPECT_TRUE(physics.AreTouching(zoneBox, blockBox));
  EXPECT_THAT(log.log, ElementsAre("trigger-enter block"));

  // Ignoring a touching pair drops it at once; destroying one side forgets the entry, so a new
  // collider that takes over its slot is not ignored.
  physics.IgnoreCollision(zoneBox, blockBox);
  EXPECT_FALSE(physics.AreTouching(zoneBox, blockBox));
  scene.DestroyImmediate(block);
  SceneObject& other = Box("other", {0, 0, 0}, {1, 1, 1});
  EXPECT_FALSE(physics.IsIgnoringCollision(zoneBox, *other.GetComponent<BoxCollider>()));
}

TEST_F(Physics3DTest, FallingBoxCollidesWithFloorOnceAndExitsWhenLifted) {
  SceneObject& floor = Box("floor", {0, -0.5f, 0}, {20, 1, 20});
  auto& floorLog = floor.AddComponent<Recorder>();
  SceneObject& crate = Box("crate", {0, 2, 0}, glm::vec3(1.0f), 1.0f);
  auto& crateLog = crate.AddComponent<Recorder>();
  Step(150);  // falls, lands, settles
  EXPECT_THAT(crateLog.log, ElementsAre("collision-enter floor"));
  EXPECT_THAT(floorLog.log, ElementsAre("collision-enter crate"));
  EXPECT_NEAR(crate.GetTransform().Position().y, 0.5f, 0.05f);

  const Collision& hit = crateLog.lastEnter;
  EXPECT_EQ(hit.ThisCollider, crate.GetComponent<BoxCollider>());
  EXPECT_EQ(hit.ThisRigidbody, crate.GetComponent<Rigidbody>());
  EXPECT_EQ(hit.OtherRigidbody, nullptr);
  ASSERT_GE(hit.ContactCount, 1);
  EXPECT_NEAR(hit.Contacts[0].Normal.y, 1.0f, 1e-3f);                      // from the floor towards the crate
  EXPECT_NEAR(hit.RelativeVelocity.y, std::sqrt(2 * 9.81f * 1.5f), 0.3f);  // the impact speed
  EXPECT_NEAR(floorLog.lastEnter.Contacts[0].Normal.y, -1.0f, 1e-3f);

  crate.GetTransform().SetPosition({0, 5, 0});
  Step();
  EXPECT_THAT(crateLog.log, ElementsAre("collision-enter floor", "collision-exit floor"));
  EXPECT_THAT(floorLog.log, ElementsAre("collision-enter crate", "collision-exit crate"));
}

TEST_F(Physics3DTest, RemovingATouchingColliderReportsTheExitAtOnce) {
  SceneObject& floor = Box("floor", {0, -0.5f, 0}, {20, 1, 20});
  auto& floorLog = floor.AddComponent<Recorder>();
  SceneObject& crate = Box("crate", {0, 0.5f, 0}, glm::vec3(1.0f), 1.0f);
  Step(3);
  ASSERT_THAT(floorLog.log, ElementsAre("collision-enter crate"));
  scene.DestroyImmediate(crate);
  EXPECT_THAT(floorLog.log, ElementsAre("collision-enter crate", "collision-exit crate"));
  EXPECT_EQ(physics.TouchingPairCount(), 0u);
  EXPECT_EQ(physics.BodyCount(), 0u);
  EXPECT_EQ(physics.ColliderCount(), 1u);
  Step(3);
  EXPECT_EQ(floorLog.log.size(), 2u);
}

// ---------------------------------------------------------------- lifetime

// Destroys the other object and then its own the first time it is hit.
class Shatterer : public engine::Component {
 public:
  void OnCollisionEnter(const Collision& c) override {
    ++*counter;
    GetScene().DestroyImmediate(c.OtherCollider->Object());
    GetScene().DestroyImmediate(Object());
  }
  int* counter = nullptr;  // must outlive the callbacks, which end with the step
};

TEST_F(Physics3DTest, CallbackDestroyingBothSidesStopsDeliveryForThatPair) {
  // Three crates land at once on one floor; the first crate hit destroys the floor and itself.
  SceneObject& floor = Box("floor", {0, -0.5f, 0}, {20, 1, 20});
  auto& floorLog = floor.AddComponent<Recorder>();
  int calls = 0;
  for (int i = 0; i < 3; ++i) {
    SceneObject& crate = Box("crate" + std::to_string(i), {i * 2.0f, 0.6f, 0}, glm::vec3(1.0f), 1.0f);
    crate.AddComponent<Shatterer>().counter = &calls;
  }
  Step(20);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(scene.FindRootObject("floor"), nullptr);
  EXPECT_EQ(physics.BodyCount(), 2u);
  EXPECT_EQ(physics.TouchingPairCount(), 0u);
  (void)floorLog;
}

// Destroys a named object in its fixed step, during the loop, before the physics step.
class Destroyer : public engine::Component {
 public:
  void FixedUpdate() override {
    if (++steps == 10 && target) {
      GetScene().DestroyImmediate(*target);
      target = nullptr;
    }
  }
  SceneObject* target = nullptr;
  int steps = 0;
};

TEST_F(Physics3DTest, DestroyingBodiesMidFlightInTheFixedStepIsSafe) {
  SceneObject& floor = Box("floor", {0, -0.5f, 0}, {20, 1, 20});
  SceneObject& root = scene.CreateObject("shards");
  for (int i = 0; i < 8; ++i) {
    Box("shard", {i * 0.3f, 1.0f + i * 0.4f, 0}, glm::vec3(0.3f), 0.5f, &root.GetTransform())
        .GetComponent<Rigidbody>()
        ->AddTorque({i, 1, 0}, ForceMode::VelocityChange);
  }
  scene.CreateObject("killer").AddComponent<Destroyer>().target = &root;
  world.Frames(30);
  EXPECT_EQ(physics.BodyCount(), 0u);
  EXPECT_EQ(physics.ColliderCount(), 1u);
  EXPECT_EQ(physics.TouchingPairCount(), 0u);
  // The rest of the frame end: destruction requested at frame end goes the same way.
  SceneObject& late = Box("late", {0, 3, 0}, glm::vec3(1.0f), 1.0f);
  world.Frames(5);
  scene.Destroy(late);
  world.Frames(5);
  EXPECT_EQ(physics.BodyCount(), 0u);
  (void)floor;
}

TEST_F(Physics3DTest, ColliderOutlivingItsBodyBecomesStatic) {
  SceneObject& crate = Box("crate", {0, 5, 0}, glm::vec3(1.0f), 1.0f);
  auto& collider = *crate.GetComponent<BoxCollider>();
  EXPECT_EQ(collider.AttachedRigidbody(), crate.GetComponent<Rigidbody>());
  Step(5);
  scene.DestroyComponent(*crate.GetComponent<Rigidbody>());
  scene.FlushDestroyed();
  EXPECT_EQ(collider.AttachedRigidbody(), nullptr);
  EXPECT_TRUE(collider.IsSimulated());
  const glm::vec3 held = crate.GetTransform().Position();
  // Now a static block: a body dropped on it stops there.
  SceneObject& ball = Box("ball", held + glm::vec3(0, 2, 0), glm::vec3(0.5f), 1.0f);
  Step(100);
  EXPECT_EQ(crate.GetTransform().Position(), held);
  EXPECT_NEAR(ball.GetTransform().Position().y, held.y + 0.75f, 0.05f);
}

TEST_F(Physics3DTest, SceneTeardownWithLiveContactsIsClean) {
  // ASan checks the rest: the world dies after every object, with nothing dangling.
  auto* w = new testing_support::TestWorld();
  engine::Scene& s = w->GetScene();
  SceneObject& floor = s.CreateObject("floor");
  floor.AddComponent<BoxCollider>().SetSize({10, 1, 10});
  floor.AddComponent<Recorder>();
  for (int i = 0; i < 4; ++i) {
    SceneObject& crate = s.CreateObject("crate");
    crate.GetTransform().SetPosition({i * 1.5f, 1.0f, 0});
    crate.AddComponent<Rigidbody>();
    crate.AddComponent<BoxCollider>();
    crate.AddComponent<Recorder>();
  }
  w->Frames(60);
  EXPECT_EQ(Physics3DWorld::Of(s).TouchingPairCount(), 4u);
  delete w;
}

// ---------------------------------------------------------------- templates

TEST(Physics3DTemplateTest, TemplateFieldsBindAndCollidersJoinTheirBody) {
  testing_support::TempDir dir;
  testing_support::TestWorld world(dir.Path());
  engine::RegisterPhysics3DComponents(world.registry);
  // The collider is listed, and so wakes, before the body: the body adopts it.
  dir.Write("Prefabs/Piece.json", R"({
    "name": "Piece", "position": [0, 4, 0],
    "components": [
      {"type": "BoxCollider", "fields": {"_size": [1, 2, 1], "_center": [0, 0, 0]}},
      {"type": "Rigidbody", "fields": {"_mass": 3, "_drag": 0.5, "_angularDrag": 0.25,
                                       "_useGravity": false, "_isKinematic": false}}],
    "children": [
      {"name": "Sensor", "position": [0, 2, 0],
       "components": [{"type": "BoxCollider", "fields": {"_isTrigger": true, "_size": [3, 3, 3]}}]}]
  })");
  SceneObject& piece = world.GetScene().Instantiate("Prefabs/Piece");
  auto* body = piece.GetComponent<Rigidbody>();
  ASSERT_NE(body, nullptr);
  EXPECT_FLOAT_EQ(body->Mass(), 3.0f);
  EXPECT_FLOAT_EQ(body->Drag(), 0.5f);
  EXPECT_FLOAT_EQ(body->AngularDrag(), 0.25f);
  EXPECT_FALSE(body->UseGravity());
  EXPECT_FALSE(body->IsKinematic());
  auto* solid = piece.GetComponent<BoxCollider>();
  EXPECT_EQ(solid->Size(), glm::vec3(1, 2, 1));
  EXPECT_EQ(solid->AttachedRigidbody(), body);
  auto* sensor = piece.GetTransform().Find("Sensor")->Object().GetComponent<BoxCollider>();
  EXPECT_TRUE(sensor->IsTrigger());
  EXPECT_EQ(sensor->AttachedRigidbody(), body);
  // The inertia is the solid box's: the trigger adds nothing.
  EXPECT_NEAR(body->InertiaTensor().x, 3.0f / 12.0f * (4 + 1), 1e-4f);
  world.Frames(10);
  EXPECT_EQ(piece.GetTransform().Position(), glm::vec3(0, 4, 0));
}

}  // namespace
