#include <gtest/gtest.h>

#include <algorithm>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "engine/animation/AnimationRegistration.h"
#include "engine/animation/AnimatorComponent.h"
#include "engine/physics3d/BoxCollider.h"
#include "engine/physics3d/Physics3DRegistration.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Transform.h"
#include "foundation/EffectComponents.h"
#include "foundation/ServiceLocator.h"
#include "game/PhysicsRoot.h"
#include "tests/voxel/VoxelFixture.h"
#include "voxel/Character.h"
#include "voxel/DestructibleVoxelBone.h"
#include "voxel/DestructibleVoxelParts.h"
#include "voxel/DestructibleVoxelProxyBlockHead.h"
#include "voxel/DestructibleVoxelRagdoll.h"
#include "voxel/FacialExpressionController.h"
#include "voxel/IKTargetController.h"
#include "voxel/ParticipantController.h"
#include "voxel/VoxelComponents.h"

namespace {

using MeshVoxelization::Character;
using MeshVoxelization::FacialExpressionController;
using MeshVoxelization::FacialExpressionTypes;
using MeshVoxelization::IKTargetController;
using MeshVoxelization::ParticipantController;

// The game's fighter template on a floor, set up as a scene's owner sets it up, so the aim and the
// face are checked where they are used: on the animated skeleton the ragdoll follows, and on the
// head block a colour preset names.
class FighterAimAndFaceTest : public voxel_test::GameAssetsScene {
 protected:
  FighterAimAndFaceTest() { AddFloor(); }

  Character& Spawn(const glm::vec3& position, const std::string& colour) {
    engine::SceneObject& fighter = world.GetScene().Instantiate("VoxelFighters/VoxelFighter");
    fighter.GetTransform().SetPosition(position);
    auto& controller = *fighter.GetComponent<ParticipantController>();
    controller.Initialize(engine::TemplateRef{"VoxelFighters/HeadBlocks/Head" + colour}, nullptr,
                          engine::TemplateRef{"VoxelFighters/Particles/Dust" + colour}, 1.0f);
    return *controller.ControlCharacter();
  }
  // One fixed step of the fighter's own work, as its owner calls it, then the engine's.
  void Step(std::initializer_list<Character*> fighters) {
    for (Character* c : fighters) c->ManualFixedUpdate();
    world.Frames(1, 0.02);
  }
  static IKTargetController& Hand(Character& c, const char* name) {
    return *c.GetTransform().Find("IK")->Find(name)->Object().GetComponent<IKTargetController>();
  }
  static std::string ShownFace(const FacialExpressionController& face) {
    const engine::MeshRenderer* renderer =
        face.GetTransform().Find("Block")->Find("Face")->Object().GetComponent<engine::MeshRenderer>();
    const engine::Texture2D* texture = renderer->SharedMaterial(0)->GetTexture("_BaseMap");
    return texture ? texture->Name() : "(none)";
  }
};

// Fists swing on their arcs only while the fighter attacks another within reach; the arc point
// stays on the arm's range, the IK target eases after it, and the animated hands (which the
// ragdoll's arm joints follow) are bent onto the targets.
TEST_F(FighterAimAndFaceTest, TheFistsSwingOnTheirArcsWhileTheFighterAttacksAnotherAtCloseRange) {
  Character& a = Spawn({-0.4f, 0.0f, 0.0f}, "Red");
  engine::AnimatorComponent& skeleton = *a.ControlDestructibleVoxelRagdoll()->Animator();
  ASSERT_NE(skeleton.GetAnimator(), nullptr);
  struct Arm {
    IKTargetController* Aim;
    engine::HumanBodyBones Hand;
  };
  const Arm arms[] = {{&Hand(a, "LeftHand"), engine::HumanBodyBones::LeftHand},
                      {&Hand(a, "RightHand"), engine::HumanBodyBones::RightHand}};
  for (const Arm& arm : arms)
    ASSERT_NE(arm.Aim->MoveBehaviour(), nullptr) << "the fighter gives its arms swings";

  // Attacking with nobody near: the fists stay where they rest.
  a.SetIsAttacking(true);
  std::vector<glm::vec3> resting;
  for (const Arm& arm : arms) resting.push_back(arm.Aim->ChaseTarget()->LocalPosition());
  for (int i = 0; i < 20; ++i) Step({&a});
  ASSERT_FALSE(a.IsContactingOtherCharacter());
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_LT(glm::distance(arms[i].Aim->ChaseTarget()->LocalPosition(), resting[i]), 1e-5f) << "arm " << i;
  }

  // Another fighter in the attack volume: both fists sweep their arcs.
  Character& b = Spawn({0.4f, 0.0f, 0.0f}, "Blue");
  world.Frames(1, 0.02);
  std::vector<glm::vec3> lowest(2, glm::vec3(1e9f)), highest(2, glm::vec3(-1e9f));
  int swung = 0;
  glm::vec3 before[2];
  for (int i = 0; i < 40; ++i) {
    for (size_t k = 0; k < 2; ++k) before[k] = arms[k].Aim->ChaseTarget()->Position();
    Step({&a, &b});
    if (!a.IsContactingOtherCharacter()) continue;
    ++swung;
    for (size_t k = 0; k < 2; ++k) {
      IKTargetController& aim = *arms[k].Aim;
      EXPECT_NEAR(glm::length(aim.ChaseSource()->LocalPosition()), 0.5f, 1e-4f) << "arc point of arm " << k;
      // The arc point itself sweeps (a point that stood still would only draw the target to it).
      lowest[k] = glm::min(lowest[k], aim.ChaseSource()->LocalPosition());
      highest[k] = glm::max(highest[k], aim.ChaseSource()->LocalPosition());
      // The step's pose put the hand on the target. The animated skeleton steps before the aim
      // controllers in the engine's fixed step, so the pose reaches the target where it stood when
      // the step began (one step behind the chase).
      const glm::vec3 hand = skeleton.GetBoneTransform(arms[k].Hand)->Position();
      EXPECT_LT(glm::distance(hand, before[k]), 5e-3f) << "hand of arm " << k << ", step " << i;
    }
  }
  EXPECT_GE(swung, 10) << "the two fighters stood within each other's attack volume";
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_GT(glm::distance(lowest[k], highest[k]), 0.4f) << "arm " << k << " swept its arc";
  }

  // No longer attacking: the fists stop where they are.
  a.SetIsAttacking(false);
  Step({&a, &b});
  std::vector<glm::vec3> stopped;
  for (const Arm& arm : arms) stopped.push_back(arm.Aim->ChaseSource()->LocalPosition());
  for (int i = 0; i < 10; ++i) Step({&a, &b});
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_LT(glm::distance(arms[k].Aim->ChaseSource()->LocalPosition(), stopped[k]), 1e-5f) << "arm " << k;
  }
}

// The face on the fighter's head block: damaged after a hit and back to the default, dead once the
// head is knocked off, and dead from then on whatever asks.
TEST_F(FighterAimAndFaceTest, TheHeadBlockShowsTheHitAndThenTheDeathOfItsFighter) {
  Character& c = Spawn({0.0f, 0.0f, 0.0f}, "Green");
  FacialExpressionController* face = c.GetFacialExpressionController();
  ASSERT_NE(face, nullptr);
  world.Frames(1, 0.02);
  EXPECT_EQ(ShownFace(*face), "Textures/VoxelFighters/FaceDefault.png");

  engine::Transform* head = c.GetTransform().Find("Ragdoll")->Find("Body")->Find("Hips");
  for (const char* name : {"Spine", "Chest", "Neck", "Head"}) head = head->Find(name);
  auto& headBone = *head->Object().GetComponent<MeshVoxelization::DestructibleVoxelBone>();

  // The face can be seen: the block encloses the head's voxels (which would hide a face inside
  // them, or poke through it), whichever way it turns and leans towards the camera.
  const engine::Transform& block = *face->GetTransform().Find("Block");
  ASSERT_FALSE(headBone.VoxelParts.empty());
  const glm::vec2 turns[] = {{0.0f, 0.0f},   {45.0f, 0.0f}, {90.0f, 0.0f},  {-30.0f, 0.0f},
                             {45.0f, 55.0f}, {0.0f, 45.0f}, {-60.0f, 35.0f}};
  for (const glm::vec2& turn : turns) {
    face->GetTransform().SetRotation(head->Rotation() *
                                     glm::angleAxis(glm::radians(turn.x), glm::vec3(0.0f, 1.0f, 0.0f)) *
                                     glm::angleAxis(glm::radians(-turn.y), glm::vec3(1.0f, 0.0f, 0.0f)));
    for (const MeshVoxelization::DestructibleVoxelParts* part : headBone.VoxelParts) {
      const auto* box = part->Object().GetComponent<engine::BoxCollider>();
      ASSERT_NE(box, nullptr);
      for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 sign((corner & 1) ? 0.5f : -0.5f, (corner & 2) ? 0.5f : -0.5f,
                             (corner & 4) ? 0.5f : -0.5f);
        const glm::vec3 inBlock =
            block.InverseTransformPoint(part->GetTransform().TransformPoint(sign * box->Size()));
        EXPECT_LE(glm::max(glm::abs(inBlock.x), glm::max(glm::abs(inBlock.y), glm::abs(inBlock.z))), 0.5f)
            << part->Object().Name() << " pokes out of the head block turned " << turn.x
            << " degrees, leaning back " << turn.y;
      }
    }
  }

  c.ChangeDamagedFace();
  EXPECT_EQ(ShownFace(*face), "Textures/VoxelFighters/FaceDamaged.png");
  world.Frames(60, 0.02);  // 1.2 s: past the one-second timer
  EXPECT_EQ(ShownFace(*face), "Textures/VoxelFighters/FaceDefault.png");

  // Damage enough to take the head off: its voxel bone goes, and its block breaks away.
  c.ChangeDamagedFace();
  headBone.ApplyDamage(1e6f);
  world.Frames(1, 0.02);
  ASSERT_TRUE(headBone.IsDestructed());
  ASSERT_TRUE(face->Head()->IsBroken());
  EXPECT_EQ(face->CurrentFacialType(), FacialExpressionTypes::Dead);
  EXPECT_EQ(ShownFace(*face), "Textures/VoxelFighters/FaceDead.png");
  // The damaged face's timer runs out and another hit lands: the head stays dead.
  for (int i = 0; i < 3; ++i) {
    c.ChangeDamagedFace();
    world.Frames(40, 0.02);
    EXPECT_EQ(ShownFace(*face), "Textures/VoxelFighters/FaceDead.png") << i;
  }
}

}  // namespace
