/*
 * Checks a component that passes the 2D trigger and collision notifications of its object on to
 * subscribers, along with the collider reported as the receiver. The tests place a few bodies,
 * step the physics by hand and look at which calls arrived. The receiver is the object's own
 * collider, unless another was specified before the component was attached. A subscription lasts
 * as long as the handle that Subscribe returns, so the tests keep the handles in locals while they
 * step.
 */
#include "foundation/CollisionEventHandlersBroadcast2D.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics2d/BoxCollider2D.h"
#include "engine/physics2d/Physics2DRegistration.h"
#include "engine/physics2d/Physics2DWorld.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "tests/support/TestWorld.h"

using namespace engine;
using Utilities::CollisionEventHandlersBroadcast2D;

namespace {

class CollisionEventHandlersBroadcast2DTest : public ::testing::Test {
 protected:
  Scene& S() { return tw.GetScene(); }
  // Drives the physics world directly, without running frames, so exactly n steps of 0.02 s take
  // place.
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) Physics2DWorld::Of(S()).FixedStep(0.02f);
  }
  // The collider is in place when this returns, so a relay added afterwards finds it on being
  // woken.
  SceneObject& Digger(const std::string& name, glm::vec2 at, bool trigger) {
    SceneObject& o = S().CreateObject(name);
    o.GetTransform().SetPosition({at.x, at.y, 0});
    o.AddComponent<Rigidbody2D>();
    o.AddComponent<BoxCollider2D>().SetIsTrigger(trigger);
    return o;
  }
  testing_support::TestWorld tw;
};

TEST_F(CollisionEventHandlersBroadcast2DTest, TakesTheObjectsColliderWhenWoken) {
  SceneObject& o = Digger("d", {0, 0}, true);
  auto& relay = o.AddComponent<CollisionEventHandlersBroadcast2D>();
  EXPECT_EQ(relay.TargetCollider(), o.GetComponent<BoxCollider2D>());
}

TEST_F(CollisionEventHandlersBroadcast2DTest, RelaysTriggerEnterStayExitWithTheOtherAndItsCollider) {
  SceneObject& a = Digger("a", {0, 0}, true);
  SceneObject& b = Digger("b", {0, 0}, false);
  auto& relay = a.AddComponent<CollisionEventHandlersBroadcast2D>();
  std::vector<std::string> log;
  // The handle is not read again, but it must stay in scope: destroying it would end the
  // subscription.
  auto s1 = relay.OnTriggerEnterHandler2D.Subscribe([&](Collider2D& other, Collider2D* self) {
    log.push_back("enter " + other.Object().Name() + " " + self->Object().Name());
  });
  auto s2 = relay.OnTriggerStayHandler2D.Subscribe([&](Collider2D& other, Collider2D*) { log.push_back("stay " + other.Object().Name()); });
  auto s3 = relay.OnTriggerExitHandler2D.Subscribe([&](Collider2D& other, Collider2D*) { log.push_back("exit " + other.Object().Name()); });
  Step(2);
  S().DestroyImmediate(b);
  // The bodies overlap from the outset, so the first step gives both the enter and a stay, and the
  // second step another stay. The exit comes from DestroyImmediate itself, with no step after it,
  // and the other object's name can still be read in that call.
  EXPECT_EQ(log, (std::vector<std::string>{"enter b a", "stay b", "stay b", "exit b"}));
}

TEST_F(CollisionEventHandlersBroadcast2DTest, RelaysCollisionEnterAndExitButNotStay) {
  SceneObject& wall = S().CreateObject("wall");
  wall.AddComponent<BoxCollider2D>(glm::vec2(1, 4));
  SceneObject& d = Digger("d", {-3, 0}, false);
  d.GetComponent<Rigidbody2D>()->SetVelocity({4, 0});
  auto& relay = d.AddComponent<CollisionEventHandlersBroadcast2D>();
  std::vector<std::string> log;
  auto s1 = relay.OnCollisionEnterHandler2D.Subscribe([&](const Collision2D& c, Collider2D* self) {
    log.push_back("enter " + c.OtherCollider->Object().Name() + (self == d.GetComponent<BoxCollider2D>() ? " own" : " ?"));
  });
  auto s2 = relay.OnCollisionExitHandler2D.Subscribe([&](const Collision2D& c, Collider2D*) { log.push_back("exit " + c.OtherCollider->Object().Name()); });
  // 40 steps are 0.8 s, in which a free body would cover 4 * 0.8 = 3.2 units. That is more than
  // the 3 units between the centres, so it meets the wall on the way.
  Step(40);
  // The contact goes on after the first touch, yet the log holds a single entry, since collision
  // stays are not relayed.
  EXPECT_EQ(log, (std::vector<std::string>{"enter wall own"}));
  d.GetComponent<Rigidbody2D>()->SetVelocity({-4, 0});
  // Five steps at 4 units per second move the body 0.4 units back, enough to end the contact.
  Step(5);
  EXPECT_EQ(log, (std::vector<std::string>{"enter wall own", "exit wall"}));
}

TEST_F(CollisionEventHandlersBroadcast2DTest, ASpecifiedColliderIsReportedAsTheReceiverOfEveryNotification) {
  SceneObject& spine = S().CreateObject("spine");
  spine.GetTransform().SetPosition({10, 10, 0});  // out of reach: only a and b touch
  auto& spineCollider = spine.AddComponent<BoxCollider2D>();
  SceneObject& a = Digger("a", {0, 0}, true);
  auto relay = std::make_unique<CollisionEventHandlersBroadcast2D>();
  // This has to come before Attach, because the relay settles its target when it is woken and
  // would otherwise take the collider of its own object.
  relay->SetSpecifiedCollider(&spineCollider);
  // Attach takes ownership, so from here on the component is reached through r and not through
  // relay.
  auto& r = static_cast<CollisionEventHandlersBroadcast2D&>(a.Attach(std::move(relay), true));
  EXPECT_EQ(r.TargetCollider(), &spineCollider);
  Digger("b", {0, 0}, false);
  std::vector<Collider2D*> receivers;
  auto s1 = r.OnTriggerEnterHandler2D.Subscribe([&](Collider2D&, Collider2D* self) { receivers.push_back(self); });
  auto s2 = r.OnTriggerStayHandler2D.Subscribe([&](Collider2D&, Collider2D* self) { receivers.push_back(self); });
  Step();
  // One step gives an enter and a stay. Both must carry the specified collider, although the one
  // touched is that of a.
  ASSERT_EQ(receivers.size(), 2u);
  EXPECT_EQ(receivers[0], &spineCollider);
  EXPECT_EQ(receivers[1], &spineCollider);
}

TEST_F(CollisionEventHandlersBroadcast2DTest, NothingHappensWithoutSubscribersAndUnsubscribedHandlersAreNotCalled) {
  SceneObject& a = Digger("a", {0, 0}, true);
  auto& relay = a.AddComponent<CollisionEventHandlersBroadcast2D>();
  Digger("b", {0, 0}, false);
  Step();  // no subscribers: nothing to call
  int calls = 0;
  {
    // The block's end destroys the handle and with it the subscription. Stays come once a step, so
    // only the step inside the block counts and calls ends at 1.
    auto sub = relay.OnTriggerStayHandler2D.Subscribe([&](Collider2D&, Collider2D*) { ++calls; });
    Step();
  }
  Step();
  EXPECT_EQ(calls, 1);
}

TEST_F(CollisionEventHandlersBroadcast2DTest, RegisteredForTemplates) {
  testing_support::TempDir dir;
  // The object has a collider of its own as well, so the final check shows that the reference to
  // the child takes precedence.
  dir.Write("Prefabs/Relay.json", R"({"name": "Relay", "components": [
      {"type": "BoxCollider2D", "fields": {"_isTrigger": true}},
      {"type": "CollisionEventHandlersBroadcast2D", "fields": {"_specifiedCollider": {"ref": "Spine"}}}],
      "children": [{"name": "Spine", "components": [{"type": "BoxCollider2D"}]}]})");
  // The fixture's world was built without a template directory, so this test needs a world of its
  // own that reads from dir.
  testing_support::TestWorld local(dir.Path());
  RegisterPhysics2DComponents(local.registry);
  Utilities::RegisterContactRelayComponents(local.registry);
  SceneObject& o = local.GetScene().Instantiate("Prefabs/Relay");
  auto* relay = o.GetComponent<CollisionEventHandlersBroadcast2D>();
  ASSERT_NE(relay, nullptr);
  EXPECT_EQ(relay->TargetCollider(), o.GetTransform().GetChild(0)->Object().GetComponent<BoxCollider2D>());
}

}  // namespace
