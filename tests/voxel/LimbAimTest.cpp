#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <numbers>

#include "engine/animation/AnimationRegistration.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorComponent.h"
#include "engine/animation/GltfLoader.h"
#include "engine/core/Json.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Transform.h"
#include "tests/engine/animation/TestRig.h"
#include "tests/support/TestWorld.h"
#include "voxel/HumanoidIKController.h"
#include "voxel/IKTargetController.h"
#include "voxel/IKTargetControllerMoveBehaviourScriptableObject.h"
#include "voxel/VoxelComponents.h"

namespace {

using engine::AvatarIKGoal;
using engine::Json;
using MeshVoxelization::IKTargetController;
using MeshVoxelization::IKTargetControllerMoveBehaviourScriptableObject;
using Utilities::AvatarIKHint;
using Utilities::HumanoidIKController;

constexpr float kTolerance = 1e-4f;

// A headless scene over a temporary assets folder the test writes its templates and swing assets
// into.
class LimbAimTest : public ::testing::Test {
 protected:
  LimbAimTest() { MeshVoxelization::RegisterVoxelComponents(world.registry); }

  engine::Scene& Scene() { return world.GetScene(); }
  void Write(const std::string& path, const Json& json) { dir.Write(path, engine::DumpJson(json)); }

  // A shoulder with its arc point and IK target below it; `fields` are the controller's.
  IKTargetController& MakeLimb(Json fields, const std::string& name = "Limb",
                               const glm::vec3& position = glm::vec3(0.0f)) {
    fields["_chaseSource"] = Json{{"ref", "Source"}};
    fields["_chaseTarget"] = Json{{"ref", "Target"}};
    Write("Prefabs/" + name + ".json",
          Json{{"name", name},
               {"position", Json::array({position.x, position.y, position.z})},
               {"components", Json::array({Json{{"type", "IKTargetController"}, {"fields", fields}}})},
               {"children", Json::array({Json{{"name", "Source"}}, Json{{"name", "Target"}}})}});
    return *Scene().Instantiate("Prefabs/" + name).GetComponent<IKTargetController>();
  }
  IKTargetController& MakeDefaultLimb() {
    Write("Config/Arm.json", Json::object());
    return MakeLimb(
        Json{{"_ikTargetControllerMoveBehaviourScriptableObject", Json{{"asset", "Config/Arm"}}}});
  }

  // Runs fixed steps of 0.02 s (one per frame) until the fixed-step clock reads at least `t`.
  void RunUntilFixedTime(float t) {
    while (world.clock.FixedTime() < t - 1e-4f) world.Frames(1, 0.02);
  }

  testing_support::TempDir dir;
  testing_support::TestWorld world{dir.Path()};
};

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, const char* what) {
  EXPECT_LT(glm::distance(actual, expected), kTolerance)
      << what << ": (" << actual.x << ", " << actual.y << ", " << actual.z << ") expected (" << expected.x
      << ", " << expected.y << ", " << expected.z << ")";
}

TEST_F(LimbAimTest, TheInputAxisPlacesTheArcPointWithTheDefaultSwing) {
  IKTargetController& limb = MakeDefaultLimb();
  // The default arc: x turns (0, 0, 5) from 180 to 0 degrees about the vertical, y from 90 to -90
  // degrees about the side axis; inputs beyond -1..1 are clamped, z is not used.
  const struct {
    glm::vec3 Axis;
    glm::vec3 Expected;
  } cases[] = {
      {{-1.0f, -1.0f, 0.0f}, {0.0f, -5.0f, 0.0f}},  // 180 about y after 90 about x
      {{1.0f, 1.0f, 0.0f}, {0.0f, 5.0f, 0.0f}},     // 0 about y after -90 about x
      {{3.0f, 3.0f, 0.0f}, {0.0f, 5.0f, 0.0f}},     // clamped to 1
      {{-7.0f, -3.0f, 9.0f}, {0.0f, -5.0f, 0.0f}},  // clamped to -1; z ignored
      {{0.0f, 0.0f, 0.0f}, {5.0f, 0.0f, 0.0f}},     // 90 about y, level
      {{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 5.0f}},     // straight ahead
      {{0.0f, 0.5f, 0.0f},
       {5.0f * std::cos(glm::radians(45.0f)), 5.0f * std::sin(glm::radians(45.0f)), 0.0f}},
  };
  for (const auto& c : cases) {
    limb.Move(c.Axis);
    ExpectNear(limb.ChaseSource()->LocalPosition(), c.Expected, "arc point");
  }
}

TEST_F(LimbAimTest, AnAxisTurnedOffLeavesItsAngleOutAndTheRangeScalesTheArc) {
  Write("Config/Flat.json",
        Json{{"UseYawRotation", false}, {"FromPitchAngle", 90.0}, {"ToPitchAngle", -90.0}});
  IKTargetController& limb =
      MakeLimb(Json{{"_armRange", 2.0},
                    {"_ikTargetControllerMoveBehaviourScriptableObject", Json{{"asset", "Config/Flat"}}}});
  limb.Move(glm::vec3(-1.0f, 1.0f, 0.0f));  // y would raise the point; it is off
  ExpectNear(limb.ChaseSource()->LocalPosition(), glm::vec3(2.0f, 0.0f, 0.0f), "pitch only");
}

TEST_F(LimbAimTest, WithoutASwingAssetNothingMoves) {
  IKTargetController& limb = MakeLimb(Json::object());
  limb.ChaseSource()->SetLocalPosition(glm::vec3(1.0f, 2.0f, 3.0f));
  limb.Move(glm::vec3(1.0f, 1.0f, 0.0f));
  limb.Move();
  world.Frames(5, 0.02);
  ExpectNear(limb.ChaseSource()->LocalPosition(), glm::vec3(1.0f, 2.0f, 3.0f), "source");
  ExpectNear(limb.ChaseTarget()->LocalPosition(), glm::vec3(0.0f), "target");

  // A swing given later (as a character does with its arm assets) takes effect.
  const IKTargetControllerMoveBehaviourScriptableObject swing;
  limb.Initialize(&swing);
  limb.Move(glm::vec3(1.0f, 1.0f, 0.0f));
  ExpectNear(limb.ChaseSource()->LocalPosition(), glm::vec3(0.0f, 5.0f, 0.0f), "source after Initialize");
}

TEST_F(LimbAimTest, TheTimedSwingFollowsTheSineOfFixedStepTime) {
  // Quarter-turn speeds: at T = 1 s both inputs are sin(pi/2) = 1, at T = 3 s both are -1.
  const double quarter = std::numbers::pi / 2.0;
  Write("Config/Slow.json", Json{{"PitchRotationSpeed", quarter}, {"YawRotationSpeed", quarter}});
  IKTargetController& limb =
      MakeLimb(Json{{"_ikTargetControllerMoveBehaviourScriptableObject", Json{{"asset", "Config/Slow"}}}});
  RunUntilFixedTime(1.0f);
  limb.Move();
  ExpectNear(limb.ChaseSource()->LocalPosition(), glm::vec3(0.0f, 5.0f, 0.0f), "T = 1");
  RunUntilFixedTime(3.0f);
  limb.Move();
  ExpectNear(limb.ChaseSource()->LocalPosition(), glm::vec3(0.0f, -5.0f, 0.0f), "T = 3");

  // Swinging every step, the target sweeps the whole arc between the two.
  float lowest = 0.0f, highest = 0.0f;
  for (int i = 0; i < 200; ++i) {
    limb.Move();
    world.Frames(1, 0.02);
    lowest = std::min(lowest, limb.ChaseTarget()->LocalPosition().y);
    highest = std::max(highest, limb.ChaseTarget()->LocalPosition().y);
  }
  EXPECT_LT(lowest, -4.9f);
  EXPECT_GT(highest, 4.9f);
}

TEST_F(LimbAimTest, TheTargetFollowsTheArcPointEachFixedStep) {
  // With the default multiplier 1 the target is on the arc point after every fixed step.
  IKTargetController& snapping = MakeDefaultLimb();
  snapping.Move(glm::vec3(0.0f, 0.0f, 0.0f));
  world.Frames(1, 0.02);
  ExpectNear(snapping.ChaseTarget()->LocalPosition(), glm::vec3(5.0f, 0.0f, 0.0f),
             "multiplier 1, first step");
  snapping.Move(glm::vec3(1.0f, 0.0f, 0.0f));
  world.Frames(1, 0.02);
  ExpectNear(snapping.ChaseTarget()->LocalPosition(), glm::vec3(0.0f, 0.0f, 5.0f),
             "multiplier 1, second step");

  // With 0.5 it closes half the remaining gap per step: 2.5, 3.75, 4.375 of the way to 5.
  Write("Config/Half.json", Json{{"ChaseMultiplier", 0.5}});
  // Made away from the origin, as a fighter's limb is: the chase runs in the limb's own space.
  IKTargetController& easing =
      MakeLimb(Json{{"_ikTargetControllerMoveBehaviourScriptableObject", Json{{"asset", "Config/Half"}}}},
               "Easing", glm::vec3(10.0f, 0.0f, -3.0f));
  easing.Move(glm::vec3(0.0f, 0.0f, 0.0f));
  for (float expected : {2.5f, 3.75f, 4.375f}) {
    world.Frames(1, 0.02);
    ExpectNear(easing.ChaseTarget()->LocalPosition(), glm::vec3(expected, 0.0f, 0.0f), "multiplier 0.5");
  }
}

TEST_F(LimbAimTest, TheControllerStaysOnItsOriginAnchor) {
  Write("Config/Arm.json", Json::object());
  Write(
      "Prefabs/Body.json",
      Json{{"name", "Body"},
           {"children",
            Json::array(
                {Json{{"name", "Shoulder"}, {"position", Json::array({1.0, 2.0, 3.0})}},
                 Json{{"name", "Limb"},
                      {"components", Json::array({Json{{"type", "IKTargetController"},
                                                       {"fields",
                                                        {{"_originAnchor", Json{{"ref", "Shoulder"}}},
                                                         {"_chaseSource", Json{{"ref", "Limb/Source"}}},
                                                         {"_chaseTarget", Json{{"ref", "Limb/Target"}}},
                                                         {"_ikTargetControllerMoveBehaviourScriptableObject",
                                                          Json{{"asset", "Config/Arm"}}}}}}})},
                      {"children", Json::array({Json{{"name", "Source"}}, Json{{"name", "Target"}}})}}})}});
  engine::SceneObject& body = Scene().Instantiate("Prefabs/Body");
  engine::Transform& shoulder = *body.GetTransform().Find("Shoulder");
  IKTargetController& limb = *body.GetTransform().Find("Limb")->Object().GetComponent<IKTargetController>();
  limb.Move(glm::vec3(1.0f, 0.0f, 0.0f));
  world.Frames(1, 0.02);
  ExpectNear(limb.GetTransform().Position(), glm::vec3(1.0f, 2.0f, 3.0f), "on the anchor");
  ExpectNear(limb.ChaseTarget()->Position(), glm::vec3(1.0f, 2.0f, 8.0f), "target 5 ahead of the anchor");
  shoulder.SetLocalPosition(glm::vec3(-1.0f, 0.0f, 0.0f));
  world.Frames(1, 0.02);
  ExpectNear(limb.ChaseTarget()->Position(), glm::vec3(-1.0f, 0.0f, 5.0f), "after the anchor moved");
}

TEST_F(LimbAimTest, BadSwingAssetsAreReportedNamingTheFileAndField) {
  const struct {
    Json Asset;
    const char* Field;
  } cases[] = {
      {Json{{"ChaseMultiplier", 3.0}}, "ChaseMultiplier"},
      {Json{{"ChaseMultiplier", -0.5}}, "ChaseMultiplier"},
      {Json{{"FromPitchAngle", "left"}}, "FromPitchAngle"},
      {Json{{"UsePitchRotaion", true}}, "UsePitchRotaion"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "Bad" + std::to_string(n++);
    Write("Config/" + name + ".json", c.Asset);
    try {
      MakeLimb(Json{{"_ikTargetControllerMoveBehaviourScriptableObject", Json{{"asset", "Config/" + name}}}},
               name);
      ADD_FAILURE() << "accepted " << c.Asset.dump();
    } catch (const engine::AssetError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(name + ".json"), std::string::npos) << message;
      EXPECT_NE(message.find(c.Field), std::string::npos) << message;
    }
  }
}

// ---- the humanoid IK pass ----

// An animated arm (animation_test::MakeArm: the shoulder 0.2 to the side of the hips, a 2 m arm
// along +x) whose skeleton hangs below a scene object that is moved and turned, so goals must be
// taken from world space into the skeleton's model space.
class HumanoidIKTest : public LimbAimTest {
 protected:
  HumanoidIKTest() : animator(arm) {
    rig = &Scene().CreateObject("Rig");
    rig->GetTransform().SetLocalPosition(glm::vec3(10.0f, 0.0f, -4.0f));
    rig->GetTransform().SetLocalRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 1.0f, 0.0f)));
  }
  // Templates are cached by path for the store's life, so each one a test writes has a name.
  HumanoidIKController& MakeController(Json fields = Json::object(), const std::string& name = "IK") {
    Write("Prefabs/" + name + ".json",
          Json{{"name", name},
               {"components", Json::array({Json{{"type", "HumanoidIKController"}, {"fields", fields}}})},
               {"children", Json::array({Json{{"name", "Goal"}}, Json{{"name", "Hint"}}})}});
    engine::SceneObject& object = Scene().Instantiate("Prefabs/" + name, &rig->GetTransform());
    auto& controller = *object.GetComponent<HumanoidIKController>();
    // The controller's object sits at the rig's origin, so its transform is the model space.
    controller.SetAnimator(&animator);
    goal = object.GetTransform().Find("Goal");
    hint = object.GetTransform().Find("Hint");
    return controller;
  }

  const engine::Skeleton arm = animation_test::MakeArm();
  engine::Animator animator;
  engine::SceneObject* rig = nullptr;
  engine::Transform* goal = nullptr;
  engine::Transform* hint = nullptr;
};

TEST_F(HumanoidIKTest, TheIKPassBendsTheAnimatedArmOntoItsTarget) {
  HumanoidIKController& ik = MakeController();
  const glm::vec3 reach(1.2f, 1.0f, 0.0f);  // in the skeleton's space, within the arm's reach
  goal->SetPosition(rig->GetTransform().TransformPoint(reach));
  ik.SetIKTarget(AvatarIKGoal::LeftHand, goal);

  // Nothing calls UpdateIK by hand: the animator's own IK pass does.
  animator.Update(0.0f);
  EXPECT_LT(glm::distance(animator.BonePosition(engine::HumanBodyBones::LeftHand), reach), 1e-3f);

  // The goal follows the target from pose to pose.
  const glm::vec3 next(0.2f, -1.0f, 1.2f);
  goal->SetPosition(rig->GetTransform().TransformPoint(next));
  animator.Update(1.0f / 60.0f);
  EXPECT_LT(glm::distance(animator.BonePosition(engine::HumanBodyBones::LeftHand), next), 1e-3f);

  // Once the controller is gone, the animator stops hearing from it (and keeps the last goal).
  Scene().DestroyImmediate(ik.Object());
  goal = nullptr;
  animator.Update(1.0f / 60.0f);
  EXPECT_LT(glm::distance(animator.BonePosition(engine::HumanBodyBones::LeftHand), next), 1e-3f);
}

TEST_F(HumanoidIKTest, AnEntryWithoutAGoalTargetIsSkippedHintIncluded) {
  HumanoidIKController& ik =
      MakeController(Json{{"_ikControlInfos", Json::array({Json{{"AvatorIKGoal", 2},
                                                                {"PositionWeight", 0.75},
                                                                {"RotationWeight", 0.5},
                                                                {"AvatorIKHint", 2},
                                                                {"HintPositionWeight", 0.25}}})}});
  hint->SetPosition(rig->GetTransform().TransformPoint(glm::vec3(0.7f, 0.0f, -3.0f)));
  ik.SetIKHintTarget(AvatarIKHint::LeftElbow, hint);
  animator.Update(0.0f);
  const engine::IKGoal& skipped = animator.GetIKGoal(AvatarIKGoal::LeftHand);
  EXPECT_EQ(skipped.PositionWeight, 0.0f);
  EXPECT_EQ(skipped.RotationWeight, 0.0f);
  EXPECT_EQ(skipped.HintWeight, 0.0f);
  EXPECT_EQ(skipped.Hint, glm::vec3(0.0f));

  // With a goal target the entry's weights and both placements reach the animator, in model space.
  const glm::quat turn = glm::angleAxis(glm::radians(30.0f), glm::vec3(0.0f, 0.0f, 1.0f));
  goal->SetPosition(rig->GetTransform().TransformPoint(glm::vec3(1.2f, 0.0f, 0.0f)));
  goal->SetRotation(rig->GetTransform().Rotation() * turn);
  ik.SetIKTarget(AvatarIKGoal::LeftHand, goal);
  animator.Update(0.0f);
  const engine::IKGoal& used = animator.GetIKGoal(AvatarIKGoal::LeftHand);
  EXPECT_FLOAT_EQ(used.PositionWeight, 0.75f);
  EXPECT_FLOAT_EQ(used.RotationWeight, 0.5f);
  EXPECT_FLOAT_EQ(used.HintWeight, 0.25f);
  ExpectNear(used.Position, glm::vec3(1.2f, 0.0f, 0.0f), "goal position");
  ExpectNear(used.Hint, glm::vec3(0.7f, 0.0f, -3.0f), "hint position");
  EXPECT_NEAR(std::fabs(glm::dot(used.Rotation, turn)), 1.0f, 1e-5f);
}

TEST_F(HumanoidIKTest, TargetsGoToTheFirstEntryOfTheirGoalOrHintAndNowhereElse) {
  HumanoidIKController& ik = MakeController(
      Json{{"_ikControlInfos", Json::array({Json{{"AvatorIKGoal", 3}, {"AvatorIKHint", 3}},
                                            Json{{"AvatorIKGoal", 3}, {"AvatorIKHint", 3}},
                                            Json{{"AvatorIKGoal", 0}, {"AvatorIKHint", 0}}})}});
  ik.SetIKTarget(AvatarIKGoal::RightHand, goal);
  ik.SetIKHintTarget(AvatarIKHint::RightElbow, hint);
  ik.SetIKTarget(AvatarIKGoal::LeftHand, goal);       // no entry: nothing happens
  ik.SetIKHintTarget(AvatarIKHint::LeftElbow, hint);  // likewise
  const auto& infos = ik.IKControlInfos();
  ASSERT_EQ(infos.size(), 3u);
  EXPECT_EQ(infos[0].IKGoalTarget, goal);
  EXPECT_EQ(infos[0].IKHintTarget, hint);
  EXPECT_EQ(infos[1].IKGoalTarget, nullptr);
  EXPECT_EQ(infos[1].IKHintTarget, nullptr);
  EXPECT_EQ(infos[2].IKGoalTarget, nullptr);
  EXPECT_EQ(infos[2].IKHintTarget, nullptr);
}

TEST_F(HumanoidIKTest, TheDefaultEntriesCoverEveryLimbInGoalOrder) {
  HumanoidIKController& ik = MakeController();
  ASSERT_EQ(static_cast<int>(ik.IKControlInfos().size()), HumanoidIKController::IK_CONTROL_INFOS_SIZE);
  for (int i = 0; i < HumanoidIKController::IK_CONTROL_INFOS_SIZE; ++i) {
    EXPECT_EQ(static_cast<int>(ik.IKControlInfos()[static_cast<size_t>(i)].AvatorIKGoal), i);
    EXPECT_EQ(static_cast<int>(ik.IKControlInfos()[static_cast<size_t>(i)].AvatorIKHint), i);
  }
  // A goal outside the four limbs is a template error naming the field.
  try {
    MakeController(Json{{"_ikControlInfos", Json::array({Json{{"AvatorIKGoal", 4}}})}}, "BadGoal");
    ADD_FAILURE() << "goal 4 accepted";
  } catch (const engine::TemplateError& e) {
    EXPECT_NE(std::string(e.what()).find("_ikControlInfos[0]"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("AvatorIKGoal"), std::string::npos) << e.what();
  }
}

// The fighters' rig: the miner's hands reach targets through its own humanoid bones while it plays
// its idle clip, its elbows bending towards hints. The IK component sits on the object of the rig
// that animates the miner and takes its animator from there by itself, whichever of the two the
// template lists first.
TEST_F(LimbAimTest, TheMinersHandsReachTheirTargetsWhileItIdles) {
  dir.Write("Meshes/Miner.glb",
            engine::AssetStore(engine::DefaultAssetRoot()).LoadText("Meshes/Characters/Miner.glb"));
  engine::RegisterAnimationComponents(world.registry);
  const Json rig = {{"type", "AnimatorComponent"},
                    {"fields",
                     {{"_model", "Meshes/Miner.glb"},
                      {"_states", Json::array({Json{{"Name", "idle"}, {"Clip", "idle"}}})},
                      {"_updateMode", "Manual"}}}};
  const Json ikComponent = {{"type", "HumanoidIKController"}};
  for (const bool ikFirst : {false, true}) {
    SCOPED_TRACE(ikFirst ? "IK component listed first" : "rig listed first");
    const std::string name = ikFirst ? "MinerIKFirst" : "MinerRigFirst";
    Write("Prefabs/" + name + ".json",
          Json{{"name", name},
               {"position", Json::array({3.0, 0.0, 1.0})},
               {"components", ikFirst ? Json::array({ikComponent, rig}) : Json::array({rig, ikComponent})}});
    engine::SceneObject& miner = Scene().Instantiate("Prefabs/" + name);
    auto& animated = *miner.GetComponent<engine::AnimatorComponent>();
    auto& ik = *miner.GetComponent<HumanoidIKController>();
    world.Frames(1);  // the scene starts the new object's components
    ASSERT_NE(animated.GetAnimator(), nullptr);
    ASSERT_EQ(ik.Animator(), animated.GetAnimator());
    engine::Animator& animator = *animated.GetAnimator();
    animated.ManualUpdate(0.0f);

    const struct {
      AvatarIKGoal Goal;
      engine::HumanBodyBones Shoulder, Hand;
      AvatarIKHint Hint;
    } arms[] = {{AvatarIKGoal::LeftHand, engine::HumanBodyBones::LeftUpperArm,
                 engine::HumanBodyBones::LeftHand, AvatarIKHint::LeftElbow},
                {AvatarIKGoal::RightHand, engine::HumanBodyBones::RightUpperArm,
                 engine::HumanBodyBones::RightHand, AvatarIKHint::RightElbow}};
    std::vector<glm::vec3> wanted;
    for (const auto& arm : arms) {
      // Out in front of the shoulder, within the arm's reach, the elbow bending outwards and down.
      const glm::vec3 shoulder = animator.BonePosition(arm.Shoulder);
      const float reach = glm::distance(shoulder, animator.BonePosition(arm.Hand));
      const glm::vec3 point = shoulder + glm::vec3(0.0f, 0.1f, 0.7f * reach);
      engine::SceneObject& target = Scene().CreateObject("Target");
      target.GetTransform().SetPosition(miner.GetTransform().TransformPoint(point));
      engine::SceneObject& hint = Scene().CreateObject("Hint");
      hint.GetTransform().SetPosition(
          miner.GetTransform().TransformPoint(shoulder + glm::vec3(shoulder.x, -0.3f, 0.0f)));
      ik.SetIKTarget(arm.Goal, &target.GetTransform());
      ik.SetIKHintTarget(arm.Hint, &hint.GetTransform());
      wanted.push_back(point);
    }
    for (int frame = 0; frame < 30; ++frame) {
      animated.ManualUpdate(1.0f / 30.0f);
      for (size_t i = 0; i < 2; ++i) {
        EXPECT_LT(glm::distance(animator.BonePosition(arms[i].Hand), wanted[i]), 5e-3f)
            << "arm " << i << ", frame " << frame;
      }
    }
    // The bone objects the body's joints follow carry the bent pose too.
    for (size_t i = 0; i < 2; ++i) {
      const engine::Transform* hand = animated.GetBoneTransform(arms[i].Hand);
      ASSERT_NE(hand, nullptr);
      EXPECT_LT(glm::distance(hand->Position(), miner.GetTransform().TransformPoint(wanted[i])), 5e-3f)
          << "arm " << i;
    }
  }
}

}  // namespace
