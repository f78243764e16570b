#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <utility>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/physics3d/Collider.h"
#include "engine/physics3d/ConfigurableJoint.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystem.h"
#include "tests/voxel/FighterFixture.h"
#include "voxel/ActiveRagdollController.h"
#include "voxel/ActiveRagdollJoint.h"
#include "voxel/AdsorptionTimer.h"
#include "voxel/CollisionEventHandlersBroadcast.h"
#include "voxel/DestructibleVoxelRagdoll.h"
#include "voxel/DestructibleVoxelSkinnedMesh.h"
#include "voxel/Enemy.h"
#include "voxel/FacialExpressionController.h"
#include "voxel/VoxelCharacter.h"
#include "voxel/WeaponBase.h"

namespace voxel_test {
namespace {

using MeshVoxelization::Character;
using MeshVoxelization::DestructibleVoxelParts;
using MeshVoxelization::FacialExpressionTypes;
using MeshVoxelization::ParticipantController;
using MeshVoxelization::WeaponBase;

class CharacterTest : public FighterWorld {
 protected:
  // Two fighters side by side: the right fist of the first reaches the chest of the second (and
  // its own chest); nothing of the second reaches the first.
  void TwoFighters() {
    a = AddFighter({"A", {0.0f, 0.0f, 0.0f}}).ControlCharacter();
    b = AddFighter({"B", {0.6f, 0.0f, 0.0f}}).ControlCharacter();
  }
  WeaponBase& Fist(Character& c) { return *c.Weapons().at(0); }

  Character* a = nullptr;
  Character* b = nullptr;
};

TEST_F(CharacterTest, InitializeFitsTheFistHeadAndLooksAtSpine) {
  Character& c = *AddFighter({}).ControlCharacter();
  ASSERT_TRUE(c.IsInitialized());
  ASSERT_EQ(c.Weapons().size(), 1u);
  // Fitted under the right hand's anchor, at its origin, hanging on that limb's joint.
  EXPECT_EQ(Fist(c).GetTransform().Parent()->Object().Name(), "RightHand");
  EXPECT_EQ(Fist(c).GetTransform().LocalPosition(), glm::vec3(0.0f));
  ASSERT_NE(Fist(c).ConstraintJoint(), nullptr);
  EXPECT_EQ(Fist(c).ConstraintJoint()->Object().Name(), "RightHand");
  EXPECT_EQ(Fist(c).Owner(), &c);
  ASSERT_NE(c.GetFacialExpressionController(), nullptr);
  EXPECT_NE(c.SpineRigidbody(), nullptr);
  // The dust template became the body's pool of dust.
  EXPECT_NE(c.ControlDestructibleVoxelSkinnedMesh()->ParticlesPool(), nullptr);
  // The rig has a spine but no head bone: only the spine is looked at.
  ASSERT_EQ(c.LookTransforms().size(), 1u);
  EXPECT_EQ(c.LookTransforms()[0]->Object().Name(), "Spine");
  // Every part got its waiting timer for the debris pool.
  for (DestructibleVoxelParts* p : c.ControlDestructibleVoxelSkinnedMesh()->VoxelParts()) {
    EXPECT_NE(p->Object().GetComponent<Game::AdsorptionTimer>(), nullptr);
  }
  // A limb that comes off is no longer looked at.
  MeshVoxelization::ActiveRagdollJoint* spine = nullptr;
  ASSERT_TRUE(c.ControlDestructibleVoxelRagdoll()->ActiveRagdollController()->TryGetJointByHumanBodyBone(
      engine::HumanBodyBones::Spine, spine));
  spine->Break(true);
  EXPECT_TRUE(c.LookTransforms().empty());
}

// A weapon's contact with a part goes through the physics engine, the weapon's relay and the owner:
// the other fighter's part takes the attacking damage; the attacker's own chest, which the fist
// touches too, takes nothing; and a fist whose hand joint broke hits nothing at all.
TEST_F(CharacterTest, FistContactDamagesTheOtherFighterOnly) {
  for (bool handBroken : {false, true}) {
    SCOPED_TRACE(handBroken ? "hand joint broken" : "hand intact");
    TwoFighters();
    a->SetIsAttacking(true);
    b->SetIsAttacking(true);
    if (handBroken) Fist(*a).ConstraintJoint()->Break(false);
    EXPECT_EQ(Fist(*a).CanAttack(), !handBroken);
    DestructibleVoxelParts& bChest = LimbPartOf(*b, "Chest");
    DestructibleVoxelParts& aChest = LimbPartOf(*a, "Chest");
    // What the fist reports touching: both chests, its own too (which its owner then refuses).
    std::vector<const engine::Collider*> touched;
    Fist(*a).OnAttacked.Add(
        [&](WeaponBase&, engine::Collider& other, engine::Collider*) { touched.push_back(&other); });
    world->Frames(3);
    EXPECT_FLOAT_EQ(aChest.HitPoint(), 100.0f);
    EXPECT_FLOAT_EQ(bChest.HitPoint(), handBroken ? 100.0f : 80.0f);
    auto reported = [&](const DestructibleVoxelParts& p) {
      return std::count(touched.begin(), touched.end(), p.Collider());
    };
    EXPECT_EQ(reported(aChest), handBroken ? 0 : 1);
    EXPECT_EQ(reported(bChest), handBroken ? 0 : 1);
    Scene().DestroyImmediate(a->Object());
    Scene().DestroyImmediate(b->Object());
  }
}

TEST_F(CharacterTest, NoDamageWhileNotAttacking) {
  TwoFighters();
  world->Frames(3);
  EXPECT_FLOAT_EQ(LimbPartOf(*b, "Chest").HitPoint(), 100.0f);
}

// The victim of a part is its model's grandparent; a part of one's own body is never a victim.
TEST_F(CharacterTest, OwnPartsAreNeverHit) {
  TwoFighters();
  a->SetIsAttacking(true);
  engine::LogCapture log;
  a->OnAttackedWeapon(Fist(*a), *LimbPartOf(*a, "Spine").Collider(), nullptr);
  EXPECT_FLOAT_EQ(LimbPartOf(*a, "Spine").HitPoint(), 100.0f);
  EXPECT_FALSE(log.ContainsSubstring("[Participant.OnAttackToVoxelPartsHandler]"));
  a->OnAttackedWeapon(Fist(*a), *LimbPartOf(*b, "Spine").Collider(), nullptr);
  EXPECT_FLOAT_EQ(LimbPartOf(*b, "Spine").HitPoint(), 80.0f);
}

// A part whose model's grandparent is no fighter (a practice dummy) takes the weapon's damage, and
// the attacker hears of its hit, with no fighter there to knock back or make a face.
TEST_F(CharacterTest, APracticeDummyTakesTheHit) {
  TwoFighters();
  Json part = PartObject({"P", 10, {}, {}, {}}, "Torso");
  part["components"].push_back(Json{{"type", "BoxCollider"}, {"fields", {{"_size", {0.3, 0.3, 0.3}}}}});
  Json model = SkinnedModel("Model", BoneShape{"Torso", {}, {}, -1.0f, true});
  model["children"][0]["children"] = Json::array({part});
  WriteModel("Dummy", model);
  dir.Write("Dummy.json",
            engine::DumpJson(Json{
                {"name", "Dummy"},
                {"components",
                 Json::array({Json{
                     {"type", "Enemy"},
                     {"fields", {{"_destructibleVoxelPartsAttributes", {{"TagName", kFighterPartsTag}}}}}}})},
                {"children",
                 Json::array({Json{
                     {"name", "Stand"},
                     {"children", Json::array({Json{{"template", "DestructibleVoxelMeshes/Dummy"}}})}}})}}));
  engine::SceneObject& dummy = Scene().Instantiate("Dummy");
  DestructibleVoxelParts& target = *dummy.GetTransform()
                                        .Find("Stand")
                                        ->Find("Model")
                                        ->Find("Torso")
                                        ->Find("P")
                                        ->Object()
                                        .GetComponent<DestructibleVoxelParts>();
  int attacked = 0;
  a->OnAttacked.Add([&](DestructibleVoxelParts& p) { attacked += &p == &target ? 1 : 0; });
  a->SetIsAttacking(true);
  engine::LogCapture log;
  a->OnAttackedWeapon(Fist(*a), *target.Collider(), nullptr);
  EXPECT_FLOAT_EQ(target.HitPoint(), 80.0f);
  EXPECT_EQ(attacked, 1);
  EXPECT_TRUE(log.ContainsSubstring("[Participant.OnAttackToVoxelPartsHandler]"));
  EXPECT_FALSE(dummy.GetComponent<MeshVoxelization::Enemy>()->IsDead());
}

// A hit always damages and is reported; only an attacking hit also knocks the victim back: its
// spine and the hit limb's joint are pushed straight away from the weapon's anchor.
TEST_F(CharacterTest, OnlyAnAttackingHitKnocksTheVictimBack) {
  a = AddFighter({"A"}).ControlCharacter();
  FighterSetup far{"B", {3.0f, 0.0f, 0.0f}};
  far.CharacterFields = {{"_blownAwayForceToSpineWhenReceivedDamage", 120.0},
                         {"_blownAwayForceToJointWhenReceivedDamage", 60.0}};
  b = AddFighter(far).ControlCharacter();
  world->Frames(1);
  // Joints off, so each body moves by its own push alone.
  for (auto* j : b->ControlDestructibleVoxelRagdoll()->ActiveRagdollJoints()) j->Break(false);
  world->Frames(1);
  std::vector<std::pair<DestructibleVoxelParts*, bool>> damaged;
  b->OnDamaged.Add(
      [&](DestructibleVoxelParts& p, bool knockedBack) { damaged.emplace_back(&p, knockedBack); });
  DestructibleVoxelParts& hand = LimbPartOf(*b, "RightHand");
  MeshVoxelization::ActiveRagdollJoint& handJoint = *hand.FindParentJoint(5);
  ASSERT_EQ(handJoint.Object().Name(), "RightHand");
  engine::Rigidbody& spine = *b->SpineRigidbody();
  engine::Rigidbody& handBody = *handJoint.Rigidbody();
  const float dt = world->clock.FixedDeltaTime();

  for (bool attacking : {false, true}) {
    SCOPED_TRACE(attacking ? "attacking" : "not attacking");
    damaged.clear();
    spine.SetVelocity(glm::vec3(0.0f));
    handBody.SetVelocity(glm::vec3(0.0f));
    const glm::vec3 anchor = Fist(*a).MoveAnchor()->Position();
    const glm::vec3 awayFromSpine = glm::normalize(spine.Position() - anchor);
    const glm::vec3 awayFromHand = glm::normalize(handJoint.WorldPosition() - anchor);
    a->OnAttackToVoxelPartsHandler(b, Fist(*a), hand, attacking);
    Scene().StepSystems(dt);
    ASSERT_EQ(damaged.size(), attacking ? 2u : 1u);
    EXPECT_EQ(damaged[0], std::make_pair(&hand, false));
    if (!attacking) {
      EXPECT_NEAR(glm::length(spine.Velocity()), 0.0f, 1e-5f);
      EXPECT_NEAR(glm::length(handBody.Velocity()), 0.0f, 1e-5f);
      continue;
    }
    EXPECT_EQ(damaged[1], std::make_pair(&hand, true));
    // Force mode: dv = F / m · dt (the limbs' drag takes a few percent).
    const float spineGain = 120.0f * dt / spine.Mass();
    const float handGain = 60.0f * dt / handBody.Mass();
    EXPECT_NEAR(glm::length(spine.Velocity()), spineGain, spineGain * 0.05f);
    EXPECT_GT(glm::dot(glm::normalize(spine.Velocity()), awayFromSpine), 0.999f);
    EXPECT_NEAR(glm::length(handBody.Velocity()), handGain, handGain * 0.05f);
    EXPECT_GT(glm::dot(glm::normalize(handBody.Velocity()), awayFromHand), 0.999f);
  }
  EXPECT_FLOAT_EQ(hand.HitPoint(), 100.0f - 10.0f - 20.0f);
}

TEST_F(CharacterTest, WeaponDamageFollowsTheMultiplier) {
  TwoFighters();
  WeaponBase& fist = Fist(*a);
  EXPECT_FLOAT_EQ(fist.DefaultDamageValue(), 10.0f);
  EXPECT_FLOAT_EQ(fist.AttackingDamageValue(), 20.0f);
  fist.Initialize(a, true, 1.5f);
  EXPECT_FLOAT_EQ(fist.DefaultDamageValue(), 15.0f);
  EXPECT_FLOAT_EQ(fist.AttackingDamageValue(), 30.0f);
  DestructibleVoxelParts& part = LimbPartOf(*b, "Hips");
  a->OnAttackToVoxelPartsHandler(b, fist, part, false);
  EXPECT_FLOAT_EQ(part.HitPoint(), 85.0f);
  a->OnAttackToVoxelPartsHandler(b, fist, part, true);
  EXPECT_FLOAT_EQ(part.HitPoint(), 55.0f);
}

// Damage lands every time; the effect and the damaged face at most once per interval (0.2 s).
TEST_F(CharacterTest, HitEffectsAreRateLimitedButDamageIsNot) {
  TwoFighters();
  world->Frames(1);
  DestructibleVoxelParts& part = LimbPartOf(*b, "Hips");
  MeshVoxelization::FacialExpressionController& face = *b->GetFacialExpressionController();
  engine::LogCapture log;
  auto effects = [&] {
    int n = 0;
    for (const std::string& m : log.Messages()) n += m.rfind("[WeaponBase.EmitHitParticle]", 0) == 0 ? 1 : 0;
    return n;
  };

  // The effect is pulled a tenth of the way from the part's centre towards the main camera.
  engine::SceneObject& camera = Scene().CreateObject("Camera");
  camera.SetTag(engine::Camera::kMainCameraTag);
  camera.AddComponent<engine::Camera>();
  const glm::vec3 c = part.WorldCenterPosition();
  camera.GetTransform().SetPosition(c + glm::vec3(0.0f, 0.0f, 10.0f));
  const glm::vec3 p = c + glm::vec3(0.0f, 0.0f, 1.0f);

  const float t0 = world->clock.FixedTime();
  a->OnAttackToVoxelPartsHandler(b, Fist(*a), part, true);
  EXPECT_EQ(effects(), 1);
  EXPECT_TRUE(log.Contains(
      engine::LogLevel::Info,
      fmt::format("[WeaponBase.EmitHitParticle] p: ({:.2f}, {:.2f}, {:.2f}) has pool: True", p.x, p.y, p.z)))
      << testing::PrintToString(log.Messages());
  const glm::vec3 shown = Fist(*a).HitParticlePool()->PoolObjects()[0]->GetTransform().Position();
  EXPECT_NEAR(glm::length(shown - p), 0.0f, 1e-4f);
  EXPECT_EQ(face.CurrentFacialType(), FacialExpressionTypes::Damaged);
  EXPECT_FLOAT_EQ(a->LastHitStopTime(), t0);
  face.ChangeDefaultFacialExpression();

  RunSeconds(0.1f);
  ASSERT_LT(world->clock.FixedTime() - t0, 0.2f);
  a->OnAttackToVoxelPartsHandler(b, Fist(*a), part, true);
  EXPECT_FLOAT_EQ(part.HitPoint(), 60.0f);
  EXPECT_EQ(effects(), 1);
  EXPECT_EQ(face.CurrentFacialType(), FacialExpressionTypes::Default);

  RunSeconds(0.15f);
  a->OnAttackToVoxelPartsHandler(b, Fist(*a), part, true);
  EXPECT_FLOAT_EQ(part.HitPoint(), 40.0f);
  EXPECT_EQ(effects(), 2);
  EXPECT_EQ(face.CurrentFacialType(), FacialExpressionTypes::Damaged);
  EXPECT_EQ(log.Messages().front().rfind(
                "[Participant.OnAttackToVoxelPartsHandler] apply shake, hit stop, particle", 0),
            0u);
}

TEST_F(CharacterTest, RootFacingAngles) {
  struct Case {
    glm::vec3 Dir;
    float Degrees;
  };
  for (const Case& c :
       {Case{{1, 0, 0}, 90.0f}, Case{{0, 0, 1}, 0.0f}, Case{{-1, 0, 0}, -90.0f}, Case{{0, 0, -1}, 180.0f}}) {
    EXPECT_NEAR(Character::RootAngleForDirection(c.Dir), c.Degrees, 1e-4f) << c.Dir.x << "," << c.Dir.z;
  }
  // The turn reaches the root joint as a rotation about its local x axis, and the root stops
  // following the animation.
  Character& c = *AddFighter({}).ControlCharacter();
  auto* joint = c.ControlDestructibleVoxelRagdoll()->ActiveRagdollController()->RootActiveRagdollJoint();
  ASSERT_NE(joint, nullptr);
  auto* configurable = joint->Object().GetComponent<engine::ConfigurableJoint>();
  ASSERT_NE(configurable, nullptr);
  c.SetRootRotationByDirection({1, 0, 0});
  const glm::quat expected = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
  EXPECT_NEAR(std::abs(glm::dot(configurable->TargetRotation, expected)), 1.0f, 1e-5f);
  c.SetRootRotationZ(-1.0f);
  EXPECT_NEAR(
      std::abs(glm::dot(configurable->TargetRotation, glm::angleAxis(3.14159265f, glm::vec3(1, 0, 0)))), 1.0f,
      1e-5f);
  c.SetRootRotationX(1.0f);
  EXPECT_NEAR(std::abs(glm::dot(configurable->TargetRotation, expected)), 1.0f, 1e-5f);
}

// Manual control stops the body and pushes it fifteen times as hard; otherwise the upper body
// takes half the push too.
TEST_F(CharacterTest, MoveWithAndWithoutManualControl) {
  for (bool manual : {true, false}) {
    SCOPED_TRACE(manual ? "manual" : "driven");
    Character& c = *AddFighter({manual ? "M" : "D"}).ControlCharacter();
    world->Frames(1);
    engine::Rigidbody& spine = *c.SpineRigidbody();
    engine::Rigidbody& chest = *c.UpperBodyRigidbody();
    // Joints off, so each body moves by its own push alone.
    for (auto* j : c.ControlDestructibleVoxelRagdoll()->ActiveRagdollJoints()) j->Break(false);
    world->Frames(1);
    spine.SetVelocity({0.0f, 0.0f, 3.0f});
    chest.SetVelocity(glm::vec3(0.0f));
    c.SetManualControl(manual);
    c.Move({1.0f, 0.0f, 0.0f});
    if (manual) {
      EXPECT_EQ(spine.Velocity(), glm::vec3(0.0f));
    }
    // Exactly one physics step. Force mode: dv = F / m · dt; the limbs' drag takes a few percent.
    const float dt = world->clock.FixedDeltaTime();
    Scene().StepSystems(dt);
    const float spineGain = dt / spine.Mass();
    const float chestGain = dt / chest.Mass();
    if (manual) {
      EXPECT_NEAR(spine.Velocity().x, 15.0f * spineGain, 15.0f * spineGain * 0.05f);
      EXPECT_NEAR(spine.Velocity().z, 0.0f, 1e-4f);
      EXPECT_NEAR(glm::length(chest.Velocity()), 0.0f, 1e-5f);
    } else {
      EXPECT_NEAR(spine.Velocity().x, 1.0f * spineGain, spineGain * 0.05f);
      EXPECT_GT(spine.Velocity().z, 2.5f);
      EXPECT_NEAR(chest.Velocity().x, 0.5f * chestGain, chestGain * 0.05f);
    }
  }
}

TEST_F(CharacterTest, LegAnimationSpeedMap) {
  Character& c = *AddFighter({}).ControlCharacter();
  // min/max move speed 0 and 5, play speed 0..1, a linear curve.
  struct Case {
    float Speed;
    float Expected;
  };
  for (const Case& k : {Case{0.0f, 0.0f}, Case{2.5f, 0.5f}, Case{5.0f, 1.0f}, Case{9.0f, 1.0f}}) {
    EXPECT_NEAR(c.LowerBodyAnimationSpeed(k.Speed), k.Expected, 1e-5f) << k.Speed;
  }
}

TEST_F(CharacterTest, AttackVolumeNoticesAnotherFighter) {
  TwoFighters();
  auto steps = [&](int n) {
    for (int i = 0; i < n; ++i) {
      a->ManualFixedUpdate();
      b->ManualFixedUpdate();
      world->Frames(1, 0.02);
    }
  };
  steps(2);
  EXPECT_TRUE(a->IsContactingOtherCharacter());
  EXPECT_TRUE(b->IsContactingOtherCharacter());
  // Carried away: the volume follows the spine on all three axes (fighters walk the floor's x and
  // z), and the two lose touch.
  for (auto* j : b->ControlDestructibleVoxelRagdoll()->ActiveRagdollJoints()) j->Break(false);
  steps(1);
  b->SpineRigidbody()->GetTransform().SetPosition({5.0f, 1.3f, 2.0f});
  steps(3);
  const glm::vec3 volume = b->AttackCollisionEventHandlersBroadcast()->GetTransform().Position();
  EXPECT_NEAR(volume.x, 5.0f, 0.01f);
  EXPECT_NEAR(volume.z, 2.0f, 0.01f);
  EXPECT_FALSE(a->IsContactingOtherCharacter());
  EXPECT_FALSE(b->IsContactingOtherCharacter());
}

// Every weapon template of the game fits a hand: a weapon whose colliders report to it, on the
// weapons' layer, with a pool of hit effects.
TEST_F(CharacterTest, WeaponTemplatesFitAHand) {
  Character& c = *AddFighter({}).ControlCharacter();
  for (const char* name : {"NakedLeftHand", "NakedRightHand", "Pickaxe", "Shield"}) {
    SCOPED_TRACE(name);
    c.AddWeapon({MeshVoxelization::WeaponAnchorTypes::LeftHand,
                 engine::TemplateRef{std::string("VoxelFighters/Weapons/") + name}, true},
                Character::WeaponType::Weapon);
    WeaponBase& weapon = *c.Weapons().back();
    EXPECT_EQ(weapon.Object().Name(), name);
    EXPECT_NE(weapon.HitParticlePool(), nullptr);
    EXPECT_NE(weapon.MoveAnchor(), nullptr);
    std::vector<Utilities::CollisionEventHandlersBroadcast*> relays;
    weapon.Object().GetComponentsInChildren(relays);
    ASSERT_FALSE(relays.empty());
    for (auto* relay : relays) {
      ASSERT_NE(relay->TargetCollider(), nullptr);
      EXPECT_TRUE(relay->TargetCollider()->IsTrigger());
      EXPECT_EQ(relay->Object().Layer(), 10);
    }
  }
}

TEST_F(CharacterTest, AddWeaponAndClearEquipped) {
  Character& c = *AddFighter({}).ControlCharacter();
  using Info = Character::WeaponInfo;
  const engine::TemplateRef pickaxe{"VoxelFighters/Weapons/Pickaxe"};
  c.AddWeapon(Info{MeshVoxelization::WeaponAnchorTypes::LeftHand, pickaxe, true},
              Character::WeaponType::Weapon);
  c.AddWeapon(Info{MeshVoxelization::WeaponAnchorTypes::Spine, pickaxe, false},
              Character::WeaponType::Option);
  c.AddWeapon(Info{MeshVoxelization::WeaponAnchorTypes::Spine, engine::TemplateRef{}, true},
              Character::WeaponType::Weapon);
  ASSERT_EQ(c.Weapons().size(), 3u);
  EXPECT_EQ(c.EquippedWeapons().size(), 1u);
  EXPECT_EQ(c.EquippedOptions().size(), 1u);
  EXPECT_FALSE(c.EquippedOptions()[0]->CanAttack());
  c.ClearEquipped();
  world->Frames(1);
  ASSERT_EQ(c.Weapons().size(), 1u);
  EXPECT_TRUE(c.EquippedWeapons().empty());
  EXPECT_TRUE(c.EquippedOptions().empty());
  EXPECT_EQ(c.Weapons()[0]->Object().Name(), "NakedRightHand");
}

// Bad fighter and weapon templates: what can be told from the template alone refuses it when it is
// read; what shows only when the fighter is set up is logged and leaves that weapon out (or
// without effects), and the fighter still fights with the rest. Every message names the file and
// the field.
TEST_F(CharacterTest, BadTemplatesAreReportedNamingFileAndField) {
  const Json fist = engine::ParseJson(
      engine::AssetStore(BOREHOLE_ASSET_DIR).LoadText("VoxelFighters/Weapons/NakedRightHand.json"), "fist");
  auto weaponWith = [&](const std::string& name, const std::function<void(Json&)>& change) {
    Json weapon = fist;
    change(weapon);
    dir.Write("Weapons/" + name + ".json", engine::DumpJson(weapon));
    return Json::array({Json{{"WeaponAnchorType", 2}, {"WeaponPrefab", {{"template", "Weapons/" + name}}}}});
  };
  auto fields = [](Json& weapon) -> Json& { return weapon["components"][0]["fields"]; };
  dir.Write("Weapons/NoParticle.json", engine::DumpJson(Json{{"name", "NoParticle"}}));

  struct Case {
    const char* Name;
    Json CharacterFields;
    size_t AnchorCount;
    // Refused when read, rather than reported at set-up.
    bool Refused;
    std::vector<std::string> Says;
    // Weapons the fighter ends up with.
    size_t Weapons;
  };
  const std::vector<Case> cases = {
      {"BadAnchor",
       {{"_weaponsInfo", Json::array({Json{{"WeaponAnchorType", 7}}})}},
       5,
       true,
       {"Fighters/BadAnchor.json", "field '_weaponsInfo[0]', field 'WeaponAnchorType'",
        "must be 0 (Spine) to 4 (RightFoot), found 7"},
       0},
      {"NoSuchWeapon",
       {{"_weaponsInfo",
         Json::array({Json{{"WeaponAnchorType", 2}, {"WeaponPrefab", {{"template", "Weapons/Nothing"}}}}})}},
       5,
       true,
       {"Fighters/NoSuchWeapon.json", "field '_weaponsInfo[0]', field 'WeaponPrefab'",
        "no template 'Weapons/Nothing'"},
       0},
      {"NegativeInterval",
       {{"_enabledAttackInterval", -0.5}},
       5,
       true,
       {"Fighters/NegativeInterval.json", "field '_enabledAttackInterval'", "found -0.5"},
       0},
      {"NoAnchor",
       {},
       2,
       false,
       {"Fighters/NoAnchor.json", "component 'Character'", "no anchor of type 2",
        "'VoxelFighters/Weapons/NakedRightHand' is not made"},
       0},
      {"HugePool",
       {{"_weaponsInfo", weaponWith("HugePool", [&](Json& w) { fields(w)["_hitParticlPoolNum"] = 5000; })}},
       5,
       false,
       {"Fighters/HugePool.json", "weapon 'Weapons/HugePool' is not made", "Weapons/HugePool.json",
        "field '_hitParticlPoolNum': must lie in [0, 1024], found 5000"},
       0},
      {"Healing",
       {{"_weaponsInfo", weaponWith("Healing", [&](Json& w) { fields(w)["_defaultDamageValue"] = -10; })}},
       5,
       false,
       {"Fighters/Healing.json", "Weapons/Healing.json", "field '_defaultDamageValue'", "found -10"},
       0},
      {"NotAWeapon",
       {{"_weaponsInfo", weaponWith("NotAWeapon", [&](Json& w) { w["components"] = Json::array(); })}},
       5,
       false,
       {"Fighters/NotAWeapon.json", "'Weapons/NotAWeapon' has no WeaponBase on its root"},
       0},
      {"BadEffect",
       {{"_weaponsInfo",
         weaponWith("BadEffect",
                    [&](Json& w) { fields(w)["_hitParticlePrefab"]["template"] = "Weapons/NoParticle"; })}},
       5,
       false,
       {"Weapons/BadEffect.json", "field '_hitParticlePrefab'", "'Weapons/NoParticle' has no ParticleSystem"},
       1},
      {"NoRelay",
       {{"_weaponsInfo", weaponWith("NoRelay",
                                    [&](Json& w) {
                                      w["children"][0]["components"].erase(1);
                                      fields(w).erase("_collisionEventHandlersBroadcasts");
                                    })}},
       5,
       false,
       {"Weapons/NoRelay.json", "field '_collisionEventHandlersBroadcasts'", "the weapon never hits"},
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FighterSetup setup{c.Name};
    setup.CharacterFields = c.CharacterFields;
    setup.AnchorCount = c.AnchorCount;
    engine::LogCapture log;
    if (c.Refused) {
      dir.Write(std::string("Fighters/") + c.Name + ".json", engine::DumpJson(FighterTemplate(setup)));
      try {
        Scene().Instantiate(std::string("Fighters/") + c.Name);
        ADD_FAILURE() << "accepted";
      } catch (const engine::TemplateError& e) {
        for (const std::string& part : c.Says)
          EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
      }
      continue;
    }
    Character& fighter = *AddFighter(setup).ControlCharacter();
    for (const std::string& part : c.Says) {
      EXPECT_TRUE(log.ContainsSubstring(part)) << part << "\n" << testing::PrintToString(log.Messages());
    }
    // Set up all the same, with what could be made.
    EXPECT_TRUE(fighter.IsInitialized());
    ASSERT_EQ(fighter.Weapons().size(), c.Weapons);
    // The weapon with a broken effect keeps hitting, without effects.
    if (c.Weapons > 0) {
      EXPECT_EQ(fighter.Weapons()[0]->HitParticlePool() == nullptr, std::string(c.Name) == "BadEffect");
    }
    EXPECT_NE(fighter.GetFacialExpressionController(), nullptr);
    Scene().DestroyImmediate(fighter.Object());
  }
}

// ---- the controller's pointer flow ----

class ParticipantControllerTest : public FighterWorld {};

TEST_F(ParticipantControllerTest, PointerDownHoldUpTurnsIntoMovementAndAttack) {
  ParticipantController& controller = AddFighter({"P", {}, 0.2f, 0.54f, 800.0f});
  Character& c = *controller.ControlCharacter();
  world->Frames(1);
  // One fixed step per frame, in the owner's order.
  auto step = [&] {
    controller.DeterminantMovingAndAttacking();
    controller.ManualFixedUpdate();
    world->Frames(1, 0.02);
  };

  controller.PointerDown({1.0f, 0.0f, 0.0f});
  EXPECT_EQ(controller.MoveForce(), glm::vec3(800.0f, 0.0f, 0.0f));
  EXPECT_TRUE(controller.IsPointerDown());
  const float x0 = c.SpinePosition().x;
  for (int i = 0; i < 20; ++i) step();
  EXPECT_TRUE(c.IsAttacking());
  EXPECT_FALSE(controller.IsStopped());
  EXPECT_EQ(controller.CurrentMoveDirection(), glm::vec3(1.0f, 0.0f, 0.0f));
  EXPECT_GT(c.SpinePosition().x, x0 + 0.05f);

  // Released while still sliding faster than the threshold: still attacking.
  controller.PointerUp();
  ASSERT_GT(glm::length(c.SpineRigidbody()->Velocity()), controller.RegardAttackingMoveSpeedThreshold());
  step();
  EXPECT_TRUE(c.IsAttacking());
  EXPECT_FALSE(controller.IsStopped());

  // Once it has slowed down it stops, and stays stopped.
  c.SpineRigidbody()->SetVelocity(glm::vec3(0.0f));
  controller.DeterminantMovingAndAttacking();
  EXPECT_FALSE(c.IsAttacking());
  EXPECT_TRUE(controller.IsStopped());
  c.SpineRigidbody()->SetVelocity({3.0f, 0.0f, 0.0f});
  controller.DeterminantMovingAndAttacking();
  EXPECT_FALSE(c.IsAttacking());

  // Each step it turns the way it goes: towards -z is a half turn of the root.
  controller.PointerDown({0.0f, 0.0f, -1.0f});
  step();
  const auto* root = c.ControlDestructibleVoxelRagdoll()
                         ->ActiveRagdollController()
                         ->RootActiveRagdollJoint()
                         ->Object()
                         .GetComponent<engine::ConfigurableJoint>();
  EXPECT_NEAR(
      std::abs(glm::dot(root->TargetRotation, glm::angleAxis(glm::radians(180.0f), glm::vec3(1, 0, 0)))),
      1.0f, 1e-5f);
}

TEST_F(ParticipantControllerTest, OtherControllersAndLookForward) {
  ParticipantController& p = AddFighter({"P"});
  ParticipantController& q = AddFighter({"Q", {2.0f, 0.0f, 0.0f}});
  ParticipantController& r = AddFighter({"R", {4.0f, 0.0f, 0.0f}});
  p.SetOtherParticipantControllers({&q, &r});
  EXPECT_EQ(p.OtherParticipantControllers().size(), 2u);
  p.SetOtherParticipantController(&r);
  ASSERT_EQ(p.OtherParticipantControllers().size(), 1u);
  EXPECT_EQ(p.OtherParticipantControllers()[0], &r);
  p.GetTransform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  p.LookForward();
  EXPECT_NEAR(p.CurrentMoveDirection().x, 1.0f, 1e-5f);
  EXPECT_FALSE(p.isPlayer());
  EXPECT_FALSE(p.IsDead());
}

// ---- the fighter that only takes hits ----

class VoxelCharacterTest : public FighterWorld {};

TEST_F(VoxelCharacterTest, HitsPushAwayForwardAndUpAndReportDeath) {
  MeshVoxelization::VoxelCharacter& v = AddPassiveFighter({"V"});
  int dead = 0;
  v.OnDead.Add([&](MeshVoxelization::VoxelCharacter& who) { dead += &who == &v ? 1 : 0; });
  v.Initialize({1.0f, 0.0f, 0.0f});
  ASSERT_NE(v.GetFacialExpressionController(), nullptr);
  ASSERT_NE(v.SpineRigidbody(), nullptr);
  auto* controller = v.ControlDestructibleVoxelRagdoll()->ActiveRagdollController();
  auto* root = controller->RootActiveRagdollJoint()->Object().GetComponent<engine::ConfigurableJoint>();
  EXPECT_NEAR(
      std::abs(glm::dot(root->TargetRotation, glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0)))), 1.0f,
      1e-5f);
  world->Frames(1, 0.02);

  // A part knocked off from its left flies right, and always somewhat forward (+z) and up.
  DestructibleVoxelParts& hand = LimbPartOf(v, "RightHand");
  v.ApplyDamageToParts(hand.WorldCenterPosition() - glm::vec3(0.5f, 0.0f, 0.0f), hand, 150.0f, 1.0f);
  ASSERT_TRUE(hand.IsDestructed());
  world->Frames(1, 0.02);
  const glm::vec3 flight = hand.Rigidbody()->Velocity();
  EXPECT_GT(flight.x, 0.0f);
  EXPECT_GT(flight.y, 0.0f);
  EXPECT_GT(flight.z, 0.0f);
  EXPECT_GT(flight.x, 2.0f * flight.y);

  // A blow to a joint hurts every part of its limb and below.
  MeshVoxelization::ActiveRagdollJoint* spine = nullptr;
  ASSERT_TRUE(controller->TryGetJointByHumanBodyBone(engine::HumanBodyBones::Spine, spine));
  v.ApplyDamageToJoint(spine->WorldPosition() + glm::vec3(0.0f, 0.0f, 1.0f), *spine, 30.0f, 1.0f);
  EXPECT_FLOAT_EQ(LimbPartOf(v, "Spine").HitPoint(), 70.0f);
  EXPECT_FLOAT_EQ(LimbPartOf(v, "Chest").HitPoint(), 70.0f);
  EXPECT_FLOAT_EQ(LimbPartOf(v, "Hips").HitPoint(), 100.0f);

  EXPECT_EQ(dead, 0);
  v.ControlDestructibleVoxelRagdoll()->Dead();
  EXPECT_EQ(dead, 1);
}

}  // namespace
}  // namespace voxel_test
