/*
 * Drives the 2D physics layer through a scene and checks what the simulation does to transforms
 * and which contact callbacks reach the objects. A typical test builds objects with the fixture's
 * helpers, advances the world in fixed steps, and compares the text lines that the recorders
 * appended to one shared log. The lines are compared in exact order, so a test empties the log
 * before the step it wants to look at. The expected numbers follow from box half sizes, velocities
 * and the step length. Two tests take other routes: one runs the frame loop, one builds its object
 * from a JSON template.
 */
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/physics2d/BoxCollider2D.h"
#include "engine/physics2d/Collision2D.h"
#include "engine/physics2d/CompositeCollider2D.h"
#include "engine/physics2d/Physics2DRegistration.h"
#include "engine/physics2d/Physics2DWorld.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "tests/support/TestWorld.h"

using namespace engine;

namespace {

// Fifty steps make one simulated second, so after Step(50) a body at 2 units/s has gone 2 units,
// and one step at 5 units/s covers 0.1.
constexpr float kDt = 0.02f;

// Writes every contact callback of its object as one line, and runs optional hooks.
class Recorder : public Component {
 public:
  // The log is held by reference and must outlive the component, which still reports exits while
  // the scene is being torn down.
  explicit Recorder(std::vector<std::string>& log) : _log(log) {}
  void OnCollisionEnter2D(const Collision2D& c) override {
    // The line is written before the hook runs, so an exit that the hook provokes stands after its
    // enter in the log.
    Line("collision enter", *c.OtherCollider);
    // A copy, so a test can read the contact after the step. The collider and rigidbody pointers
    // in it are good only while those objects live.
    last = c;
    if (onCollisionEnter) onCollisionEnter(c);
  }
  void OnCollisionExit2D(const Collision2D& c) override { Line("collision exit", *c.OtherCollider); }
  void OnTriggerEnter2D(Collider2D& other) override {
    Line("trigger enter", other);
    if (onTriggerEnter) onTriggerEnter(other);
  }
  void OnTriggerStay2D(Collider2D& other) override { Line("trigger stay", other); }
  void OnTriggerExit2D(Collider2D& other) override { Line("trigger exit", other); }

  // Both hooks start empty and are tested before use, since calling an empty std::function throws.
  std::function<void(const Collision2D&)> onCollisionEnter;
  std::function<void(Collider2D&)> onTriggerEnter;
  Collision2D last;

 private:
  // The receiver comes first and the other object last: "zone trigger enter m" is what the zone
  // was told about m. Tests rely on this to tell the two sides of a pair apart.
  void Line(const char* what, Collider2D& other) { _log.push_back(Object().Name() + " " + what + " " + other.Object().Name()); }
  std::vector<std::string>& _log;
};

// GoogleTest makes a new fixture for each test, so no log line, layer setting or gravity carries
// over from one test to the next.
class Physics2DTest : public ::testing::Test {
 protected:
  Scene& S() { return tw.GetScene(); }
  Physics2DWorld& World() { return Physics2DWorld::Of(S()); }
  // Steps the physics world directly, without the clock or the frame loop, so the number of steps
  // is exact.
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) World().FixedStep(kDt);
  }
  // Adds no Rigidbody2D, so the collider is static unless an ancestor carries a body. The position
  // is local: under a parent it counts from the parent, not from the world origin.
  SceneObject& Box(const std::string& name, glm::vec2 at, glm::vec2 size, bool trigger = false, Transform* parent = nullptr) {
    SceneObject& o = S().CreateObject(name, parent);
    o.GetTransform().SetLocalPosition({at.x, at.y, 0.0f});
    auto& box = o.AddComponent<BoxCollider2D>(size);
    box.SetIsTrigger(trigger);
    o.AddComponent<Recorder>(log);
    return o;
  }
  // A box with its own body, on a root object. With the default size its half extent is 0.5, which
  // the touching distances in the tests below build on.
  SceneObject& Mover(const std::string& name, glm::vec2 at, glm::vec2 velocity, glm::vec2 size = {1, 1}) {
    SceneObject& o = S().CreateObject(name);
    o.GetTransform().SetLocalPosition({at.x, at.y, 0.0f});
    auto& body = o.AddComponent<Rigidbody2D>();
    body.SetVelocity(velocity);
    o.AddComponent<BoxCollider2D>(size);
    o.AddComponent<Recorder>(log);
    return o;
  }
  // The swap leaves the log empty, so the next call returns just what was reported since this one.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(log);
    return out;
  }

  // Before the world: tearing the scene down reports exits, which the recorders write here.
  std::vector<std::string> log;
  testing_support::TestWorld tw;
};

using Lines = std::vector<std::string>;

TEST_F(Physics2DTest, DefaultGravityIsZeroAndBodiesMoveWithTheirVelocity) {
  SceneObject& o = Mover("m", {0, 0}, {2, 0});
  auto* body = o.GetComponent<Rigidbody2D>();
  body->SetAngularVelocity(90.0f);
  // Drag would slow the spin, and the body would end short of the 90 degrees expected after one
  // second at 90 degrees/s.
  body->SetAngularDrag(0.0f);
  EXPECT_EQ(World().Gravity(), glm::vec2(0.0f));
  Step(50);  // one second
  EXPECT_NEAR(o.GetTransform().Position().x, 2.0f, 1e-4f);
  EXPECT_NEAR(o.GetTransform().Position().y, 0.0f, 1e-6f);
  EXPECT_NEAR(body->Rotation(), 90.0f, 1e-3f);
  // Turning the x axis by the object's rotation checks direction as well as angle: 90 degrees
  // counter-clockwise takes (1, 0) to (0, 1), a clockwise turn would give y = -1.
  const glm::vec3 x = o.GetTransform().Rotation() * glm::vec3(1, 0, 0);
  EXPECT_NEAR(x.y, 1.0f, 1e-4f);
}

TEST_F(Physics2DTest, BodiesFallUnderGravityScaledPerBody) {
  World().SetGravity({0, -10});
  SceneObject& falling = Mover("f", {0, 10}, {0, 0});
  SceneObject& floating = Mover("g", {5, 10}, {0, 0});
  floating.GetComponent<Rigidbody2D>()->SetGravityScale(0.0f);
  // Each step changes the velocity first and then moves by the new velocity. For 50 steps that
  // gives 10 - 0.004 * 1275 = 4.9, where exact integration would give 5.0; the tolerance of 1e-3
  // tells the two apart.
  Step(50);
  // Semi-implicit Euler: y = 10 - g dt^2 n(n+1)/2.
  EXPECT_NEAR(falling.GetTransform().Position().y, 10.0f - 10.0f * kDt * kDt * 50 * 51 / 2, 1e-3f);
  EXPECT_NEAR(falling.GetComponent<Rigidbody2D>()->Velocity().y, -10.0f, 1e-3f);
  EXPECT_FLOAT_EQ(floating.GetTransform().Position().y, 10.0f);
}

TEST_F(Physics2DTest, BodyOnAChildObjectKeepsItsParentSpacePlacement) {
  SceneObject& root = S().CreateObject("root");
  // The parent is off the origin in x and z, so a result written in the wrong space would show:
  // the right one is world x 101 and local x 1.
  root.GetTransform().SetLocalPosition({100, 0, 5});
  SceneObject& child = S().CreateObject("child", &root.GetTransform());
  child.AddComponent<Rigidbody2D>().SetVelocity({1, 0});
  child.AddComponent<BoxCollider2D>();
  Step(50);
  EXPECT_NEAR(child.GetTransform().Position().x, 101.0f, 1e-3f);
  EXPECT_NEAR(child.GetTransform().LocalPosition().x, 1.0f, 1e-3f);
  // Box2D knows only x and y, so the depth must survive the writing back of the body's position.
  EXPECT_FLOAT_EQ(child.GetTransform().Position().z, 5.0f);
}

// A trigger on a child rides with its body unseen by the sync; moved by hand afterwards, even onto
// the very world place it had before the body carried it off, it is placed where it now is.
TEST_F(Physics2DTest, AChildColliderCarriedByItsBodyFollowsAHandMoveLater) {
  SceneObject& body = Mover("body", {0, 0}, {50, 0});
  SceneObject& child = Box("child", {0, 2}, {1, 1}, true, &body.GetTransform());
  auto* trigger = child.GetComponent<BoxCollider2D>();
  Step();  // 50 units a second for one step: the body ends at x = 1 exactly
  // Compared exactly, because the hand move below must bring the child back to precisely world x =
  // 1 - 1 = 0. A place that is merely close would not test the case.
  ASSERT_EQ(body.GetTransform().Position().x, 1.0f);
  EXPECT_NEAR(trigger->GetBounds().Center().x, 1.0f, 1e-5f);
  // The body has to stay at x = 1, or the world positions expected for the child below would
  // drift.
  body.GetComponent<Rigidbody2D>()->SetVelocity({0, 0});
  child.GetTransform().SetLocalPosition({-1, 2, 0});  // world (0, 2), where it was at the first sync
  Step();
  EXPECT_NEAR(trigger->GetBounds().Center().x, 0.0f, 1e-5f);
  EXPECT_NEAR(trigger->GetBounds().Center().y, 2.0f, 1e-5f);
  // Local x 0 under a body at x = 1 gives the world centre (1, -3).
  child.GetTransform().SetLocalPosition({0, -3, 0});
  Step();
  EXPECT_NEAR(trigger->GetBounds().Center().x, 1.0f, 1e-5f);
  EXPECT_NEAR(trigger->GetBounds().Center().y, -3.0f, 1e-5f);
}

TEST_F(Physics2DTest, TriggerReportsEnterThenStayEveryStepThenExit) {
  Box("zone", {0, 0}, {2, 2}, true);
  // The half sizes 1 and 0.5 make the pair touch at a distance of 1.5. From x = -2 at 0.1 a step
  // that takes about five steps.
  SceneObject& m = Mover("m", {-2.0f, 0}, {5, 0});  // touches at x = -1.5, leaves at x = 1.5
  std::vector<Lines> perStep;
  for (int i = 0; i < 50; ++i) {
    Step();
    // Emptying the log after each step keeps the lines of one step together, so index i holds what
    // step i reported.
    perStep.push_back(Take());
  }
  int first = -1, last = -1;
  for (int i = 0; i < 50; ++i) {
    if (!perStep[i].empty() && first < 0) first = i;
    if (!perStep[i].empty()) last = i;
  }
  // Stops here if nothing was reported, as first would still be -1 and would be used as an index
  // below.
  ASSERT_GE(first, 0);
  // The step that starts the overlap reports the first stay too, after the enters of both sides.
  EXPECT_EQ(perStep[first], (Lines{"zone trigger enter m", "m trigger enter zone", "zone trigger stay m", "m trigger stay zone"}));
  for (int i = first + 1; i < last; ++i) {
    EXPECT_EQ(perStep[i], (Lines{"zone trigger stay m", "m trigger stay zone"})) << "step " << i;
  }
  // The step that ends the overlap reports the exits without another stay.
  EXPECT_EQ(perStep[last], (Lines{"zone trigger exit m", "m trigger exit zone"}));
  EXPECT_EQ(World().TouchingPairCount(), 0u);
  // About 3 units at 5 units/s: 30 steps of overlap.
  EXPECT_NEAR(last - first, 30, 2);
  (void)m;
}

TEST_F(Physics2DTest, CollisionReportsEnterWithNormalAndImpactThenExit) {
  Box("wall", {0, 0}, {1, 4});
  SceneObject& m = Mover("m", {-3, 0}, {4, 0});
  auto* rec = m.GetComponent<Recorder>();
  // The boxes touch at x = -1, which is 2 units away at 0.08 a step, so about 25 steps. The loop
  // ends with the first report; the limit of 40 keeps a missing contact from looping forever.
  for (int i = 0; i < 40 && log.empty(); ++i) Step();
  EXPECT_EQ(Take(), (Lines{"wall collision enter m", "m collision enter wall"}));
  EXPECT_EQ(rec->last.OtherCollider->Object().Name(), "wall");
  // The wall has a collider but no body, so there is no rigidbody to report.
  EXPECT_EQ(rec->last.OtherRigidbody, nullptr);
  EXPECT_EQ(rec->last.ThisRigidbody, m.GetComponent<Rigidbody2D>());
  EXPECT_GE(rec->last.ContactCount, 1);
  EXPECT_NEAR(rec->last.Contacts[0].Normal.x, -1.0f, 1e-4f);  // from the wall towards the mover
  EXPECT_LE(rec->last.Contacts[0].Separation, 0.01f);
  // The wall's velocity minus the mover's is 0 - 4 = -4. It is the speed of the approach, from
  // before the contact stops the mover.
  EXPECT_NEAR(rec->last.RelativeVelocity.x, -4.0f, 1e-3f);  // the wall as seen from the mover
  // The wall stops it; sending it back ends the contact.
  EXPECT_LT(m.GetTransform().Position().x, -0.9f);
  m.GetComponent<Rigidbody2D>()->SetVelocity({-4, 0});
  // Five steps at 0.08 take the mover 0.4 units back, well clear of the wall.
  Step(5);
  EXPECT_EQ(Take(), (Lines{"wall collision exit m", "m collision exit wall"}));
}

TEST_F(Physics2DTest, RemovingATouchingColliderReportsTheExitAtOnce) {
  SceneObject& zone = Box("zone", {0, 0}, {2, 2}, true);
  Mover("m", {0, 0}, {0, 0});
  Step();
  EXPECT_EQ(Take().size(), 4u);  // enter, stay on both sides
  // The exit arrives within this call, without waiting for a step. The destroyed zone's own
  // recorder gets no line.
  S().DestroyImmediate(zone);
  EXPECT_EQ(Take(), (Lines{"m trigger exit zone"}));
  // Further steps must not report the same exit a second time.
  Step(3);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(World().TouchingPairCount(), 0u);
}

TEST_F(Physics2DTest, RemovingOnlyTheColliderReportsTheExitToBothObjects) {
  SceneObject& zone = Box("zone", {0, 0}, {2, 2}, true);
  Mover("m", {0, 0}, {0, 0});
  Step();
  Take();
  S().DestroyComponent(*zone.GetComponent<BoxCollider2D>());
  Step();  // a destruction request: no more stays, exit comes when it goes
  EXPECT_TRUE(Take().empty());
  S().FlushDestroyed();
  // Both objects outlive the collider, so both are told. Here m comes first, whereas exits found
  // during a step list the zone first.
  EXPECT_EQ(Take(), (Lines{"m trigger exit zone", "zone trigger exit m"}));
  Step(2);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(World().ColliderCount(), 1u);
}

TEST_F(Physics2DTest, DisablingAColliderReportsTheExitAfterTheNextStepAndEnablingEntersAgain) {
  SceneObject& zone = Box("zone", {0, 0}, {2, 2}, true);
  Mover("m", {0, 0}, {0, 0});
  Step();
  Take();
  // Unlike destruction, disabling sends nothing by itself; the exit is delivered by the next step.
  zone.GetComponent<BoxCollider2D>()->SetEnabled(false);
  Step();
  EXPECT_EQ(Take(), (Lines{"zone trigger exit m", "m trigger exit zone"}));
  Step();
  EXPECT_TRUE(Take().empty());
  zone.GetComponent<BoxCollider2D>()->SetEnabled(true);
  Step();
  // The exit closed the pair, so enabling the collider again starts with a new enter rather than
  // going on with stays.
  EXPECT_EQ(Take(), (Lines{"zone trigger enter m", "m trigger enter zone", "zone trigger stay m", "m trigger stay zone"}));
  zone.SetActive(false);
  Step();
  EXPECT_EQ(Take(), (Lines{"zone trigger exit m", "m trigger exit zone"}));
  // Activity that comes from above: the world hears of it from the colliders, and polls nothing.
  zone.SetActive(true);
  Step();
  EXPECT_EQ(Take(), (Lines{"zone trigger enter m", "m trigger enter zone", "zone trigger stay m", "m trigger stay zone"}));
  SceneObject& holder = S().CreateObject("holder");
  holder.SetActive(false);
  // The zone's own active flag stays true; it goes inactive through its new parent, and that has
  // to end the contact just as well.
  zone.GetTransform().SetParent(&holder.GetTransform());
  Step();
  EXPECT_EQ(Take(), (Lines{"zone trigger exit m", "m trigger exit zone"}));
  holder.SetActive(true);
  Step();
  EXPECT_EQ(Take(), (Lines{"zone trigger enter m", "m trigger enter zone", "zone trigger stay m", "m trigger stay zone"}));
}

TEST_F(Physics2DTest, LayersThatIgnoreEachOtherNeverTouchAndTheMatrixAndLayersCanChangeLive) {
  World().IgnoreLayerCollision(1, 2);
  // Set as (1, 2) and read as (2, 1): the order of the two layers makes no difference.
  EXPECT_TRUE(World().GetIgnoreLayerCollision(2, 1));
  EXPECT_FALSE(World().GetIgnoreLayerCollision(1, 1));
  SceneObject& zone = Box("zone", {0, 0}, {2, 2}, true);
  // The layer is set after the collider exists, so the change has to reach a collider that is
  // already in the world.
  zone.SetLayer(1);
  SceneObject& m = Mover("m", {0, 0}, {0, 0});
  m.SetLayer(2);
  // A solid body on an ignored layer passes through a wall of it.
  SceneObject& wall = Box("wall", {3, 5}, {1, 4});
  wall.SetLayer(1);
  // The wall covers x from 2.5 to 3.5 and would stop the runner at about 2.25. Unhindered, 41
  // steps of 0.1 bring it from 1 to about 5.1, past the 4.0 checked below.
  SceneObject& runner = Mover("runner", {1, 5}, {5, 0}, {0.5f, 0.5f});
  runner.SetLayer(2);
  Step();
  EXPECT_TRUE(Take().empty());
  Step(40);
  EXPECT_TRUE(Take().empty());
  EXPECT_GT(runner.GetTransform().Position().x, 4.0f) << "went through the wall";
  EXPECT_EQ(World().TouchingPairCount(), 0u);

  // Passing false lifts the rule. The zone and m have overlapped all along without moving, so the
  // new contact must come from the changed matrix alone.
  World().IgnoreLayerCollision(1, 2, false);
  Step();
  EXPECT_EQ(Take(), (Lines{"zone trigger enter m", "m trigger enter zone", "zone trigger stay m", "m trigger stay zone"}));
  // Moving an object to an ignored layer ends its contacts after the next step, like disabling.
  World().IgnoreLayerCollision(1, 3);
  m.SetLayer(3);
  Step();
  EXPECT_EQ(Take(), (Lines{"zone trigger exit m", "m trigger exit zone"}));
  // Layer 0 has no rule against the zone's layer 1, so the pair meets again.
  m.SetLayer(0);
  Step();
  EXPECT_EQ(Take(), (Lines{"zone trigger enter m", "m trigger enter zone", "zone trigger stay m", "m trigger stay zone"}));

  // Valid layers run from 0 to kLayerCount - 1, so the count itself is the first value too high.
  EXPECT_THROW(World().IgnoreLayerCollision(0, Physics2DWorld::kLayerCount), std::out_of_range);
  EXPECT_THROW(World().IgnoreLayerCollision(-1, 0), std::out_of_range);
}

TEST_F(Physics2DTest, OnlyAContinuousBodyIsSweptAgainstAThinWall) {
  // 100 units/s: 2 units a step against a wall 0.1 thick. A discrete body (the default) steps over
  // it; a continuous one stops at it; the world sweeps only while some body asks for it.
  Box("wall", {0, 0}, {0.1f, 4});
  // Its centre goes from -3 to -1, 1 and 3. At -1 its right edge is at -0.75 and at 1 its left
  // edge is at 0.75, so no step ends with it overlapping the wall.
  SceneObject& discrete = Mover("discrete", {-3, 0}, {100, 0}, {0.5f, 0.5f});
  Step(3);
  EXPECT_GT(discrete.GetTransform().Position().x, 1.0f) << "a discrete body was swept";
  EXPECT_FALSE(World().Box2DWorld().GetContinuousPhysics());

  // At y = 10 this body is clear of the first wall, which reaches only from -2 to 2.
  SceneObject& swept = Mover("swept", {-3, 10}, {100, 0}, {0.5f, 0.5f});
  Box("wall2", {0, 10}, {0.1f, 4});
  swept.GetComponent<Rigidbody2D>()->SetCollisionDetection(CollisionDetectionMode2D::Continuous);
  Step(3);
  EXPECT_LT(swept.GetTransform().Position().x, 0.0f) << "a continuous body passed through the wall";
  EXPECT_TRUE(World().Box2DWorld().GetContinuousPhysics());
  // With the last body that asked for sweeping back to discrete, the world's own switch must be
  // off again after the next step.
  swept.GetComponent<Rigidbody2D>()->SetCollisionDetection(CollisionDetectionMode2D::Discrete);
  Step();
  EXPECT_FALSE(World().Box2DWorld().GetContinuousPhysics());
}

TEST_F(Physics2DTest, AColliderDestroyedByAnEarlierCallbackIsNeverReported) {
  Box("a", {0, 0}, {2, 2}, true);
  SceneObject& b = Box("b", {0, 0}, {2, 2}, true);
  SceneObject& m = Mover("m", {0, 0}, {0, 0});
  // The callback looks b up by id, because the reference is no longer valid once b has been
  // destroyed.
  const ObjectId bId = b.Id();
  // The first enter anyone gets destroys b, whose enters are queued behind it in the same step.
  bool done = false;
  auto destroyB = [&](Collider2D&) {
    // Several enters call the same hook; just the first one acts.
    if (done) return;
    done = true;
    if (SceneObject* target = S().Find(bId)) S().DestroyImmediate(*target);
  };
  // The hook sits on a and m but not on b. Box2D makes no contact between two static bodies, so
  // the pairs here are a with m and b with m.
  for (SceneObject* o : {&S().FindRootObject("a")->GetTransform().Object(), &m}) {
    o->GetComponent<Recorder>()->onTriggerEnter = destroyB;
  }
  Step();
  const Lines lines = Take();
  for (const std::string& line : lines) {
    // The first check finds b as the other object, at the end of a line; the second finds it as
    // the receiver, since rfind with position 0 matches only at the start.
    EXPECT_EQ(line.find(" b"), std::string::npos) << line;
    EXPECT_NE(line.rfind("b ", 0), 0u) << line;
  }
  // An empty log would pass the loop above without checking a thing.
  EXPECT_FALSE(lines.empty());
  Step(2);
  // Neither the event words nor the names a and m contain the letter b, so a plain search for it
  // is enough.
  for (const std::string& line : Take()) EXPECT_EQ(line.find('b'), std::string::npos) << line;
}

TEST_F(Physics2DTest, ACallbackThatDestroysTheOtherObjectDuringDeliveryIsSafe) {
  SceneObject& wall = Box("wall", {0, 0}, {1, 4});
  SceneObject& m = Mover("m", {-3, 0}, {4, 0});
  const ObjectId wallId = wall.Id();
  // The wall is reported first (it is Box2D's fixture A); it destroys the mover in its callback.
  const ObjectId mId = m.Id();
  wall.GetComponent<Recorder>()->onCollisionEnter = [&](const Collision2D& c) {
    S().DestroyImmediate(c.OtherCollider->Object());
  };
  // Both sides carry the same kind of hook, so the test holds whichever of them is called first.
  m.GetComponent<Recorder>()->onCollisionEnter = [&](const Collision2D& c) {
    S().DestroyImmediate(c.OtherCollider->Object());
  };
  for (int i = 0; i < 40 && log.empty(); ++i) Step();
  const Lines lines = Take();
  // One enter and one exit. A third line would mean that the destroyed object still got its own
  // enter.
  ASSERT_EQ(lines.size(), 2u);
  // Whoever was called first destroyed the other; the exit reaches the caller during its enter.
  const bool wallFirst = lines[0] == "wall collision enter m";
  EXPECT_EQ(lines[1], wallFirst ? "wall collision exit m" : "m collision exit wall");
  EXPECT_EQ(S().Find(wallFirst ? mId : wallId), nullptr);
  EXPECT_EQ(World().TouchingPairCount(), 0u);
  Step(3);
  EXPECT_TRUE(Take().empty());
}

TEST_F(Physics2DTest, MovingTheTransformOfAStaticColliderMovesItAndKeepsItsContacts) {
  SceneObject& worldRoot = S().CreateObject("world");
  Box("zone", {0, 0}, {2, 2}, true, &worldRoot.GetTransform());
  SceneObject& m = Mover("m", {0, 0}, {0, 0});
  m.GetTransform().SetParent(&worldRoot.GetTransform());
  Step();
  Take();
  // The origin shift: the whole world moves by an offset; nothing leaves or enters.
  worldRoot.GetTransform().Translate({-50, 20, 0});
  Step();
  // An exit and enter pair here would mean that the zone and m were moved one after the other,
  // with the contact lost in between.
  EXPECT_EQ(Take(), (Lines{"zone trigger stay m", "m trigger stay zone"}));
  // The zone and m both cover this point, so the test asks only that something is found.
  Collider2D* found = World().OverlapPoint({-50, 20});
  ASSERT_NE(found, nullptr);
  const Bounds2D bounds = S().FindRootObject("world")->GetTransform().GetChild(0)->Object().GetComponent<BoxCollider2D>()->GetBounds();
  EXPECT_NEAR(bounds.Center().x, -50.0f, 1e-4f);
  EXPECT_NEAR(bounds.Center().y, 20.0f, 1e-4f);
  EXPECT_NEAR(bounds.Size().x, 2.0f, 1e-4f);
  EXPECT_EQ(World().OverlapPoint({0, 0}), nullptr);
  EXPECT_NEAR(m.GetTransform().Position().x, -50.0f, 1e-4f);
  // Moving only the static collider away ends the contact.
  worldRoot.GetTransform().GetChild(0)->Translate({10, 0, 0});
  Step();
  EXPECT_EQ(Take(), (Lines{"zone trigger exit m", "m trigger exit zone"}));
}

TEST_F(Physics2DTest, BoxesOnAStaticBodyShareTheCompositeMaterialAndComeAndGoCheaply) {
  SceneObject& container = S().CreateObject("container");
  container.AddComponent<Rigidbody2D>().SetBodyType(RigidbodyType2D::Static);
  // The boxes below set no material themselves and must report this one, although the composite
  // sits on their parent object.
  container.AddComponent<CompositeCollider2D>().SetMaterial({0.1f, 0.5f});
  SceneObject& colliders = S().CreateObject("colliders", &container.GetTransform());
  std::vector<BoxCollider2D*> boxes;
  for (int i = 0; i < 100; ++i) {
    auto& box = colliders.AddComponent<BoxCollider2D>();
    // Box i covers x from i - 0.5 to i + 0.5, so the point 42.2 used below lies in box 42 and in
    // no other.
    box.SetOffset({static_cast<float>(i), 0});
    box.SetSize({1, 1});
    boxes.push_back(&box);
  }
  Step();
  EXPECT_EQ(World().ColliderCount(), 100u);
  EXPECT_EQ(boxes[3]->AttachedRigidbody(), container.GetComponent<Rigidbody2D>());
  EXPECT_FLOAT_EQ(boxes[3]->Material().Friction, 0.1f);
  EXPECT_FLOAT_EQ(boxes[3]->Material().Bounciness, 0.5f);
  EXPECT_NEAR(boxes[42]->GetBounds().Center().x, 42.0f, 1e-4f);
  EXPECT_EQ(World().OverlapPoint({42.2f, 0.2f}), boxes[42]);
  S().DestroyComponent(*boxes[42]);
  S().FlushDestroyed();
  Step();
  EXPECT_EQ(World().ColliderCount(), 99u);
  EXPECT_EQ(World().OverlapPoint({42.2f, 0.2f}), nullptr);
  // The neighbour has to remain in place when one box is taken out.
  EXPECT_EQ(World().OverlapPoint({43.2f, 0.2f}), boxes[43]);
  // A digger bumps into a box of the container.
  SceneObject& m = Mover("m", {10, 3}, {0, -5}, {0.5f, 0.5f});
  for (int i = 0; i < 40 && log.empty(); ++i) Step();
  // The mover spans 9.75 to 10.25, within box 10 alone, so there is one enter. The boxes' object
  // has no recorder and adds no line.
  EXPECT_EQ(Take(), (Lines{"m collision enter colliders"}));
  EXPECT_EQ(m.GetComponent<Recorder>()->last.OtherRigidbody, container.GetComponent<Rigidbody2D>());
  // Shifting the container moves all its boxes with one body.
  container.GetTransform().Translate({0, 100, 0});
  Step();
  EXPECT_EQ(World().OverlapPoint({43.2f, 100.2f}), boxes[43]);
}

TEST_F(Physics2DTest, AColliderWokenBeforeItsBodyMovesOntoIt) {
  SceneObject& o = S().CreateObject("o");
  auto& box = o.AddComponent<BoxCollider2D>();
  EXPECT_EQ(box.AttachedRigidbody(), nullptr);
  auto& body = o.AddComponent<Rigidbody2D>();
  // The collider changes over as soon as the body is added, with no step in between.
  EXPECT_EQ(box.AttachedRigidbody(), &body);
  body.SetVelocity({1, 0});
  Step(50);
  EXPECT_NEAR(box.GetBounds().Center().x, 1.0f, 1e-3f);
  S().DestroyComponent(body);
  S().FlushDestroyed();
  // Without the body the collider stands alone again, but where the body carried it, at x = 1, not
  // where it began.
  EXPECT_EQ(box.AttachedRigidbody(), nullptr);
  Step();
  EXPECT_NEAR(box.GetBounds().Center().x, 1.0f, 1e-3f);
}

TEST_F(Physics2DTest, KinematicBodyMovedByTransformAndByMovePosition) {
  SceneObject& k = S().CreateObject("k");
  auto& body = k.AddComponent<Rigidbody2D>();
  body.SetBodyType(RigidbodyType2D::Kinematic);
  k.AddComponent<BoxCollider2D>();
  // Moved by its transform, not through the body; the next step has to take the new place over
  // into the body.
  k.GetTransform().SetPosition({3, 4, 0});
  Step();
  EXPECT_NEAR(body.Position().x, 3.0f, 1e-6f);
  body.MovePosition({4, 4});
  Step();
  EXPECT_NEAR(k.GetTransform().Position().x, 4.0f, 1e-4f);
  // The move is meant for a single step. If its motion carried on, this step would bring x to 5.
  Step();
  EXPECT_NEAR(k.GetTransform().Position().x, 4.0f, 1e-4f);
}

TEST_F(Physics2DTest, DestroyingTheSceneWithLiveContactsIsClean) {
  Box("zone", {0, 0}, {2, 2}, true);
  Mover("m", {0, 0}, {0, 0});
  Box("wall", {0, 3}, {4, 1});
  Step();
  // The recorders still write their exits during this call, into the log that the fixture keeps.
  tw.scene.reset();  // objects first, then the world
  SUCCEED();
}

TEST_F(Physics2DTest, FrameLoopStepsTheWorldInTheFixedStep) {
  SceneObject& m = Mover("m", {0, 0}, {1, 0});
  tw.Frames(61);  // one simulated second after the first frame
  // A fixed step already runs at time 0, so one second can hold 51 steps and end at 1.02; the
  // tolerance allows for that one extra step.
  EXPECT_NEAR(m.GetTransform().Position().x, 1.0f, 0.021f);
}

TEST_F(Physics2DTest, TemplatesBindTheRegisteredFields) {
  testing_support::TempDir dir;
  // The collider is listed before the body, so it has to attach to a body that arrives later. Enum
  // fields are given as numbers: body type 1 is Kinematic, detection mode 1 is Continuous,
  // generation type 1 is Manual.
  dir.Write("Prefabs/Body.json", R"({"name": "Body", "components": [
      {"type": "BoxCollider2D", "fields": {"_isTrigger": true, "_offset": [0.5, 0], "_size": [2, 3],
                                           "_material": {"Friction": 0.2}}},
      {"type": "Rigidbody2D", "fields": {"_bodyType": 1, "_mass": 2, "_gravityScale": 0, "_collisionDetectionMode": 1}},
      {"type": "CompositeCollider2D", "fields": {"_generationType": 1, "_geometryType": 1}}]})");
  testing_support::TestWorld local(dir.Path());
  // The template names its components by type, so the types have to be registered before it is
  // instantiated.
  RegisterPhysics2DComponents(local.registry);
  EXPECT_TRUE(local.registry.Has("Rigidbody2D"));
  SceneObject& o = local.GetScene().Instantiate("Prefabs/Body");
  auto* box = o.GetComponent<BoxCollider2D>();
  auto* body = o.GetComponent<Rigidbody2D>();
  ASSERT_TRUE(box && body);
  EXPECT_TRUE(box->IsTrigger());
  EXPECT_EQ(box->Size(), glm::vec2(2, 3));
  EXPECT_EQ(box->Offset(), glm::vec2(0.5f, 0));
  EXPECT_FLOAT_EQ(box->Material().Friction, 0.2f);
  // The template leaves Bounciness out of the material, and it stays at 0.
  EXPECT_FLOAT_EQ(box->Material().Bounciness, 0.0f);
  EXPECT_EQ(body->BodyType(), RigidbodyType2D::Kinematic);
  EXPECT_EQ(body->CollisionDetection(), CollisionDetectionMode2D::Continuous);
  EXPECT_EQ(box->AttachedRigidbody(), body);
  EXPECT_EQ(o.GetComponent<CompositeCollider2D>()->Generation(), CompositeCollider2D::GenerationType::Manual);
  Physics2DWorld::Of(local.GetScene()).FixedStep(kDt);
  // The object stands at the origin, so the centre shows the offset of 0.5 taken from the
  // template.
  EXPECT_NEAR(box->GetBounds().Center().x, 0.5f, 1e-5f);
}

}  // namespace
