/*
 * Runs jointed bodies through a real physics world at a fixed step and checks where they end up,
 * when a joint gives way and which callbacks arrive. The fixture builds small boxes in a fresh
 * world for each test; a test adds a joint, sets its fields, then steps, and listener components
 * on the same objects store what the engine reports. Tolerances leave room for the solver, so
 * results are compared as distances, angles and bounds. Cases looped inside one test share a world
 * and must destroy their body before the next begins.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <string>
#include <vector>

#include "engine/physics3d/BoxCollider.h"
#include "engine/physics3d/Collision.h"
#include "engine/physics3d/ConfigurableJoint.h"
#include "engine/physics3d/Physics3DWorld.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/scene/SceneObject.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::BoxCollider;
using engine::Collider;
using engine::Collision;
using engine::ConfigurableJoint;
using engine::JointMotion;
using engine::Physics3DWorld;
using engine::Rigidbody;
using engine::SceneObject;
using ::testing::ElementsAre;

// Fifty steps make one simulated second, so Step(250) below is five seconds.
constexpr float kDt = 0.02f;

class BreakListener : public engine::Component {
 public:
  // Keeps each notice instead of a flag, so a second one for the same break would show in the
  // size.
  void OnJointBreak(float force) override { forces.push_back(force); }
  std::vector<float> forces;
};

// Enter and exit go into one log so their order can be checked; stays arrive step after step and
// are only counted, which keeps that log short.
class StayCounter : public engine::Component {
 public:
  void OnCollisionEnter(const Collision&) override { log.push_back("enter"); }
  void OnCollisionStay(const Collision& c) override {
    ++stays;
    lastStayContacts = c.ContactCount;
  }
  void OnCollisionExit(const Collision&) override { log.push_back("exit"); }
  void OnTriggerEnter(Collider&) override { log.push_back("trigger-enter"); }
  void OnTriggerStay(Collider&) override { ++triggerStays; }
  void OnTriggerExit(Collider&) override { log.push_back("trigger-exit"); }
  std::vector<std::string> log;
  int stays = 0;
  int triggerStays = 0;
  int lastStayContacts = 0;
};

class JointTest : public ::testing::Test {
 protected:
  // The box is 0.5 on each side, so its faces lie 0.25 from `position`. The scene object owns the
  // returned body, and the reference dies with that object.
  Rigidbody& Body(const std::string& name, glm::vec3 position, float mass = 1.0f) {
    SceneObject& o = scene.CreateObject(name);
    o.GetTransform().SetPosition(position);
    Rigidbody& body = o.AddComponent<Rigidbody>();
    body.SetMass(mass);
    o.AddComponent<BoxCollider>().SetSize(glm::vec3(0.5f));
    return body;
  }
  void Step(int count = 1) {
    for (int i = 0; i < count; ++i) physics.FixedStep(kDt);
  }
  // For unit quaternions the dot product is the cosine of half the angle: 90 degrees apart gives
  // 0.707, acos gives 45, doubled 90. fabs is needed because q and -q are the same rotation, and
  // min because rounding just above 1 would make acos return NaN.
  float AngleTo(const glm::quat& a, const glm::quat& b) {
    return glm::degrees(2.0f * std::acos(std::min(1.0f, std::fabs(glm::dot(a, b)))));
  }

  // Members initialise in declaration order: `scene` is taken from `world` and `physics` from
  // `scene`, so these three must stay in this order.
  testing_support::TestWorld world;
  engine::Scene& scene = world.GetScene();
  Physics3DWorld& physics = Physics3DWorld::Of(scene);
};

TEST_F(JointTest, DrivenJointSettlesAtItsTargetRotation) {
  struct Case {
    glm::vec3 axis;
    float degrees;
  };
  for (const Case c : {Case{{0, 1, 0}, 45.0f}, Case{{1, 0, 0}, -30.0f}, Case{{0, 0, 1}, 60.0f}}) {
    Rigidbody& body = Body("driven", {0, 2, 0});
    body.SetUseGravity(false);
    auto& joint = body.Object().AddComponent<ConfigurableJoint>();
    joint.TargetRotation = glm::angleAxis(glm::radians(c.degrees), c.axis);
    joint.SetAngularDrive({40.0f, 4.0f});
    Step(250);
    // Unity's meaning: the body turns to the inverse of the target.
    const glm::quat wanted = glm::inverse(joint.TargetRotation);
    // A body turned to the target itself would miss by twice the angle, 60 degrees even in the -30
    // case, far outside the 1 degree allowed.
    EXPECT_LT(AngleTo(body.Rotation(), wanted), 1.0f) << c.degrees << " about " << c.axis.x << c.axis.y << c.axis.z;
    // Linear axes are locked: it turned on the spot.
    EXPECT_LT(glm::distance(body.Position(), glm::vec3(0, 2, 0)), 1e-3f);
    scene.DestroyImmediate(body.Object());
  }
}

TEST_F(JointTest, DriveTargetIsRelativeToTheConnectedBody) {
  Rigidbody& base = Body("base", {0, 0, 0});
  base.SetIsKinematic(true);
  base.GetTransform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
  Rigidbody& arm = Body("arm", {0, 1, 0});
  arm.SetUseGravity(false);
  // Starts the arm aligned with the base before the joint exists, so the target is measured from a
  // relative rotation of zero.
  arm.GetTransform().SetRotation(base.GetTransform().Rotation());
  auto& joint = arm.Object().AddComponent<ConfigurableJoint>();
  joint.SetConnectedBody(&base);
  joint.TargetRotation = glm::angleAxis(glm::radians(40.0f), glm::vec3(0, 1, 0));
  joint.SetAngularDrive({40.0f, 4.0f});
  Step(250);
  // The base's rotation stands on the left, so the turn is about the base's own y axis, which its
  // 90 degree roll has laid along world -x. A drive working in world axes would fail here.
  EXPECT_LT(AngleTo(arm.Rotation(), base.Rotation() * glm::inverse(joint.TargetRotation)), 1.0f);
}

TEST_F(JointTest, JointBreaksAboveItsBreakForceAndRaisesTheNoticeOnce) {
  // A 1 kg box hangs from the world: the joint carries its weight, 9.81 N.
  struct Case {
    float breakForce;
    bool breaks;
  };
  // The limits lie on either side of the 9.81 N load: 5 must give way, 30 must hold.
  for (const Case c : {Case{5.0f, true}, Case{30.0f, false}}) {
    Rigidbody& body = Body("hanging", {0, 3, 0});
    auto& joint = body.Object().AddComponent<ConfigurableJoint>();
    joint.Anchor = {0, 0.5f, 0};
    joint.BreakForce = c.breakForce;
    auto& listener = body.Object().AddComponent<BreakListener>();
    // 1.2 seconds: a box freed early falls about 7 m, well past the y = 1 checked below.
    Step(60);
    EXPECT_EQ(joint.IsBroken(), c.breaks) << c.breakForce;
    if (c.breaks) {
      ASSERT_EQ(listener.forces.size(), 1u);
      EXPECT_GT(listener.forces[0], c.breakForce);
      EXPECT_LT(body.Position().y, 1.0f);  // fell
    } else {
      EXPECT_TRUE(listener.forces.empty());
      EXPECT_NEAR(body.Position().y, 3.0f, 0.01f);
      EXPECT_NEAR(glm::length(joint.CurrentForce()), 9.81f, 0.2f);
    }
    scene.DestroyImmediate(body.Object());
  }
}

TEST_F(JointTest, BreakTorqueBreaksATwistedJoint) {
  Rigidbody& body = Body("twisted", {0, 2, 0});
  body.SetUseGravity(false);
  auto& joint = body.Object().AddComponent<ConfigurableJoint>();
  // With all three angular axes locked the joint has to resist the torque; on a free axis the body
  // would simply spin and load nothing.
  joint.AngularXMotion = joint.AngularYMotion = joint.AngularZMotion = JointMotion::Locked;
  joint.BreakTorque = 2.0f;
  auto& listener = body.Object().AddComponent<BreakListener>();
  Step();
  body.AddTorque({0, 1.0f, 0});  // held
  Step(5);
  EXPECT_FALSE(joint.IsBroken());
  body.AddTorque({0, 50.0f, 0});
  Step(5);
  EXPECT_TRUE(joint.IsBroken());
  EXPECT_EQ(listener.forces.size(), 1u);
}

TEST_F(JointTest, ChainHoldsUntilABlastAndSurvivesItsLinksDying) {
  // Three links, each hanging from the one above; the top one from the world.
  Rigidbody* above = nullptr;
  std::vector<Rigidbody*> links;
  for (int i = 0; i < 3; ++i) {
    Rigidbody& link = Body("link" + std::to_string(i), {0, 5.0f - 0.6f * static_cast<float>(i), 0});
    auto& joint = link.Object().AddComponent<ConfigurableJoint>();
    // Half the 0.6 spacing, so each joint sits midway between two link centres. The top one, with
    // no body above, is held at y = 5.3.
    joint.Anchor = {0, 0.3f, 0};
    joint.SetConnectedBody(above);
    // The top joint carries all three links, about 29 N, so the chain's own weight is far from
    // breaking it.
    joint.BreakForce = 200.0f;
    links.push_back(&link);
    above = &link;
  }
  Step(50);
  EXPECT_NEAR(links[2]->Position().y, 5.0f - 1.2f, 0.05f);
  // The push fades linearly with distance: the bottom link, 0.8 from the blast, gets 5000 * 0.92 =
  // 4600 and the top one, 2 away, 4000.
  for (Rigidbody* link : links) link->AddExplosionForce(5000.0f, {0.0f, 3.0f, 0.0f}, 10.0f, 0.0f, engine::ForceMode::Impulse);
  Step(10);
  int broken = 0;
  for (Rigidbody* link : links) broken += link->Object().GetComponent<ConfigurableJoint>()->IsBroken() ? 1 : 0;
  // Which joints give way is left open; one is enough.
  EXPECT_GE(broken, 1);

  // Destroying a body another joint is connected to leaves that joint holding to the world.
  Rigidbody& a = Body("a", {5, 5, 0});
  Rigidbody& b = Body("b", {5, 4.4f, 0});
  auto& joint = b.Object().AddComponent<ConfigurableJoint>();
  joint.Anchor = {0, 0.3f, 0};
  joint.SetConnectedBody(&a);
  a.SetIsKinematic(true);
  Step(5);
  // `joint` lives on b's object, so the reference stays valid after a is gone.
  scene.DestroyImmediate(a.Object());
  EXPECT_EQ(joint.ConnectedBody(), nullptr);
  Step(50);
  // Without a hold, b would have dropped almost 5 m in this second.
  EXPECT_NEAR(b.Position().y, 4.4f, 0.05f);
}

TEST_F(JointTest, StayIsReportedEveryStepBetweenEnterAndExit) {
  SceneObject& floor = scene.CreateObject("floor");
  floor.GetTransform().SetPosition({0, -0.5f, 0});
  floor.AddComponent<BoxCollider>().SetSize({20, 1, 20});
  auto& floorLog = floor.AddComponent<StayCounter>();
  // The floor's top is at y = 0 and the crate's underside too, so they touch from the first step
  // with no fall to wait for.
  Rigidbody& crate = Body("crate", {0, 0.25f, 0});
  auto& crateLog = crate.Object().AddComponent<StayCounter>();
  SceneObject& zone = scene.CreateObject("zone");
  zone.GetTransform().SetPosition({0, 0.25f, 0});
  auto& zoneBox = zone.AddComponent<BoxCollider>();
  zoneBox.SetIsTrigger(true);
  // Spans y -0.75 to 1.25, so the crate lies wholly inside.
  zoneBox.SetSize(glm::vec3(2.0f));

  Step(10);
  EXPECT_THAT(crateLog.log, ElementsAre("enter", "trigger-enter"));
  // Entered on the first step, staying on the nine after it, for both sides.
  EXPECT_EQ(crateLog.stays, 9);
  EXPECT_EQ(floorLog.stays, 9);
  EXPECT_EQ(crateLog.triggerStays, 9);
  EXPECT_GE(crateLog.lastStayContacts, 1);
  // Lifts the crate out of both contacts at once; in three steps it falls only about a centimetre
  // or two, so neither can start again.
  crate.GetTransform().SetPosition({0, 10, 0});
  Step(3);
  EXPECT_THAT(crateLog.log, ElementsAre("enter", "trigger-enter", "exit", "trigger-exit"));
  // Still nine: the step that reports the exit must not count as a stay.
  EXPECT_EQ(crateLog.stays, 9);
}

}  // namespace
