#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "tests/support/TestWorld.h"

namespace {

// Records every callback it receives into a shared trace, as "name:callback".
class Tracer : public engine::Component {
 public:
  Tracer(std::vector<std::string>& trace, std::string name) : _trace(trace), _name(std::move(name)) {}
  void Awake() override { Log("Awake"); }
  void Start() override { Log("Start"); }
  void FixedUpdate() override { Log("FixedUpdate"); }
  void Update() override {
    Log("Update");
    if (onUpdate) onUpdate();
  }
  void LateUpdate() override { Log("LateUpdate"); }
  void OnDestroy() override { Log("OnDestroy"); }
  std::function<void()> onUpdate;

 private:
  void Log(const char* what) { _trace.push_back(_name + ":" + what); }
  std::vector<std::string>& _trace;
  std::string _name;
};

TEST(SceneTest, FrameRunsPhasesInOrderAndStartsBeforeFirstStep) {
  std::vector<std::string> trace;  // outlives the world: OnDestroy writes to it
  testing_support::TestWorld world;
  world.GetScene().CreateObject("a").AddComponent<Tracer>(trace, "a");
  EXPECT_EQ(trace, (std::vector<std::string>{"a:Awake"}));
  world.Frames(2);  // frame 0 at time 0 runs one fixed step; frame 1 (1/60 s) none
  EXPECT_EQ(trace, (std::vector<std::string>{"a:Awake", "a:Start", "a:FixedUpdate", "a:Update",
                                             "a:LateUpdate", "a:Update", "a:LateUpdate"}));
}

TEST(SceneTest, DeferredDestroyWaitsForFrameEndAndTakesTheSubtree) {
  std::vector<std::string> trace;  // outlives the world: OnDestroy writes to it
  testing_support::TestWorld world;
  engine::Scene& scene = world.GetScene();
  engine::SceneObject& parent = scene.CreateObject("parent");
  engine::SceneObject& child = scene.CreateObject("child", &parent.GetTransform());
  parent.AddComponent<Tracer>(trace, "parent");
  child.AddComponent<Tracer>(trace, "child");
  auto& killer = scene.CreateObject("killer").AddComponent<Tracer>(trace, "killer");
  const engine::ObjectId parentId = parent.Id(), childId = child.Id();
  killer.onUpdate = [&] { scene.Destroy(parent); };
  world.Frames(1);
  EXPECT_EQ(scene.Find(parentId), nullptr);
  EXPECT_EQ(scene.Find(childId), nullptr);
  // Once destruction is asked for they are skipped for the rest of the frame; children go first.
  std::vector<std::string> tail(trace.end() - 2, trace.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"child:OnDestroy", "parent:OnDestroy"}));
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "parent:LateUpdate"), 0);
}

TEST(SceneTest, DestroyImmediateDuringAWalkIsSafe) {
  std::vector<std::string> trace;  // outlives the world: OnDestroy writes to it
  testing_support::TestWorld world;
  engine::Scene& scene = world.GetScene();
  auto& first = scene.CreateObject("first").AddComponent<Tracer>(trace, "first");
  engine::SceneObject& victim = scene.CreateObject("victim");
  victim.AddComponent<Tracer>(trace, "victim");
  const engine::ObjectId victimId = victim.Id();
  first.onUpdate = [&] {
    if (engine::SceneObject* alive = scene.Find(victimId)) {
      scene.DestroyImmediate(*alive);
      // A replacement made mid-walk joins from the next phase on.
      scene.CreateObject("late").AddComponent<Tracer>(trace, "late");
    }
  };
  world.Frames(2);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "victim:Update"), 0);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "late:Update"), 1);
  // Made during frame 0's update, it starts at the top of frame 1 and is stepped from then on.
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "late:LateUpdate"), 1);
}

TEST(SceneTest, FindFirstComponentAndHierarchyLookups) {
  std::vector<std::string> trace;  // outlives the world: OnDestroy writes to it
  testing_support::TestWorld world;
  engine::Scene& scene = world.GetScene();
  engine::SceneObject& root = scene.CreateObject("root");
  engine::SceneObject& child = scene.CreateObject("child", &root.GetTransform());
  auto& tracer = child.AddComponent<Tracer>(trace, "c");
  EXPECT_EQ(scene.FindFirstComponent<Tracer>(), &tracer);
  EXPECT_EQ(root.GetComponentInChildren<Tracer>(), &tracer);
  EXPECT_EQ(child.GetComponentInParent<Tracer>(), &tracer);
  EXPECT_EQ(root.GetComponent<Tracer>(), nullptr);
  EXPECT_EQ(root.GetTransform().Find("child"), &child.GetTransform());
  scene.DestroyComponent(tracer);
  EXPECT_EQ(scene.FindFirstComponent<Tracer>(), nullptr);
  scene.FlushDestroyed();
  EXPECT_TRUE(child.Components().empty());
}

// Components destroyed together leave their objects' lists together, and one whose destruction
// another OnDestroy asks for joins the same flush. An OnDestroy may also destroy another object
// outright, one of whose components this flush has destroyed already: that one is not destroyed
// twice.
TEST(SceneTest, ComponentsDestroyedInOneFlushLeaveTheirObjectsTogether) {
  struct Chain : engine::Component {
    std::function<void()> onDestroy;
    void OnDestroy() override { onDestroy(); }
  };
  std::vector<std::string> trace;  // outlives the world: OnDestroy writes to it
  testing_support::TestWorld world;
  engine::Scene& scene = world.GetScene();
  engine::SceneObject& carrier = scene.CreateObject("carrier");
  engine::SceneObject& other = scene.CreateObject("other");
  const engine::ObjectId otherId = other.Id();
  std::vector<Tracer*> t;
  for (const char* name : {"a", "b", "c", "d", "e"}) t.push_back(&carrier.AddComponent<Tracer>(trace, name));
  other.AddComponent<Tracer>(trace, "kept");
  auto& gone = other.AddComponent<Tracer>(trace, "gone");
  auto& asksForD = carrier.AddComponent<Chain>();
  asksForD.onDestroy = [&] { scene.DestroyComponent(*t[3]); };  // a later round of the flush
  auto& takesOther = carrier.AddComponent<Chain>();
  takesOther.onDestroy = [&] { scene.DestroyImmediate(other); };
  world.Frames(1);
  trace.clear();

  scene.DestroyComponent(*t[0]);
  scene.DestroyComponent(gone);
  scene.DestroyComponent(asksForD);
  scene.DestroyComponent(*t[2]);
  scene.DestroyComponent(takesOther);
  scene.FlushDestroyed();

  ASSERT_EQ(carrier.Components().size(), 2u);
  EXPECT_EQ(carrier.Components()[0].get(), t[1]);
  EXPECT_EQ(carrier.Components()[1].get(), t[4]);
  EXPECT_EQ(scene.Find(otherId), nullptr);
  for (const char* name : {"a", "c", "d", "gone", "kept"}) {
    EXPECT_EQ(std::count(trace.begin(), trace.end(), std::string(name) + ":OnDestroy"), 1) << name;
  }
  trace.clear();
  world.Frames(1);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "b:Update"), 1);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "d:Update"), 0);
}

TEST(SceneTest, WorldPlacementFollowsTheParentChain) {
  testing_support::TestWorld world;
  engine::Scene& scene = world.GetScene();
  engine::SceneObject& parent = scene.CreateObject("parent");
  parent.GetTransform().SetLocalPosition({10, 0, 0});
  parent.GetTransform().SetLocalEulerAngles({0, 0, 90});
  parent.GetTransform().SetLocalScale({2, 2, 2});
  engine::SceneObject& child = scene.CreateObject("child", &parent.GetTransform());
  child.GetTransform().SetLocalPosition({1, 0, 0});
  const glm::vec3 p = child.GetTransform().Position();
  EXPECT_NEAR(p.x, 10.0f, 1e-5f);
  EXPECT_NEAR(p.y, 2.0f, 1e-5f);
  // Re-parenting keeps the world placement by default.
  child.GetTransform().SetParent(nullptr);
  EXPECT_NEAR(child.GetTransform().LocalPosition().y, 2.0f, 1e-5f);
  child.GetTransform().SetPosition({3, 4, 5});
  child.GetTransform().SetParent(&parent.GetTransform());
  const glm::vec3 q = child.GetTransform().Position();
  EXPECT_NEAR(q.x, 3.0f, 1e-4f);
  EXPECT_NEAR(q.y, 4.0f, 1e-4f);
  EXPECT_NEAR(q.z, 5.0f, 1e-4f);
  // A transform cannot be parented below itself.
  parent.GetTransform().SetParent(&child.GetTransform());
  EXPECT_EQ(parent.GetTransform().Parent(), nullptr);
  // A placement read once and kept is renewed by any move above it: of the parent, of a
  // grandparent it was given afterwards, and by leaving that grandparent.
  engine::Transform& grand = scene.CreateObject("grand").GetTransform();
  parent.GetTransform().SetParent(&grand, false);
  const glm::vec3 kept = child.GetTransform().Position();
  const glm::quat keptRotation = child.GetTransform().Rotation();
  grand.SetLocalPosition({0, 100, 0});
  EXPECT_NEAR(child.GetTransform().Position().y - kept.y, 100.0f, 1e-3f);
  grand.SetLocalEulerAngles({0, 0, 180});
  EXPECT_NEAR(glm::angle(child.GetTransform().Rotation() * glm::inverse(keptRotation)), glm::radians(180.0f),
              1e-4f);
  const glm::vec3 turned = child.GetTransform().Position();
  parent.GetTransform().SetParent(nullptr, false);
  EXPECT_NEAR(glm::distance(child.GetTransform().Position(), kept), 0.0f, 1e-3f);
  EXPECT_GT(glm::distance(turned, kept), 1.0f);
}

// ---- which components each phase calls ----

class Plain final : public engine::Component {};
class UpdateOnly : public engine::Component {
 public:
  void Update() override { ++updates; }
  int updates = 0;
};
// Inherits its override from a base between it and Component.
class DerivedUpdate final : public UpdateOnly {};
// Overrides without making the callback public: still called, so still listed.
class HiddenLate final : public engine::Component {
 public:
  int lates = 0;

 private:
  void LateUpdate() override { ++lates; }
};

TEST(SceneCallbackListsTest, EachPhaseListsOnlyTheComponentsThatOverrideIt) {
  static_assert(engine::FrameCallbacksOf<Plain>() == 0u);
  static_assert(engine::FrameCallbacksOf<DerivedUpdate>() == engine::kUpdateCallback);
  static_assert(engine::FrameCallbacksOf<HiddenLate>() == engine::kLateUpdateCallback);
  testing_support::TestWorld world;
  engine::Scene& scene = world.GetScene();
  engine::SceneObject& object = scene.CreateObject("object");
  for (int i = 0; i < 100; ++i) object.AddComponent<Plain>();
  auto& derived = object.AddComponent<DerivedUpdate>();
  auto& hidden = object.AddComponent<HiddenLate>();
  // Made without its type known (as a template can be): every phase calls it, as before.
  object.Attach(std::make_unique<UpdateOnly>(), true);
  world.Frames(3);
  EXPECT_EQ(scene.FixedUpdateCount(), 1u);
  EXPECT_EQ(scene.UpdateCount(), 2u);
  EXPECT_EQ(scene.LateUpdateCount(), 2u);
  EXPECT_EQ(derived.updates, 3);
  EXPECT_EQ(hidden.lates, 3);
}

// Each case changes something about c1..c4 from c2's Update in the third frame (after two plain
// frames), and lists who is called in that frame's Update and LateUpdate. A change to a component
// after the walk has passed it shows from the next phase on; one ahead of it shows at once, as
// when every component was checked at the moment the walk reached it.
TEST(SceneCallbackListsTest, ChangesDuringAWalkTakeEffectWhereTheWalkChecksThem) {
  struct Case {
    const char* Name;
    std::function<void(engine::Scene&, std::vector<Tracer*>&, engine::SceneObject& spare)> Change;
    std::vector<std::string> Update, Late;
  };
  const std::vector<Case> cases = {
      {"disable a later one",
       [](auto&, auto& t, auto&) { t[3]->SetEnabled(false); },
       {"c1", "c2", "c3"},
       {"c1", "c2", "c3"}},
      {"disable an earlier one",
       [](auto&, auto& t, auto&) { t[0]->SetEnabled(false); },
       {"c1", "c2", "c3", "c4"},
       {"c2", "c3", "c4"}},
      {"re-enable a later one",
       [](auto&, auto& t, auto&) { t[2]->SetEnabled(true); },
       {"c1", "c2", "c3", "c4"},
       {"c1", "c2", "c3", "c4"}},
      {"deactivate a later one's parent",
       [](auto&, auto&, auto& spare) { spare.SetActive(false); },
       {"c1", "c2", "c3"},
       {"c1", "c2", "c3"}},
      {"move a later one under an inactive object",
       [](auto& scene, auto& t, auto&) {
         engine::SceneObject& off = scene.CreateObject("off");
         off.SetActive(false);
         t[2]->GetTransform().SetParent(&off.GetTransform());
       },
       {"c1", "c2", "c4"},
       {"c1", "c2", "c4"}},
      {"destroy a later one",
       [](auto& scene, auto& t, auto&) { scene.DestroyComponent(*t[3]); },
       {"c1", "c2", "c3"},
       {"c1", "c2", "c3"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> trace;
    testing_support::TestWorld world;
    engine::Scene& scene = world.GetScene();
    engine::SceneObject& spare = scene.CreateObject("spare");
    std::vector<Tracer*> tracers;
    for (int i = 1; i <= 4; ++i) {
      engine::SceneObject& object = scene.CreateObject("o", i == 4 ? &spare.GetTransform() : nullptr);
      tracers.push_back(&object.AddComponent<Tracer>(trace, "c" + std::to_string(i)));
    }
    world.Frames(2);
    if (std::string(c.Name) == "re-enable a later one") tracers[2]->SetEnabled(false);
    int frame = 0;
    tracers[1]->onUpdate = [&] {
      if (frame == 0) c.Change(scene, tracers, spare);
    };
    trace.clear();
    world.Frames(1);
    frame = 1;
    std::vector<std::string> update, late;
    for (const std::string& entry : trace) {
      const std::string who = entry.substr(0, entry.find(':'));
      if (entry.ends_with(":Update")) update.push_back(who);
      if (entry.ends_with(":LateUpdate")) late.push_back(who);
    }
    EXPECT_EQ(update, c.Update) << c.Name;
    EXPECT_EQ(late, c.Late) << c.Name;
  }
}

class StartCounter final : public engine::Component {
 public:
  void Start() override {
    ++starts;
    if (destroyInStart) GetScene().DestroyImmediate(Object());
  }
  static inline int starts = 0;
  bool destroyInStart = false;
};

TEST(SceneCallbackListsTest, UnstartedComponentsDestroyedInBulkNeverStartAndTheRestStartOnce) {
  StartCounter::starts = 0;
  testing_support::TestWorld world;
  engine::Scene& scene = world.GetScene();
  engine::SceneObject& pool = scene.CreateObject("pool");
  pool.SetActive(false);
  std::vector<engine::SceneObject*> items;
  for (int i = 0; i < 2000; ++i) {
    engine::SceneObject& item = scene.CreateObject("item", &pool.GetTransform());
    item.AddComponent<StartCounter>();
    items.push_back(&item);
  }
  world.Frames(1);
  EXPECT_EQ(StartCounter::starts, 0);
  for (size_t i = 0; i < items.size(); i += 2) scene.DestroyImmediate(*items[i]);
  // One that destroys itself from its own Start, while the starting pass walks the list.
  engine::SceneObject& self = scene.CreateObject("self", &pool.GetTransform());
  self.AddComponent<StartCounter>().destroyInStart = true;
  const engine::ObjectId selfId = self.Id();
  pool.SetActive(true);
  world.Frames(2);
  EXPECT_EQ(StartCounter::starts, 1001);
  EXPECT_EQ(scene.Find(selfId), nullptr);

  // Quiet frames start nothing; a component enabled, or moved from under an inactive object, starts
  // at the next pass.
  auto& disabled = scene.CreateObject("disabled").AddComponent<StartCounter>();
  disabled.SetEnabled(false);
  engine::SceneObject& off = scene.CreateObject("off");
  off.SetActive(false);
  engine::SceneObject& parked = scene.CreateObject("parked", &off.GetTransform());
  parked.AddComponent<StartCounter>();
  world.Frames(3);
  EXPECT_EQ(StartCounter::starts, 1001);
  disabled.SetEnabled(true);
  world.Frames(1);
  EXPECT_EQ(StartCounter::starts, 1002);
  parked.GetTransform().SetParent(nullptr);
  world.Frames(1);
  EXPECT_EQ(StartCounter::starts, 1003);
}

class StartOrder final : public engine::Component {
 public:
  StartOrder(std::vector<std::string>& order, std::string name) : _order(order), _name(std::move(name)) {}
  void Start() override {
    _order.push_back(_name);
    if (onStart) onStart();
  }
  std::function<void()> onStart;

 private:
  std::vector<std::string>& _order;
  std::string _name;
};

// A starting pass looks only at what could have changed since the last: the components added since,
// unless one waiting from before was enabled or had its object activated. Those still start, and in
// creation order with the new ones.
TEST(SceneCallbackListsTest, ComponentsWaitingBehindNewOnesStartWhenEnabledOrActivated) {
  std::vector<std::string> order;
  testing_support::TestWorld world;
  engine::Scene& scene = world.GetScene();
  engine::SceneObject& pool = scene.CreateObject("pool");
  pool.SetActive(false);
  scene.CreateObject("parked", &pool.GetTransform()).AddComponent<StartOrder>(order, "parked");
  auto& disabled = scene.CreateObject("disabled").AddComponent<StartOrder>(order, "disabled");
  disabled.SetEnabled(false);
  world.Frames(1);
  EXPECT_TRUE(order.empty());

  scene.CreateObject("n1").AddComponent<StartOrder>(order, "n1");
  world.Frames(1);
  EXPECT_EQ(order, (std::vector<std::string>{"n1"}));

  scene.CreateObject("n2").AddComponent<StartOrder>(order, "n2");
  disabled.SetEnabled(true);
  world.Frames(1);
  EXPECT_EQ(order, (std::vector<std::string>{"n1", "disabled", "n2"}));

  // Activated by a Start in the middle of a pass, behind the point the pass has reached.
  auto& n3 = scene.CreateObject("n3").AddComponent<StartOrder>(order, "n3");
  n3.onStart = [&] { pool.SetActive(true); };
  world.Frames(1);
  world.Frames(1);
  EXPECT_EQ(order, (std::vector<std::string>{"n1", "disabled", "n2", "n3", "parked"}));

  // The same when that pass also starts one before it, which moves it down the waiting list.
  order.clear();
  engine::SceneObject& pool2 = scene.CreateObject("pool2");
  pool2.SetActive(false);
  scene.CreateObject("n4").AddComponent<StartOrder>(order, "n4");
  scene.CreateObject("parked2", &pool2.GetTransform()).AddComponent<StartOrder>(order, "parked2");
  auto& n5 = scene.CreateObject("n5").AddComponent<StartOrder>(order, "n5");
  n5.onStart = [&] { pool2.SetActive(true); };
  world.Frames(2);
  EXPECT_EQ(order, (std::vector<std::string>{"n4", "n5", "parked2"}));
}

}  // namespace

TEST(SceneTest, RotationsSetTogetherPlaceAndStampEveryTransformTheySet) {
  testing_support::TestWorld world;
  engine::Scene& scene = world.GetScene();
  engine::Transform& root = scene.CreateObject("root").GetTransform();
  engine::Transform& upper = scene.CreateObject("upper", &root).GetTransform();
  engine::Transform& lower = scene.CreateObject("lower", &upper).GetTransform();
  engine::Transform& hand = scene.CreateObject("hand", &lower).GetTransform();
  engine::Transform& elsewhere = scene.CreateObject("elsewhere").GetTransform();
  lower.SetLocalPosition({1, 0, 0});
  hand.SetLocalPosition({1, 0, 0});
  const glm::vec3 before = hand.Position();  // read, so the cached placement must be renewed
  const std::uint64_t handStamp = hand.MoveStamp(), elsewhereStamp = elsewhere.MoveStamp();

  const glm::quat quarter = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1));
  engine::Transform* transforms[] = {&upper, nullptr, &lower, &elsewhere};
  const glm::quat rotations[] = {quarter, glm::quat(0, 1, 0, 0), quarter, quarter};
  engine::Transform::SetLocalRotations(root, transforms, rotations);

  EXPECT_NEAR(before.x, 2.0f, 1e-5f);
  // The shoulder's quarter turn about z puts the elbow one unit up +y; the elbow's own quarter
  // turn adds another, so the hand, one unit out from the elbow, points along -x from there.
  const glm::vec3 after = hand.Position();
  EXPECT_NEAR(after.x, -1.0f, 1e-5f);
  EXPECT_NEAR(after.y, 1.0f, 1e-5f);
  EXPECT_NE(hand.MoveStamp(), handStamp) << "a transform below one set must read as moved";
  EXPECT_NE(elsewhere.MoveStamp(), elsewhereStamp) << "one outside the root is stamped on its own";
  EXPECT_NEAR(glm::angle(elsewhere.Rotation()), glm::radians(90.0f), 1e-4f);
}
