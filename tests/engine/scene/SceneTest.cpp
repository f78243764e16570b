#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  EXPECT_EQ(trace, (std::vector<std::string>{"a:Awake", "a:Start", "a:FixedUpdate", "a:Update", "a:LateUpdate",
                                             "a:Update", "a:LateUpdate"}));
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
}

}  // namespace
