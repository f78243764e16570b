/*
 * Drives physically simulated limbs after animated bones and checks how they follow, break and
 * refuse bad settings. It works up from one limb on a joint, through a six-bone doll and a
 * self-propelled enemy built from JSON templates, to the committed fighter and a blend of three
 * rigs. Where physics is involved, a fixture builds the scene, the test subscribes to events or
 * captures the log, changes something and runs frames before it reads the result. The doll's
 * helpers turn DollOptions into a template, write it to the fixture's directory and instantiate it
 * from there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/animation/AnimationRegistration.h"
#include "engine/animation/AnimatorComponent.h"
#include "engine/core/Log.h"
#include "engine/physics3d/BoxCollider.h"
#include "engine/physics3d/ConfigurableJoint.h"
#include "engine/physics3d/Physics3DRegistration.h"
#include "engine/physics3d/Physics3DWorld.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/assets/RenderAssetsSystem.h"
#include "engine/scene/TemplateRefs.h"
#include "foundation/EffectComponents.h"
#include "foundation/ServiceLocator.h"
#include "game/PhysicsRoot.h"
#include "tests/voxel/VoxelFixture.h"
#include "voxel/ActiveRagdollController.h"
#include "voxel/ActiveRagdollJoint.h"
#include "voxel/CollisionEventHandlersBroadcast.h"
#include "voxel/DestructibleVoxelBone.h"
#include "voxel/DestructibleVoxelRagdoll.h"
#include "voxel/DestructibleVoxelSkinnedMesh.h"
#include "voxel/EnemyActiveRagdoll.h"
#include "voxel/RagdollAnimationBlender.h"

namespace {

using engine::HumanBodyBones;
using engine::JointMotion;
using engine::Json;
using MeshVoxelization::ActiveRagdollController;
using MeshVoxelization::ActiveRagdollJoint;
using MeshVoxelization::ActiveRagdollJointAttributes;
using MeshVoxelization::DestructibleVoxelBone;
using MeshVoxelization::DestructibleVoxelRagdoll;
using voxel_test::BoneShape;
using voxel_test::Parts;
using voxel_test::Ref;

// Angle in degrees of the rotation that takes one quaternion to the other. The absolute value is
// needed because q and -q are the same rotation, and the cap at 1 keeps rounding from pushing acos
// out of its domain into NaN. For 50 degrees against identity the dot product is cos 25 = 0.906,
// acos gives 25 degrees, and doubling gives 50.
float AngleBetween(const glm::quat& a, const glm::quat& b) {
  return glm::degrees(2.0f *
                      std::acos(std::min(1.0f, std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))))));
}

// ---------------------------------------------------------------- one driven limb

// A limb hanging from a kinematic body by a joint that follows `bone`, with no gravity, so only the
// drive turns it.
class DrivenLimb : public ::testing::Test {
 protected:
  DrivenLimb() { engine::Physics3DWorld::Of(world.GetScene()).SetGravity(glm::vec3(0.0f)); }
  // The lower object is parented to the upper one, so its local rotation can be compared directly
  // with the animated bone's. Each call overwrites `upper` and `bone`, so a caller that wants
  // another limb destroys the old objects first.
  ActiveRagdollJoint& MakeLimb(const glm::vec3& axis, const glm::vec3& secondary, const glm::quat& initial) {
    engine::Scene& scene = world.GetScene();
    engine::SceneObject& upper = scene.CreateObject("Upper");
    // The local reference hides the member of the same name, so the member has to be reached
    // through `this`.
    this->upper = &upper;
    upper.GetTransform().SetPosition({0, 2, 0});
    upper.AddComponent<engine::Rigidbody>().SetIsKinematic(true);
    upper.AddComponent<engine::BoxCollider>().SetSize(glm::vec3(0.2f));
    engine::SceneObject& lower = scene.CreateObject("Lower", &upper.GetTransform());
    lower.GetTransform().SetLocalPosition({0, -0.3f, 0});
    lower.GetTransform().SetLocalRotation(initial);
    lower.AddComponent<engine::Rigidbody>();
    auto& box = lower.AddComponent<engine::BoxCollider>();
    box.SetSize({0.1f, 0.4f, 0.1f});
    // The box is 0.4 high and centred 0.2 below the origin, so it spans y from 0 down to -0.4 and
    // the limb's origin sits at its top end.
    box.SetCenter({0, -0.2f, 0});
    auto& joint = lower.AddComponent<engine::ConfigurableJoint>();
    joint.SetConnectedBody(upper.GetComponent<engine::Rigidbody>());
    joint.Axis = axis;
    joint.SecondaryAxis = secondary;
    joint.AngularXDrive.Damper = joint.AngularYZDrive.Damper = 60.0f;
    auto& limb = lower.AddComponent<ActiveRagdollJoint>();
    limb.AssignAttributes(ActiveRagdollJointAttributes{}, false);
    bone = &scene.CreateObject("AnimatedBone").GetTransform();
    limb.Setup(bone);
    return limb;
  }

  testing_support::TestWorld world;
  // Both pointers are null until MakeLimb sets them, and the objects belong to the scene, not to
  // the fixture.
  engine::Transform* bone = nullptr;
  engine::SceneObject* upper = nullptr;
};

// Each case turns the bone after Setup, lets the drive work for 90 frames and compares local
// rotations, then sends the bone back to identity and checks again. The cases vary the joint's
// axes and the starting rotation, neither of which may change where the limb ends up.
TEST_F(DrivenLimb, TheLimbsLocalRotationConvergesToTheAnimatedBones) {
  struct Case {
    const char* name;
    glm::vec3 axis;
    glm::vec3 secondary;
    glm::quat initial;
    glm::quat target;
  };
  // The quaternion constructor takes w first, so this is the identity.
  const glm::quat none(1, 0, 0, 0);
  const Case cases[] = {
      {"bend about x", {1, 0, 0}, {0, 1, 0}, none, glm::angleAxis(glm::radians(50.0f), glm::vec3(1, 0, 0))},
      {"twist about y", {1, 0, 0}, {0, 1, 0}, none, glm::angleAxis(glm::radians(-35.0f), glm::vec3(0, 1, 0))},
      // The joint's own frame turned away from the limb's: the target is still the bone's rotation.
      {"joint frame along z",
       {0, 0, 1},
       {1, 0, 0},
       none,
       glm::angleAxis(glm::radians(40.0f), glm::normalize(glm::vec3(1, 0, 1)))},
      // A limb that did not start at identity goes to the bone's rotation, not to initial · target.
      {"limb made turned",
       {1, 0, 0},
       {0, 1, 0},
       glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 0, 1)),
       glm::angleAxis(glm::radians(-20.0f), glm::vec3(1, 0, 0))},
  };
  for (const Case& c : cases) {
    ActiveRagdollJoint& limb = MakeLimb(c.axis, c.secondary, c.initial);
    bone->SetLocalRotation(c.target);
    world.Frames(90);  // 1.5 s
    EXPECT_LT(AngleBetween(limb.GetTransform().LocalRotation(), c.target), 2.0f) << c.name;
    // It turned on its anchor: the joint's linear axes are locked.
    EXPECT_LT(glm::distance(limb.GetTransform().LocalPosition(), glm::vec3(0, -0.3f, 0)), 0.01f) << c.name;
    // A bone that moves on is followed.
    bone->SetLocalRotation(glm::quat(1, 0, 0, 0));
    // For the limb that was made turned, identity is not its starting pose either: it began 30
    // degrees about z and still has to end at the bone's rotation.
    world.Frames(90);
    EXPECT_LT(AngleBetween(limb.GetTransform().LocalRotation(), glm::quat(1, 0, 0, 0)), 2.0f) << c.name;
    // The world is shared by all cases, so the limb under `upper` and the bone are removed before
    // MakeLimb replaces the pointers to them.
    world.GetScene().DestroyImmediate(*upper);
    world.GetScene().DestroyImmediate(bone->Object());
  }
}

// A world-space joint must be left alone and reported, not driven with a target meant for local
// space.
TEST_F(DrivenLimb, AJointConfiguredInWorldSpaceIsNotDrivenAndSaysWhy) {
  ActiveRagdollJoint& limb = MakeLimb({1, 0, 0}, {0, 1, 0}, glm::quat(1, 0, 0, 0));
  limb.ConfigurableJoint()->ConfiguredInWorldSpace = true;
  bone->SetLocalRotation(glm::angleAxis(glm::radians(50.0f), glm::vec3(1, 0, 0)));
  // Capturing starts after Setup and after the flag is set, so the error has to come from the
  // frames that follow.
  engine::LogCapture log;
  world.Frames(30);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "needs joint local space"));
  // The bone asks for 50 degrees, so staying within 1 degree of the start shows that the drive was
  // never given that target.
  EXPECT_LT(AngleBetween(limb.GetTransform().LocalRotation(), glm::quat(1, 0, 0, 0)), 1.0f);
}

// ---------------------------------------------------------------- a small voxel doll

Json* FindNode(Json& node, const std::string& name) {
  // Depth first, the node itself before its children, so the first match in that order wins. A
  // node without a name compares as an empty string. The result points into the tree passed in and
  // goes stale if an array holding it is later resized or replaced.
  if (node.value("name", "") == name) return &node;
  if (!node.contains("children")) return nullptr;
  for (Json& child : node["children"]) {
    if (Json* found = FindNode(child, name)) return found;
  }
  return nullptr;
}

Json Component(const char* type, Json fields) {
  return Json{{"type", type}, {"fields", std::move(fields)}};
}

// A doll of six humanoid bones (hips, spine, chest, and a left leg of three), each a limb of the
// physical rig with two or more parts, beside a plain skeleton of the same names that stands in for
// the animated one. `edit` changes the template before it is written.
struct DollOptions {
  std::vector<std::string> skeletonBones = {"Hips",         "Spine",        "Chest",
                                            "LeftUpperLeg", "LeftLowerLeg", "LeftFoot"};
  // Merged last into the controller's fields, one key at a time. A key given here replaces the
  // whole value: a root record holding only a spring also drops the mass of 20 set below.
  Json controllerFields = Json::object();
  // Set: the body is a self-propelled EnemyActiveRagdoll pushing its spine with this force.
  std::optional<glm::vec3> enemyMoveForce;
};

Json DollTemplate(const DollOptions& options) {
  // Bones are declared from the tips up to the hips, because each shape takes its finished
  // children in its initialiser.
  const BoneShape foot{"LeftFoot", Parts("F", 2), {}};
  const BoneShape lowerLeg{"LeftLowerLeg", Parts("L", 2), {foot}};
  const BoneShape upperLeg{"LeftUpperLeg", Parts("U", 2), {lowerLeg}};
  const BoneShape chest{"Chest", Parts("C", 2), {}};
  const BoneShape spine{"Spine", Parts("S", 2), {chest}};
  const BoneShape hips{"Hips", Parts("H", 4), {spine, upperLeg}};
  Json body = voxel_test::SkinnedModel("Body", hips);
  // The model's references start at the body itself, but the body is about to become a child of
  // "Ragdoll", so they gain the "Body" prefix. This has to come before the references added below,
  // which already begin with "Body/" and would otherwise be prefixed twice.
  engine::PrefixTemplateRefs(body, "Body");
  // Positions are relative to the parent bone. Down the leg from the hips at 1.0 that gives 0.9,
  // 0.5 and 0.1 for the foot; up the body it gives 1.2 for the spine and 1.4 for the chest.
  const struct {
    const char* bone;
    const char* parent;
    glm::vec3 position;
  } limbs[] = {{"Hips", nullptr, {0, 1, 0}},
               {"Spine", "Hips", {0, 0.2f, 0}},
               {"Chest", "Spine", {0, 0.2f, 0}},
               {"LeftUpperLeg", "Hips", {0.1f, -0.1f, 0}},
               {"LeftLowerLeg", "LeftUpperLeg", {0, -0.4f, 0}},
               {"LeftFoot", "LeftLowerLeg", {0, -0.4f, 0}}};
  // Any name without its own case gets the foot's path, so a bone added to the table above needs a
  // line here as well.
  auto pathOf = [](const std::string& bone) {
    if (bone == "Hips") return std::string("Body/Hips");
    if (bone == "Spine") return std::string("Body/Hips/Spine");
    if (bone == "Chest") return std::string("Body/Hips/Spine/Chest");
    if (bone == "LeftUpperLeg") return std::string("Body/Hips/LeftUpperLeg");
    if (bone == "LeftLowerLeg") return std::string("Body/Hips/LeftUpperLeg/LeftLowerLeg");
    return std::string("Body/Hips/LeftUpperLeg/LeftLowerLeg/LeftFoot");
  };
  for (const auto& limb : limbs) {
    // The result is not checked for null, so every name in the table must also be a bone in the
    // shapes above.
    Json& node = *FindNode(body, limb.bone);
    node["position"] = {limb.position.x, limb.position.y, limb.position.z};
    Json joint = Json::object();
    // The hips have no parent in the table, so their joint names no connected body.
    if (limb.parent) joint["_connectedBody"] = Ref(pathOf(limb.parent));
    node["components"].push_back(Component("Rigidbody", Json::object()));
    node["components"].push_back(Component("BoxCollider", Json{{"_size", {0.1, 0.1, 0.1}}}));
    node["components"].push_back(Component("ConfigurableJoint", joint));
    node["components"].push_back(Component("ActiveRagdollJoint", Json::object()));
  }
  // The spine's rigidbody and collider share one path because both components sit on that object.
  // The root's spring of 3000 and mass of 20 differ from the 800 and 10 the other limbs get by
  // default, so a test can tell whose settings reached which joint.
  Json controller = {
      {"_animator", Ref("Animation")},
      {"_ragdollAnimator", Ref("Body")},
      {"_rootBone", Ref("Body/Hips")},
      {"_spineRigidbody", Ref("Body/Hips/Spine")},
      {"_spineCollider", Ref("Body/Hips/Spine")},
      {"_rootActiveRagdollJoint", Ref("Body/Hips")},
      {"_rootActiveRagdollJointAttributes", {{"AngularXDrivePositionSpring", 3000}, {"RigidbodyMass", 20}}},
      {"_jointTagName", "RagdollJoint"}};
  // Runs after the defaults are in place, so a test's own fields win.
  for (auto& item : options.controllerFields.items()) controller[item.key()] = item.value();
  body["components"].push_back(Component("ActiveRagdollController", controller));
  // The body carries an animator of its own because the controller's _ragdollAnimator refers to
  // it.
  body["components"].push_back(Component("AnimatorComponent", Json::object()));

  // The stand-in skeleton: a chain of plain objects named as the bones are.
  Json animation = {{"name", "Animation"},
                    {"components", Json::array({Component("AnimatorComponent", Json::object())})}};
  Json* into = &animation;
  for (const std::string& name : options.skeletonBones) {
    (*into)["children"] = Json::array({Json{{"name", name}}});
    // Steps into the child just made so that the next name nests below it. The pointer stays good
    // because later passes change only what lies under that child.
    into = &(*into)["children"][0];
  }
  // The enemy variant pushes itself and has no DestructibleVoxelRagdoll, so MakeDoll and the
  // helpers that take one can't be used with it.
  if (options.enemyMoveForce) {
    const glm::vec3 f = *options.enemyMoveForce;
    return Json{
        {"name", "Ragdoll"},
        {"components",
         Json::array({Component("EnemyActiveRagdoll", Json{{"_destructibleVoxelMesh", Ref("Body")},
                                                           {"_activeRagdollController", Ref("Body")},
                                                           {"_spineRigidbody", Ref("Body/Hips/Spine")},
                                                           {"_moveForce", {f.x, f.y, f.z}}})})},
        {"children", Json::array({body, animation})}};
  }
  return Json{
      {"name", "Ragdoll"},
      {"components", Json::array({Component("DestructibleVoxelRagdoll",
                                            Json{{"_animator", Ref("Animation")},
                                                 {"_destructibleVoxelSkinnedMesh", Ref("Body")},
                                                 {"_activeRagdollController", Ref("Body")},
                                                 {"_spineRigidbody", Ref("Body/Hips/Spine")},
                                                 {"_upperBodyRigidbody", Ref("Body/Hips/Spine/Chest")}})})},
      {"children", Json::array({body, animation})}};
}

// Makes dolls from templates written on the fly. Gravity is off, so what moves a limb is its
// drive, a joint or a force the test applies.
class RagdollDoll : public voxel_test::VoxelWorld {
 protected:
  RagdollDoll() {
    // The templates name AnimatorComponent, so its type has to be registered before the first one
    // is instantiated.
    engine::RegisterAnimationComponents(world->registry);
    engine::Physics3DWorld::Of(Scene()).SetGravity(glm::vec3(0.0f));
  }
  // Templates are read once per name, so dolls with different options need different names. The
  // same name with the same options gives a second instance of one template, which the warning
  // test below uses on purpose.
  DestructibleVoxelRagdoll& MakeDoll(const DollOptions& options = {}, const std::string& name = "Doll") {
    dir.Write("Dolls/" + name + ".json", engine::DumpJson(DollTemplate(options)));
    engine::SceneObject& root = Scene().Instantiate("Dolls/" + name);
    auto& doll = *root.GetComponent<DestructibleVoxelRagdoll>();
    // The doll's voxel mesh and joints are set up by this call. The enemy variant has no such
    // step: it is ready once instantiated.
    doll.Initialize(1.0f, nullptr, nullptr);
    return doll;
  }
  // A wrong name throws, so a test stops with that name in its message and never goes on with a
  // null. Broken joints stay in the list, so this still finds them after a break.
  static ActiveRagdollJoint& Joint(DestructibleVoxelRagdoll& doll, const std::string& name) {
    for (ActiveRagdollJoint* joint : doll.ActiveRagdollJoints()) {
      if (joint->Object().Name() == name) return *joint;
    }
    throw std::runtime_error("no joint " + name);
  }
  static DestructibleVoxelBone& Bone(DestructibleVoxelRagdoll& doll, const std::string& name) {
    return *Joint(doll, name).DestructibleVoxelBone();
  }
};

// Checks which settings reach which joint. The root takes the template's own record and may move
// freely, while the other five take the defaults and are locked to their anchors.
TEST_F(RagdollDoll, TheRootJointIsLinearlyFreeWithItsOwnSettingsAndTheOthersLockedWithTheirs) {
  DestructibleVoxelRagdoll& doll = MakeDoll();
  ActiveRagdollController& controller = *doll.ActiveRagdollController();
  ASSERT_EQ(controller.ActiveRagdollJoints().size(), 6u);
  for (ActiveRagdollJoint* joint : controller.ActiveRagdollJoints()) {
    const bool root = joint->Object().Name() == "Hips";
    const engine::ConfigurableJoint& c = *joint->ConfigurableJoint();
    // Free linear axes let the whole doll move through the world. On any other joint they would
    // let the limb drift off its parent.
    const JointMotion linear = root ? JointMotion::Free : JointMotion::Locked;
    EXPECT_EQ(joint->IsRootJoint(), root) << joint->Object().Name();
    EXPECT_EQ(c.XMotion, linear) << joint->Object().Name();
    EXPECT_EQ(c.YMotion, linear);
    EXPECT_EQ(c.ZMotion, linear);
    EXPECT_EQ(c.AngularXMotion, JointMotion::Free);
    EXPECT_EQ(c.AngularXDrive.Spring, root ? 3000.0f : 800.0f) << joint->Object().Name();
    // The root's record sets only the x spring, so its yz spring is still the default 800: a
    // setting left out of a record keeps its default.
    EXPECT_EQ(c.AngularYZDrive.Spring, 800.0f);
    EXPECT_EQ(joint->Rigidbody()->Mass(), root ? 20.0f : 10.0f);
    EXPECT_EQ(joint->Rigidbody()->Drag(), 1.0f);
    // By default no force tears a joint apart.
    EXPECT_TRUE(std::isinf(c.BreakForce) && std::isinf(c.BreakTorque));
    EXPECT_EQ(joint->Object().Tag(), "RagdollJoint");
    EXPECT_EQ(joint->OwnerActiveRagdollController(), &controller);
    // The joint follows the skeleton's bone of its own name.
    ASSERT_NE(joint->TargetTransform(), nullptr);
    EXPECT_EQ(joint->TargetTransform()->Object().Name(), joint->Object().Name());
  }
  // The doll has one foot and no hands, so the foot lists hold one entry each and the hand list is
  // empty.
  EXPECT_EQ(controller.FootActiveRagdollJoints().size(), 1u);
  EXPECT_EQ(controller.FootCollisionEventHandlersBroadcast().size(), 1u);
  EXPECT_TRUE(controller.HandActiveRagdollJoints().empty());
  EXPECT_EQ(controller.OwnerDestroyableVoxelRagdoll(), &doll);
  // The drive of the root is what SetRootRotation turns; it then stops following its bone.
  const glm::quat turn = glm::angleAxis(0.5f, glm::vec3(1, 0, 0));
  controller.SetRootRotation(turn);
  EXPECT_FALSE(Joint(doll, "Hips").EnabledUpdate());
  EXPECT_EQ(Joint(doll, "Hips").ConfigurableJoint()->TargetRotation, turn);
}

// Follows a break from the voxels to the physics. Destroying the parts of one bone breaks its
// joint, the break passes down the limb but not up, and no joint is reported twice.
TEST_F(RagdollDoll, LosingAVoxelBoneBreaksItsJointAndTheJointsBelowItOnce) {
  DestructibleVoxelRagdoll& doll = MakeDoll();
  ActiveRagdollController& controller = *doll.ActiveRagdollController();
  // Lower body: chest, foot, spine, lower and upper leg of the five the list names.
  EXPECT_FLOAT_EQ(controller.AliveLowerBodyActiveRagdollJointsRate(), 1.0f);
  std::vector<std::string> broken;
  auto subscription = controller.OnBrokenJoint.Subscribe(
      [&broken](ActiveRagdollJoint& joint) { broken.push_back(joint.Object().Name()); });
  int brokenLowerLeg = 0;
  auto own = Joint(doll, "LeftLowerLeg").OnBroken.Subscribe([&brokenLowerLeg](ActiveRagdollJoint&) {
    ++brokenLowerLeg;
  });

  world->Frames(2);
  Bone(doll, "LeftLowerLeg").DestructAllParts(nullptr);
  world->Frames(2);
  EXPECT_EQ(brokenLowerLeg, 1);
  // The order matters: the bone that was lost comes first, then the joint below it.
  EXPECT_EQ(broken, (std::vector<std::string>{"LeftLowerLeg", "LeftFoot"}));
  EXPECT_TRUE(Joint(doll, "LeftLowerLeg").IsBroken());
  // A broken limb has no ConfigurableJoint left, so code that reaches for it after a break has to
  // expect null.
  EXPECT_EQ(Joint(doll, "LeftLowerLeg").ConfigurableJoint(), nullptr);
  EXPECT_TRUE(Joint(doll, "LeftFoot").IsBroken());
  EXPECT_FALSE(Joint(doll, "LeftUpperLeg").IsBroken());
  // The lower leg and foot are gone and the chest, spine and upper leg remain: 3 / 5 = 0.6. The
  // hips aren't part of the count.
  EXPECT_FLOAT_EQ(controller.AliveLowerBodyActiveRagdollJointsRate(), 3.0f / 5.0f);

  // Breaking it again, by name or by losing more, raises nothing new.
  controller.BreakJoint("LeftLowerLeg");
  // A name that matches no joint is ignored: no exception and no event.
  controller.BreakJoint("NoSuchBone");
  // The foot's joint already broke along with the lower leg, so losing its voxels now must not
  // raise a second event.
  Bone(doll, "LeftFoot").DestructAllParts(nullptr);
  world->Frames(2);
  EXPECT_EQ(brokenLowerLeg, 1);
  EXPECT_EQ(broken.size(), 2u);
}

// The opposite direction from the test above: physics breaks the joint first, and the voxel bone
// has to follow.
TEST_F(RagdollDoll, AJointTornApartByPhysicsLogsItAndBreaksItsVoxelBone) {
  DestructibleVoxelRagdoll& doll = MakeDoll();
  ActiveRagdollJoint& foot = Joint(doll, "LeftFoot");
  // The foot's joint alone gives way; the others keep the default, unbreakable.
  foot.ConfigurableJoint()->BreakForce = 50.0f;
  // The break force was written to a plain field, and this call hands the changed settings on to
  // the joint.
  foot.ConfigurableJoint()->ApplySettings();
  std::vector<float> forces;
  auto subscription = doll.ActiveRagdollController()->OnBreakJointForced.Subscribe(
      [&forces](ActiveRagdollJoint&, float force) { forces.push_back(force); });
  world->Frames(2);
  engine::LogCapture log;
  // On a limb of mass 10 this impulse would mean a speed of 10000 if nothing held it, so the joint
  // is loaded far beyond its limit of 50.
  foot.AddForce({0, -1.0e5f, 0}, engine::ForceMode::Impulse);
  world->Frames(3);
  ASSERT_EQ(forces.size(), 1u);
  // The handler receives the force that broke the joint, which must be above the limit, and not
  // the limit itself.
  EXPECT_GT(forces[0], 50.0f);
  EXPECT_TRUE(log.ContainsSubstring("[ActiveRagdollJoint.OnJointBreak] joint name: LeftFoot, break force: "));
  EXPECT_TRUE(foot.IsBroken());
  EXPECT_TRUE(Bone(doll, "LeftFoot").IsDestructed());
  // The break stays with the foot: the bone above it keeps its voxels.
  EXPECT_FALSE(Bone(doll, "LeftLowerLeg").IsDestructed());
}

// Killing the mesh has to reach everything that depends on it: every joint breaks, no joint can be
// picked any more, and the animator stops.
TEST_F(RagdollDoll, ADeadMeshBreaksEveryJointAndStopsTheAnimator) {
  DestructibleVoxelRagdoll& doll = MakeDoll();
  ActiveRagdollController& controller = *doll.ActiveRagdollController();
  ASSERT_NE(controller.PickAliveJoint(), nullptr);
  int deaths = 0;
  auto subscription =
      doll.OnDeadMesh.Subscribe([&deaths](MeshVoxelization::DestructibleVoxelMesh&) { ++deaths; });
  engine::LogCapture log;
  doll.SetNeedsDead();
  // The outcome is read after two frames, not straight after the request.
  world->Frames(2);
  EXPECT_EQ(deaths, 1);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[Enemy.OnDeadMeshHandler]"));
  for (ActiveRagdollJoint* joint : controller.ActiveRagdollJoints()) EXPECT_TRUE(joint->IsBroken());
  EXPECT_EQ(controller.PickAliveJoint(), nullptr);
  EXPECT_FALSE(doll.Animator()->IsEnabled());
  EXPECT_FLOAT_EQ(controller.AliveLowerBodyActiveRagdollJointsRate(), 0.0f);
}

// Covers the enemy variant from start to end on one body: it moves by its own force, loses a leg
// and lives, then dies. The checks build on each other, so their order matters.
TEST_F(RagdollDoll, AnEnemyBodyPushesItsSpineLosesTheJointOfABoneThatLosesAPartAndCollapsesWhenItDies) {
  DollOptions options;
  options.enemyMoveForce = glm::vec3(0, 0, 300);
  dir.Write("Dolls/Enemy.json", engine::DumpJson(DollTemplate(options)));
  auto& enemy = *Scene().Instantiate("Dolls/Enemy").GetComponent<Game::EnemyActiveRagdoll>();
  // Set up when made: the mesh and the joints.
  ActiveRagdollController& controller = *enemy.Controller();
  // No Initialize call came before this, so a full list of six shows that instantiating the enemy
  // was enough.
  ASSERT_EQ(controller.ActiveRagdollJoints().size(), 6u);
  // The fixture's Joint helper needs a DestructibleVoxelRagdoll, which this body lacks, so the
  // lookup is repeated over the controller's list.
  auto joint = [&controller](const std::string& name) -> ActiveRagdollJoint& {
    for (ActiveRagdollJoint* j : controller.ActiveRagdollJoints()) {
      if (j->Object().Name() == name) return *j;
    }
    throw std::runtime_error("no joint " + name);
  };
  const float z0 = controller.SpineRigidbody()->Position().z;
  world->Frames(25);
  // Gravity is off, so movement along +z can only come from the enemy pushing its spine with the
  // force of 300.
  EXPECT_GT(controller.SpineRigidbody()->Position().z, z0 + 0.1f);

  // One part of the lower leg breaking off takes the leg's joint, and the foot's below it.
  joint("LeftLowerLeg").DestructibleVoxelBone()->VoxelParts.front()->Destruct(nullptr);
  world->Frames(1);
  EXPECT_TRUE(joint("LeftLowerLeg").IsBroken());
  EXPECT_TRUE(joint("LeftFoot").IsBroken());
  EXPECT_FALSE(joint("LeftUpperLeg").IsBroken());
  // Losing a leg costs the joints but doesn't kill the enemy.
  EXPECT_FALSE(enemy.IsDead());

  // Only the mesh is told to die. The enemy has to notice by itself within one frame, mark itself
  // dead and let go of all its joints.
  enemy.Mesh()->Dead();
  world->Frames(1);
  EXPECT_TRUE(enemy.IsDead());
  for (ActiveRagdollJoint* j : controller.ActiveRagdollJoints())
    EXPECT_TRUE(j->IsBroken()) << j->Object().Name();
}

TEST_F(RagdollDoll, ABoneWithoutANamesakeInTheAnimatedRigWarnsOnceAndStaysUndriven) {
  DollOptions options;
  options.skeletonBones = {"Hips", "Spine", "Chest", "LeftUpperLeg", "LeftLowerLeg"};  // no foot
  // Capturing has to start before the dolls are made, because the warning is raised while they are
  // being set up.
  engine::LogCapture log;
  DestructibleVoxelRagdoll& first = MakeDoll(options, "Footless");
  // A second instance of the same template: the warning belongs to the template's file and bone,
  // so this one must not repeat it.
  MakeDoll(options, "Footless");
  int warnings = 0;
  for (const engine::LogEntry& e : log.Entries()) {
    if (e.Level == engine::LogLevel::Warning && e.Message.find("Dolls/Footless.json") != std::string::npos &&
        e.Message.find("bone 'LeftFoot' has no namesake") != std::string::npos)
      ++warnings;
  }
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(Joint(first, "LeftFoot").TargetTransform(), nullptr);
  // The missing foot leaves only its own limb undriven; the leg above it still has its target.
  EXPECT_NE(Joint(first, "LeftLowerLeg").TargetTransform(), nullptr);
}

// Bad settings are handled in two ways. From a template they stop the instantiation with an error
// that says where to look; from code they are logged and the joint keeps its old values.
TEST_F(RagdollDoll, JointSettingsOutOfRangeAreRefusedNamingTheTemplateAndTheBones) {
  struct Case {
    const char* field;
    Json record;
    const char* says;
    const char* bones;
  };
  // A children's record is shared by five joints, so its error lists all five bones, while the
  // root's record names only the hips. The last case gives just 'Spine', which is enough to find
  // it in that list.
  const Case cases[] = {
      {"_childrenActiveRagdollJointsAttributes",
       {{"RigidbodyMass", 0}},
       "RigidbodyMass must be more than 0",
       "'Spine', 'Chest', 'LeftUpperLeg', 'LeftLowerLeg', 'LeftFoot'"},
      {"_rootActiveRagdollJointAttributes",
       {{"AngularXDrivePositionSpring", -5}},
       "AngularXDrivePositionSpring",
       "bone 'Hips'"},
      {"_childrenActiveRagdollJointsAttributes",
       {{"LinearLimitBounciness", 2}},
       "LinearLimitBounciness",
       "'Spine'"},
  };
  int n = 0;
  for (const Case& c : cases) {
    DollOptions options;
    options.controllerFields[c.field] = c.record;
    // Each case gets a name of its own because a template is read only once; under a shared name
    // the later cases would meet the first one's data.
    const std::string name = "Bad" + std::to_string(n++);
    dir.Write("Dolls/" + name + ".json", engine::DumpJson(DollTemplate(options)));
    try {
      // The refusal has to come from instantiating. Reaching the next line is a failure, and an
      // exception of another type isn't caught here, so it fails the test too.
      Scene().Instantiate("Dolls/" + name);
      ADD_FAILURE() << c.says << ": accepted";
    } catch (const engine::TemplateError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("Dolls/" + name + ".json"), std::string::npos) << what;
      EXPECT_NE(what.find(c.field), std::string::npos) << what;
      EXPECT_NE(what.find(c.says), std::string::npos) << what;
      EXPECT_NE(what.find(c.bones), std::string::npos) << what;
    }
  }
  // Given in code, a bad record is logged naming the limb and leaves the joint as it was.
  DestructibleVoxelRagdoll& doll = MakeDoll();
  ActiveRagdollJoint& spine = Joint(doll, "Spine");
  ActiveRagdollJointAttributes bad;
  // NaN makes every ordered comparison false, so a plain "mass <= 0" check would let it through.
  // This makes sure it is refused as well.
  bad.RigidbodyMass = std::numeric_limits<float>::quiet_NaN();
  engine::LogCapture log;
  spine.AssignAttributes(bad, false);
  EXPECT_TRUE(log.ContainsSubstring("[ActiveRagdollJoint.AssignAttributes] 'Spine': RigidbodyMass"));
  // Still the default mass of 10: the bad record was refused before it reached the rigidbody.
  EXPECT_EQ(spine.Rigidbody()->Mass(), 10.0f);
}

// The controller passes on whatever enters the spine's trigger, together with the spine collider
// itself, so a listener needs to know only the controller.
TEST_F(RagdollDoll, TheSpineRelayPassesWhatEntersItsTrigger) {
  DestructibleVoxelRagdoll& doll = MakeDoll();
  ActiveRagdollController& controller = *doll.ActiveRagdollController();
  std::vector<std::string> entered;
  auto subscription =
      controller.OnSpineTriggerEnter.Subscribe([&](engine::Collider& other, engine::Collider* spine) {
        entered.push_back(other.Object().Name());
        EXPECT_EQ(spine, controller.SpineCollider());
      });
  world->Frames(2);
  // The doll's own parts ride with its limbs and overlap the spine from the start; only what comes
  // after counts here.
  entered.clear();
  engine::SceneObject& probe = Scene().CreateObject("Probe");
  // Placed right on the spine, so the two overlap from the first step.
  probe.GetTransform().SetPosition(controller.SpineRigidbody()->Position());
  probe.AddComponent<engine::BoxCollider>().SetIsTrigger(true);
  world->Frames(3);
  // Several entries are allowed as long as each of them is the probe.
  ASSERT_FALSE(entered.empty());
  for (const std::string& name : entered) EXPECT_EQ(name, "Probe");
}

// ---------------------------------------------------------------- the fighter's body

// The committed fighter template on a floor, as a scene holds it: its parts' layers kept apart.
class FighterBody : public voxel_test::GameAssetsScene {
 protected:
  // Everything here has to be in place before a fighter is instantiated, since the fighter meets
  // the floor and the layer rules from its first step.
  FighterBody() {
    // The returned system isn't used; the call is made for its effect on the scene.
    engine::RenderAssetsSystem::Of(world.GetScene());
    engine::Physics3DWorld& physics = engine::Physics3DWorld::Of(world.GetScene());
    // Layer 8 collides neither with itself nor with layer 9. Collisions within layer 9 are left as
    // they were.
    physics.IgnoreLayerCollision(8, 8);
    physics.IgnoreLayerCollision(8, 9);
    AddFloor();
  }

  // The root is put in place before Initialize, so the body is set up where it will stand.
  DestructibleVoxelRagdoll& MakeFighter(const glm::vec3& at) {
    engine::SceneObject& root = world.GetScene().Instantiate("VoxelFighters/Fighter");
    root.GetTransform().SetPosition(at);
    auto& fighter = *root.GetComponent<DestructibleVoxelRagdoll>();
    fighter.Initialize(1.0f, nullptr, nullptr);
    return fighter;
  }
};

// Runs the fighter in two phases on one body: three seconds of idle, then two seconds of walking
// in place, with gravity and the floor acting throughout.
TEST_F(FighterBody, StandsOnTheFloorAndWalksItsLegsPhysically) {
  DestructibleVoxelRagdoll& fighter = MakeFighter({0, 0, 0});
  ActiveRagdollController& controller = *fighter.ActiveRagdollController();
  EXPECT_EQ(controller.ActiveRagdollJoints().size(), 16u);
  EXPECT_EQ(controller.HandActiveRagdollJoints().size(), 2u);
  EXPECT_EQ(controller.FootActiveRagdollJoints().size(), 2u);
  ActiveRagdollJoint& hips = *controller.RootActiveRagdollJoint();
  engine::Transform& head = *controller.FindBoneTransform(HumanBodyBones::Head);
  // Standing: three seconds of idle keep the hips at their height and the body upright.
  world.Frames(180);
  EXPECT_GT(hips.WorldPosition().y, 0.8f);
  EXPECT_GT(head.Position().y, 1.4f);
  // The y part of the turned up vector is the cosine of the body's tilt, so 0.95 allows about 18
  // degrees.
  EXPECT_GT((hips.Rigidbody()->Rotation() * glm::vec3(0, 1, 0)).y, 0.95f);

  // Walking in place: the legs swing with the walk clip, and the body stays up.
  engine::Transform* animatedThigh = fighter.Animator()->FindBone("LeftUpperLeg");
  ActiveRagdollJoint* thigh = nullptr;
  // Looks up the physical thigh by its humanoid bone, while the animated one above is found by
  // name in the animator's skeleton. The pair is then compared frame by frame.
  ASSERT_TRUE(controller.TryGetJointByHumanBodyBone(HumanBodyBones::LeftUpperLeg, thigh));
  fighter.Animator()->SetFloat("LowerBodyAnimationSpeedMultiplier", 1.0f);
  float widest = 0.0f;
  float lag = 0.0f;
  for (int i = 0; i < 120; ++i) {
    world.Frames(1);
    // The widest swing away from the unturned pose. It shows that the physical leg really moves,
    // which a small lag alone would not prove if the clip stood still.
    widest = std::max(widest, AngleBetween(thigh->GetTransform().LocalRotation(), glm::quat(1, 0, 0, 0)));
    // The first 30 frames are left out while the walk gets going. Frames 30 to 119 are 90 samples,
    // so adding a ninetieth of each gives the mean; a change to either loop bound has to change
    // that divisor.
    if (i >= 30)
      lag += AngleBetween(thigh->GetTransform().LocalRotation(), animatedThigh->LocalRotation()) / 90.0f;
  }
  EXPECT_GT(widest, 10.0f);
  // Physically, so behind the clip (a spring and damper drag a chain of limbs after it) and pushed
  // about by the floor, but following it: some 16 degrees behind on average, in the air too.
  EXPECT_LT(lag, 22.0f);
  // These limits are a little lower than for standing, 0.75 against 0.8 and 1.3 against 1.4, since
  // a walking body may dip.
  EXPECT_GT(hips.WorldPosition().y, 0.75f);
  EXPECT_GT(head.Position().y, 1.3f);
}

TEST_F(FighterBody, TheRootRotationTurnsTheBodyAboutTheUpAxis) {
  DestructibleVoxelRagdoll& fighter = MakeFighter({0, 0, 0});
  ActiveRagdollController& controller = *fighter.ActiveRagdollController();
  // Lets the body settle on the floor before it is turned.
  world.Frames(30);
  // A turn of θ about the root joint's x axis faces the body θ about up, +z towards +x.
  struct Case {
    float radians;
    glm::vec3 facing;
  };
  // The cases run in sequence on one body, so each turn starts where the last one ended: from +x
  // half way round to -x, a quarter to -z, then half way round again to +z. Reordering them
  // changes how far each turn has to go in its 90 frames.
  for (const Case c : {Case{glm::half_pi<float>(), {1, 0, 0}}, Case{-glm::half_pi<float>(), {-1, 0, 0}},
                       Case{glm::pi<float>(), {0, 0, -1}}, Case{0.0f, {0, 0, 1}}}) {
    controller.SetRootRotation(glm::angleAxis(c.radians, glm::vec3(1, 0, 0)));
    world.Frames(90);
    const glm::vec3 forward =
        controller.RootActiveRagdollJoint()->Rigidbody()->Rotation() * glm::vec3(0, 0, 1);
    // A dot product above 0.95 means the body faces within about 18 degrees of the wanted
    // direction.
    EXPECT_GT(glm::dot(forward, c.facing), 0.95f) << c.radians;
    EXPECT_GT(controller.RootActiveRagdollJoint()->WorldPosition().y, 0.8f) << c.radians;
  }
}

// Only the difference between the two offsets is checked, not their values. With equal offsets,
// fighters made in the same frame would step in unison.
TEST_F(FighterBody, FightersMadeTogetherDoNotWalkInStep) {
  DestructibleVoxelRagdoll& a = MakeFighter({-1, 0, 0});
  DestructibleVoxelRagdoll& b = MakeFighter({1, 0, 0});
  EXPECT_NE(a.Animator()->GetFloat("MovingCycleOffset"), b.Animator()->GetFloat("MovingCycleOffset"));
}

// ---------------------------------------------------------------- blending three rigs

// Three copies of a small rig: the visible one, a physical ragdoll and an animated one, the last
// two apart and turned, so a blend puts each visible bone somewhere in between. The visible rig has
// a "Cape" only the ragdoll shares and a "Tail" no other rig has.
class BlendedRigs : public voxel_test::VoxelWorld {
 protected:
  BlendedRigs() { engine::Physics3DWorld::Of(Scene()).SetGravity(glm::vec3(0.0f)); }

  // Builds the JSON of one bone. Every bone gets a rigidbody and a collider, so the test can check
  // which rigs are simulated and which are merely driven. The overload below that takes only a
  // path finds the live bone instead.
  static Json Bone(const std::string& name, glm::vec3 position, std::vector<Json> children = {}) {
    Json bone = {{"name", name},
                 {"position", {position.x, position.y, position.z}},
                 {"components", Json::array({Component("Rigidbody", Json::object()),
                                             Component("BoxCollider", Json{{"_size", {0.1, 0.1, 0.1}}})})}};
    if (!children.empty()) bone["children"] = children;
    return bone;
  }
  // The extra bones go under Hips, beside the Arm that all three rigs share. The list is taken by
  // value because its entries are moved out.
  static Json Rig(const std::string& name, glm::vec3 at, std::vector<Json> extraBones) {
    std::vector<Json> hipsChildren = {Bone("Arm", {0.5f, 0, 0})};
    for (Json& extra : extraBones) hipsChildren.push_back(std::move(extra));
    return Json{{"name", name},
                {"position", {at.x, at.y, at.z}},
                {"components", Json::array({Component("RagdollController", Json::object())})},
                {"children", Json::array({Bone("Hips", {0, 0, 0}, hipsChildren)})}};
  }

  // Writes and instantiates the three rigs but doesn't start the blend: the caller runs Init once
  // its log capture is in place.
  Utilities::RagdollAnimationBlender& Make(float blendRate) {
    Json rigs = {
        {"name", "Rigs"},
        {"components", Json::array({Component("RagdollAnimationBlender",
                                              Json{{"_visibleMeshRagdollController", Ref("Visible")},
                                                   {"_visibleMeshBoneRoot", Ref("Visible/Hips")},
                                                   {"_targetRagdollController", Ref("Ragdoll")},
                                                   {"_targetRagdollBoneRoot", Ref("Ragdoll/Hips")},
                                                   {"_targetAnimatorRagdollController", Ref("Animation")},
                                                   {"_targetAnimationBoneRoot", Ref("Animation/Hips")},
                                                   {"_blendRate", blendRate}})})},
        {"children",
         Json::array({Rig("Visible", {0, 5, 0}, {Bone("Cape", {0, 0, -0.3f}), Bone("Tail", {0, -0.3f, 0})}),
                      Rig("Ragdoll", {0, 0, 0}, {Bone("Cape", {0, 0, -0.3f})}),
                      Rig("Animation", {2, 0, 0}, {})})}};
    // A file per rate: templates are read once.
    const std::string name = "Rigs/Blend" + std::to_string(static_cast<int>(blendRate * 100.0f));
    // Rates 0, 0.25, 1 and 3 give the names Blend0, Blend25, Blend100 and Blend300. Two rates that
    // agree to the hundredth, such as 0.251 and 0.255, would share a name and so the first one's
    // template.
    dir.Write(name + ".json", engine::DumpJson(rigs));
    // Has to be set before the next statement, because Bone looks paths up from this object.
    root = &Scene().Instantiate(name);
    // The animated rig turned a quarter about y.
    Bone("Animation/Hips").SetRotation(glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 1, 0)));
    return *root->GetComponent<Utilities::RagdollAnimationBlender>();
  }
  // Goes down one level for each part of the path, which keeps the three bones called "Hips"
  // apart. "Visible/Hips/Tail" is cut at 7 and 12 into three names, and the last one ends the
  // loop. Every name must exist, because the result of a step isn't checked before the next.
  engine::Transform& Bone(const std::string& path) {
    engine::Transform* t = &root->GetTransform();
    std::size_t start = 0;
    while (start <= path.size()) {
      const std::size_t slash = path.find('/', start);
      t = t->Find(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    return *t;
  }

  // Set by Make, and refers to a destroyed object between the end of one rate and the next call to
  // Make.
  engine::SceneObject* root = nullptr;
};

TEST_F(BlendedRigs, EachVisibleBoneLiesBetweenItsRagdollAndAnimatedNamesakesAtTheBlendRate) {
  const glm::quat quarter = glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 1, 0));
  // The rate of 3 lies beyond the range and must act exactly like 1.
  for (const float rate : {0.0f, 0.25f, 1.0f, 3.0f}) {
    Utilities::RagdollAnimationBlender& blender = Make(rate);
    engine::LogCapture log;
    // Init pairs the bones by name and reports what it could not match. The five targets are the
    // root pair plus Hips, Arm, Cape and Tail.
    blender.Init();
    // The root pair first, then every visible bone from the root down.
    EXPECT_TRUE(log.ContainsSubstring("sync targets: 5")) << rate;
    EXPECT_TRUE(log.ContainsSubstring("'Cape' has no namesake in the animated rig")) << rate;
    EXPECT_TRUE(log.ContainsSubstring("'Tail' has no namesake in the ragdoll rig")) << rate;
    // Read before the frame runs, so it is the place the Tail had before any blending.
    const glm::vec3 tailBefore = Bone("Visible/Hips/Tail").LocalPosition();
    world->Frames(1, 0.02);
    const float t = std::clamp(rate, 0.0f, 1.0f);
    for (const char* bone : {"Hips", "Hips/Arm"}) {
      const engine::Transform& ragdoll = Bone(std::string("Ragdoll/") + bone);
      const engine::Transform& animation = Bone(std::string("Animation/") + bone);
      const engine::Transform& visible = Bone(std::string("Visible/") + bone);
      // At a rate of 0.25 the hips lie a quarter of the way from the origin to (2, 0, 0), at (0.5,
      // 0, 0). The ragdoll's arm is at (0.5, 0, 0) and the animated one, swung round by the
      // quarter turn, at (2, 0, -0.5), so the visible arm belongs at (0.875, 0, -0.125). The
      // visible rig starts at a height of 5, so it can't pass without being moved.
      EXPECT_LT(glm::distance(visible.Position(), glm::mix(ragdoll.Position(), animation.Position(), t)),
                1e-3f)
          << bone << " at " << rate;
      // The ragdoll isn't turned, so the expected rotation runs from identity to the quarter turn:
      // 22.5 degrees at a rate of 0.25.
      EXPECT_LT(AngleBetween(visible.Rotation(), glm::slerp(glm::quat(1, 0, 0, 0), quarter, t)), 0.5f)
          << bone << " at " << rate;
    }
    // A bone with one namesake follows it; one with none keeps its place on its parent.
    EXPECT_LT(glm::distance(Bone("Visible/Hips/Cape").Position(), Bone("Ragdoll/Hips/Cape").Position()),
              1e-3f);
    // Compared in local space, because the hips it hangs from have moved in the world.
    EXPECT_LT(glm::distance(Bone("Visible/Hips/Tail").LocalPosition(), tailBefore), 1e-3f);
    // Only the ragdoll rig is simulated; the other two are driven, their colliders triggers.
    for (const char* rig : {"Visible", "Ragdoll", "Animation"}) {
      const bool simulated = std::string(rig) == "Ragdoll";
      engine::Transform& hips = Bone(std::string(rig) + "/Hips");
      EXPECT_EQ(hips.Object().GetComponent<engine::Rigidbody>()->IsKinematic(), !simulated) << rig;
      EXPECT_EQ(hips.Object().GetComponent<engine::BoxCollider>()->IsTrigger(), !simulated) << rig;
    }
    // The next rate puts new rigs in the same places, so the old ones have to be gone first.
    Scene().DestroyImmediate(*root);
  }
}

}  // namespace
