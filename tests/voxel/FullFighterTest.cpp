#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <memory>
#include <utility>

#include "engine/animation/AnimationRegistration.h"
#include "engine/animation/AnimatorComponent.h"
#include "engine/core/Log.h"
#include "engine/physics3d/BoxCollider.h"
#include "engine/physics3d/Physics3DRegistration.h"
#include "engine/physics3d/Physics3DWorld.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/render/RenderComponents.h"
#include "foundation/EffectComponents.h"
#include "foundation/ServiceLocator.h"
#include "foundation/VectorMath.h"
#include "game/PhysicsRoot.h"
#include "tests/voxel/VoxelFixture.h"
#include "voxel/Character.h"
#include "voxel/DestructibleVoxelBone.h"
#include "voxel/DestructibleVoxelParts.h"
#include "voxel/DestructibleVoxelProxyBlock.h"
#include "voxel/DestructibleVoxelRagdoll.h"
#include "voxel/DestructibleVoxelSkinnedMesh.h"
#include "voxel/FacialExpressionController.h"
#include "voxel/ParticipantController.h"
#include "voxel/VoxelComponents.h"
#include "voxel/WeaponBase.h"

namespace voxel_test {
namespace {

using MeshVoxelization::Character;
using MeshVoxelization::ParticipantController;

// The game's own fighter template (the miner body with its rigs, fists, aim and attack volume) on a
// floor, stepped as an owner steps it.
class FullFighterTest : public GameAssetsScene {
 protected:
  FullFighterTest() {
    AddFloor();
    // The pairs a fighter needs nothing from: intact parts among themselves, the attack volumes
    // with anything but each other, the weapons with limbs and with each other.
    engine::Physics3DWorld& physics = engine::Physics3DWorld::Of(world.GetScene());
    for (auto [a, b] : {std::pair{kParts, kParts},
                        {kBounds, kParts},
                        {kBounds, kJoints},
                        {kBounds, kWeapons},
                        {kWeapons, kJoints},
                        {kWeapons, kWeapons}}) {
      physics.IgnoreLayerCollision(a, b);
    }
  }
  // The layers of the fighter's templates.
  static constexpr int kParts = 8, kJoints = 9, kWeapons = 10, kBounds = 11;

  ParticipantController& Spawn(const glm::vec3& position, const std::string& colour) {
    engine::SceneObject& obj = world.GetScene().Instantiate("VoxelFighters/VoxelFighter");
    obj.GetTransform().SetPosition(position);
    auto& controller = *obj.GetComponent<ParticipantController>();
    controller.Initialize(engine::TemplateRef{"VoxelFighters/HeadBlocks/Head" + colour}, nullptr,
                          engine::TemplateRef{"VoxelFighters/Particles/Dust" + colour}, 1.0f);
    return controller;
  }
  void Step(std::initializer_list<ParticipantController*> controllers) {
    for (ParticipantController* c : controllers) c->DeterminantMovingAndAttacking();
    for (ParticipantController* c : controllers) c->ManualFixedUpdate();
    world.Frames(1, 0.02);
  }
  static int Broken(const Character& c) {
    int n = 0;
    for (const auto* p : c.ControlDestructibleVoxelSkinnedMesh()->VoxelParts())
      n += p->IsDestructed() ? 1 : 0;
    return n;
  }
  static int Damaged(const Character& c) {
    int n = 0;
    for (const auto* p : c.ControlDestructibleVoxelSkinnedMesh()->VoxelParts())
      n += (!p->IsDestructed() && p->HitPoint() < p->MaxHitPoint()) ? 1 : 0;
    return n;
  }
};

// A fighter held towards another charges it with both fists swinging: the other's parts are
// chipped, its own are not, and its face shows the hits.
TEST_F(FullFighterTest, AChargingFighterChipsTheOther) {
  ParticipantController& a = Spawn({-0.8f, 0.0f, 0.0f}, "Red");
  ParticipantController& b = Spawn({0.8f, 0.0f, 0.0f}, "Blue");
  Character& ca = *a.ControlCharacter();
  Character& cb = *b.ControlCharacter();
  ASSERT_TRUE(ca.IsInitialized());
  ASSERT_EQ(ca.Weapons().size(), 2u);
  ASSERT_NE(cb.GetFacialExpressionController(), nullptr);
  // The preset's head block, with its face, took the place of the model's plain one.
  engine::Transform* headBone = cb.GetTransform().Find("Ragdoll")->Find("Body")->Find("Hips");
  for (const char* name : {"Spine", "Chest", "Neck", "Head"}) headBone = headBone->Find(name);
  auto* bone = headBone->Object().GetComponent<MeshVoxelization::DestructibleVoxelBone>();
  ASSERT_NE(bone->ProxyBlock(), nullptr);
  EXPECT_EQ(bone->ProxyBlock()->Object().Name(), "HeadBlue");
  EXPECT_FALSE(headBone->Find("ProxyBlock")->Object().IsActiveSelf());
  b.currentMoveDirection({-1.0f, 0.0f, 0.0f});
  world.Frames(1, 0.02);
  bool contacted = false;
  int damagedFaces = 0;
  for (int i = 0; i < 60; ++i) {
    const glm::vec3 toB = cb.SpinePosition() - ca.SpinePosition();
    a.PointerDown(Utilities::Normalize(glm::vec3(toB.x, 0.0f, toB.z)));
    Step({&a, &b});
    contacted = contacted || ca.IsContactingOtherCharacter();
    damagedFaces += cb.GetFacialExpressionController()->CurrentFacialType() ==
                            MeshVoxelization::FacialExpressionTypes::Damaged
                        ? 1
                        : 0;
  }
  // The legs play at the speed the body moves (the animator's float, set each step).
  const float speed = glm::length(ca.SpineRigidbody()->Velocity());
  EXPECT_NEAR(ca.ControlDestructibleVoxelRagdoll()->Animator()->GetFloat(
                  Character::kLowerBodyAnimationSpeedParameter),
              ca.LowerBodyAnimationSpeed(speed), 0.05f);
  EXPECT_TRUE(contacted);
  EXPECT_GT(Broken(cb) + Damaged(cb), 0);
  EXPECT_EQ(Broken(ca) + Damaged(ca), 0);
  EXPECT_GT(damagedFaces, 0);
}

// The body's damage state tells the fighter when it has played out, once per time it plays.
TEST_F(FullFighterTest, TheDamageAnimationReportsItsEnd) {
  ParticipantController& a = Spawn({0.0f, 0.0f, 0.0f}, "Red");
  engine::AnimatorComponent& animator = *a.ControlCharacter()->ControlDestructibleVoxelRagdoll()->Animator();
  engine::LogCapture log;
  auto ends = [&] {
    int n = 0;
    for (const std::string& m : log.Messages()) n += m == "[Character.OnEndedDamageAnimation]" ? 1 : 0;
    return n;
  };
  for (int i = 0; i < 100; ++i) Step({&a});
  EXPECT_EQ(ends(), 0);
  for (int played = 1; played <= 2; ++played) {
    animator.SetTrigger("Damage");
    for (int i = 0; i < 150; ++i) Step({&a});
    EXPECT_EQ(ends(), played);
  }
}

}  // namespace
}  // namespace voxel_test
