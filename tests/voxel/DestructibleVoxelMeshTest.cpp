/*
 * Builds small voxel models, loads them into a test world, and checks how they lose parts, break
 * at bones, die, feed loose parts to another body, and fail to load. The fixtures write a model
 * file, load it by name and call Initialize on the mesh before damage is applied, because the
 * tests read bones and voxel counts from that initialized state. Damage goes through ApplyDamage
 * on single parts, and the effects are read back from the bones, the mesh counters and its events.
 * Rules that depend on time, such as cut lines and the debris pool, need the world to be stepped
 * between the damage and the check. The loading tests edit a copy of the Stick model and compare
 * the error text and the scene's object count.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "engine/core/Log.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TrailRenderer.h"
#include "tests/voxel/VoxelFixture.h"
#include "voxel/ActiveRagdollJoint.h"
#include "voxel/DestructibleVoxel.h"
#include "voxel/DestructibleVoxelBone.h"
#include "voxel/DestructibleVoxelParticle.h"
#include "voxel/DestructibleVoxelSkinnedMesh.h"
#include "voxel/DestructibleVoxelStaticMesh.h"
#include "voxel/IVoxelCharacter.h"
#include "voxel/VoxelPartsPool.h"

namespace voxel_test {
namespace {

using MeshVoxelization::DamageData;
using MeshVoxelization::DestructibleVoxelBone;
using MeshVoxelization::DestructibleVoxelMesh;
using MeshVoxelization::DestructibleVoxelParts;
using MeshVoxelization::DestructibleVoxelSkinnedMesh;
using MeshVoxelization::DestructibleVoxelStaticMesh;

// Stops at the first part still attached. A bone without parts counts as fully destructed, so the
// result means something only for bones known to have parts.
bool AllDestructed(const DestructibleVoxelBone& bone) {
  for (const DestructibleVoxelParts* p : bone.VoxelParts) {
    if (!p->IsDestructed()) return false;
  }
  return true;
}
int DestructedCount(const DestructibleVoxelBone& bone) {
  int n = 0;
  for (const DestructibleVoxelParts* p : bone.VoxelParts) n += p->IsDestructed() ? 1 : 0;
  return n;
}

// Model with a three-level bone chain, so that a break in the middle can be seen to take the child
// below and spare the parent above.
class SkinnedMeshTest : public VoxelWorld {
 protected:
  // Body (10 parts) → Arm (10 parts) → Hand (2 parts).
  DestructibleVoxelSkinnedMesh& Doll(bool armChain = true, Json boneAttributes = Json::object()) {
    BoneShape hand{"Hand", Parts("H", 2), {}};
    BoneShape arm{"Arm", Parts("A", 10), {hand}};
    // Has to be set before the body is built: the braces below copy the arm into the body, so a
    // later change would not reach the written model.
    arm.Chain = armChain;
    BoneShape body{"Body", Parts("B", 10), {arm}};
    Json fields = Json::object();
    // Leaving the field out when no attributes are given keeps the component's own defaults in
    // force; the tests calling Doll() without arguments depend on that.
    if (!boneAttributes.empty()) fields["_destructibleVoxelBoneAttributes"] = boneAttributes;
    WriteModel("Doll", SkinnedModel("Doll", body, fields));
    engine::SceneObject& doll = Load("Doll");
    auto& mesh = *doll.GetComponent<DestructibleVoxelSkinnedMesh>();
    mesh.Initialize(nullptr, nullptr, nullptr);
    return mesh;
  }
  // Finds a bone by its object's name. A missing name throws, which fails the test at once instead
  // of handing back a null bone.
  DestructibleVoxelBone& Bone(DestructibleVoxelSkinnedMesh& mesh, const std::string& name) {
    for (DestructibleVoxelBone* b : mesh.VoxelBones()) {
      if (b->Object().Name() == name) return *b;
    }
    throw std::runtime_error("no bone " + name);
  }
};

TEST_F(SkinnedMeshTest, ABoneBreaksOffWithItsChildrenOnceFewerThanItsShareOfPartsRemain) {
  DestructibleVoxelSkinnedMesh& mesh = Doll();
  DestructibleVoxelBone& arm = Bone(mesh, "Arm");
  DestructibleVoxelBone& hand = Bone(mesh, "Hand");
  for (int i = 0; i < 5; ++i) arm.VoxelParts[static_cast<size_t>(i)]->ApplyDamage(1000.0f);
  // 5 of 10 remain: 0.5 is not below 0.5.
  EXPECT_EQ(DestructedCount(arm), 5);
  EXPECT_FALSE(AllDestructed(hand));
  // The sixth loss leaves 4 of 10 parts, 0.4, which is below one half, so the arm's remaining
  // parts go as well.
  arm.VoxelParts[5]->ApplyDamage(1000.0f);
  EXPECT_TRUE(AllDestructed(arm));
  EXPECT_TRUE(AllDestructed(hand)) << "the hand goes with the arm";
  EXPECT_TRUE(arm.IsDestructed());
  EXPECT_TRUE(hand.IsDestructed());
  EXPECT_FALSE(AllDestructed(Bone(mesh, "Body")));
  // Parts hold 10 voxels by default, so 100 of 220 are left, about 0.45.
  EXPECT_FALSE(mesh.IsDead()) << "10 of 22 parts' voxels remain, above a fifth";
}

TEST_F(SkinnedMeshTest, WithSinglePartBreakingTheFirstLossTakesTheBone) {
  // One loss leaves 9 of 10 parts, far above the half share, so the break can only come from this
  // switch.
  DestructibleVoxelSkinnedMesh& mesh = Doll(true, Json{{"EnabledDestructBoneWithSingleParts", true}});
  DestructibleVoxelBone& arm = Bone(mesh, "Arm");
  arm.VoxelParts[3]->ApplyDamage(1000.0f);
  EXPECT_TRUE(AllDestructed(arm));
  EXPECT_TRUE(AllDestructed(Bone(mesh, "Hand")));
}

TEST_F(SkinnedMeshTest, ABoneThatMayNotChainLosesItsPartsOneByOne) {
  DestructibleVoxelSkinnedMesh& mesh = Doll(false);
  DestructibleVoxelBone& arm = Bone(mesh, "Arm");
  // Nine losses leave 0.1 of the arm, well below the half that breaks a chaining bone, yet the
  // tenth part and the hand must stay.
  for (int i = 0; i < 9; ++i) arm.VoxelParts[static_cast<size_t>(i)]->ApplyDamage(1000.0f);
  EXPECT_EQ(DestructedCount(arm), 9);
  EXPECT_FALSE(AllDestructed(Bone(mesh, "Hand")));
}

TEST_F(SkinnedMeshTest, ASeveredCutLineBreaksTheBoneOffWithinAFewFixedSteps) {
  engine::SceneObject& stick = Load("Stick");
  auto& mesh = *stick.GetComponent<DestructibleVoxelSkinnedMesh>();
  mesh.Initialize(nullptr, nullptr, nullptr);
  // Guards the rest of the test: with no cut line loaded, the break expected below would have
  // nothing to cause it.
  ASSERT_EQ(mesh.SplitterLists().size(), 1u);
  DestructibleVoxelBone& arm = Bone(mesh, "Arm");
  world->Frames(3);
  EXPECT_FALSE(arm.IsDestructed()) << "an intact ring holds";
  PartAt(stick, "Body/Arm/A0").ApplyDamage(1000.0f);
  world->Frames(3);
  EXPECT_EQ(DestructedCount(arm), 1) << "half a ring holds, and 3 of 4 parts are more than half";
  PartAt(stick, "Body/Arm/A1").ApplyDamage(1000.0f);
  // Two of 4 parts remain, exactly 0.5, so the share rule does not fire. The count is read before
  // stepping the world to show that the damage alone does not break the bone; the cut line is
  // examined in the fixed steps that follow.
  EXPECT_EQ(DestructedCount(arm), 2);
  // 10 parts, 5 examined per fixed step: two steps see them all.
  world->Frames(3);
  EXPECT_TRUE(AllDestructed(arm));
  EXPECT_TRUE(AllDestructed(Bone(mesh, "Hand")));
  EXPECT_FALSE(AllDestructed(Bone(mesh, "Body")));
  EXPECT_FALSE(mesh.IsDead());
  // The anchor lookup still answers after the hand has been destructed, and it still points at the
  // hand bone's transform.
  ASSERT_NE(mesh.GetWeaponAnchorInfo(MeshVoxelization::WeaponAnchorTypes::LeftHand), nullptr);
  EXPECT_EQ(mesh.GetWeaponAnchorInfo(MeshVoxelization::WeaponAnchorTypes::LeftHand)->TargetTransform,
            &Bone(mesh, "Hand").GetTransform());
}

TEST_F(SkinnedMeshTest, ACharacterDiesWhenItsCriticalBonesAreGoneOrNoBoneHasParts) {
  DestructibleVoxelSkinnedMesh& mesh = Doll();
  // A copy of the mesh's current attributes, so the two critical-bone settings change while the
  // rest stays as loaded. The mesh is initialized a second time because the bone pointer can be
  // looked up only once the model exists.
  auto attributes = mesh.SkinnedMeshAttributes();
  attributes.EnabledCricicalBones = true;
  attributes.CriticalBones = {&Bone(mesh, "Hand")};
  mesh.Initialize(&attributes, nullptr, nullptr);
  int dead = 0;
  mesh.OnDead.Add([&](DestructibleVoxelMesh&) { ++dead; });
  // The hand has 2 parts. Losing one leaves 0.5, which is not below half, so the critical bone
  // still holds and the character lives.
  Bone(mesh, "Hand").VoxelParts[0]->ApplyDamage(1000.0f);
  EXPECT_FALSE(mesh.IsDead());
  // Now the hand is gone while 20 of the 22 parts remain, so death comes from the critical bone
  // and not from the voxel share.
  Bone(mesh, "Hand").VoxelParts[1]->ApplyDamage(1000.0f);
  EXPECT_TRUE(mesh.IsDead());
  EXPECT_EQ(dead, 1);
  EXPECT_TRUE(AllDestructed(Bone(mesh, "Body"))) << "death flings every part";
}

class StaticMeshTest : public VoxelWorld {};

TEST_F(StaticMeshTest, APropDiesWhenItsVoxelsFallToTheThresholdAndFlingsItsParts) {
  // 503 voxels: the threshold is 100 (100.6 truncated).
  std::vector<PartShape> parts = Parts("P", 51);
  // Fifty parts of 10 voxels plus this one of 3 give 503. The uneven total makes a fifth of it a
  // fraction, which exposes how the threshold is rounded.
  parts[0].Voxels = 3;
  WriteModel("Prop", StaticModel("Prop", parts));
  // Capturing starts before the prop loads and lasts to the end of the test, so the message
  // written at death is among the entries searched below.
  engine::LogCapture log;
  engine::SceneObject& prop = Load("Prop");
  auto& mesh = *prop.GetComponent<DestructibleVoxelStaticMesh>();
  ASSERT_EQ(mesh.DefaultVoxelsCount(), 503);
  int dead = 0, lost = 0;
  mesh.OnDead.Add([&](DestructibleVoxelMesh&) { ++dead; });
  mesh.OnDestructedParts.Add([&](DestructibleVoxelParts&) { ++lost; });
  // P0 is skipped because it holds 3 voxels instead of 10. Forty full parts take away 400, leaving
  // 103, just above the threshold of 100.
  for (int i = 1; i <= 40; ++i) PartAt(prop, "P" + std::to_string(i)).ApplyDamage(1000.0f);
  EXPECT_EQ(mesh.AliveVoxelsCount(), 103);
  EXPECT_FALSE(mesh.IsDead());
  EXPECT_NEAR(mesh.VoxelPartsRate(), 103.0f / 503.0f, 1e-6f);
  // Takes the count from 103 to 93, past the threshold.
  PartAt(prop, "P41").ApplyDamage(1000.0f);
  EXPECT_TRUE(mesh.IsDead());
  EXPECT_EQ(dead, 1);
  // 41 parts fell to damage, P1 to P41, and the other 10, P0 and P42 to P50, fell at death.
  EXPECT_EQ(lost, 51) << "the parts flung at death still report their loss";
  EXPECT_EQ(mesh.AliveVoxelsCount(), 0);
  // These three were untouched by damage, so their speed comes from the fling at death. The world
  // is not stepped in between, so gravity has not changed it yet.
  for (size_t index : {0u, 42u, 50u}) {
    const DestructibleVoxelParts* p = mesh.VoxelParts()[index];
    ASSERT_NE(p->Rigidbody(), nullptr);
    // Each gets an impulse of 11 to 21 on a body of mass 1.
    const float speed = glm::length(p->Rigidbody()->Velocity());
    EXPECT_GE(speed, 11.0f - 1e-3f);
    EXPECT_LE(speed, 21.0f + 1e-3f);
  }
  bool logged = false;
  for (const auto& e : log.Entries())
    logged |= e.Message == "[DestructibleVoxelSubstance.OnDeadMeshHandler] Prop";
  EXPECT_TRUE(logged);
}

// A fighter as the debris pool sees it: a voxel body and one joint to fly to.
struct TestCharacter final : MeshVoxelization::IVoxelCharacter {
  DestructibleVoxelSkinnedMesh* Mesh = nullptr;
  MeshVoxelization::ActiveRagdollJoint* Joint = nullptr;
  DestructibleVoxelSkinnedMesh* ControlDestructibleVoxelSkinnedMesh() const override { return Mesh; }
  // Gives null when there is no joint or it is broken. In the pool test the source has no joint,
  // so it can never offer a place to fly to.
  MeshVoxelization::ActiveRagdollJoint* PickAliveJoint() override {
    return Joint && !Joint->IsBroken() ? Joint : nullptr;
  }
};

// The parameter says whether the target is still alive when the part's wait ends.
class DebrisPoolTest : public VoxelWorld, public ::testing::WithParamInterface<bool> {
 protected:
  DestructibleVoxelSkinnedMesh& Character(const std::string& name, const glm::vec3& at) {
    WriteModel(name, SkinnedModel(name, BoneShape{"Body", Parts("B", 10), {}}));
    engine::SceneObject& object = Load(name);
    object.GetTransform().SetPosition(at);
    auto& mesh = *object.GetComponent<DestructibleVoxelSkinnedMesh>();
    MeshVoxelization::DestructibleVoxelPartsAttributes parts;
    parts.EnabledAdsorption = true;
    // Equal minimum and maximum fix the wait at 0.8 seconds and the flight at 1 second, so the
    // timed checks below land on a known side of each change.
    parts.AdsorptionMinInterval = parts.AdsorptionMaxInterval = 0.8f;
    parts.AdsorptionMoveMinDuration = parts.AdsorptionMoveMaxDuration = 1.0f;
    parts.EnabledAdsorptionDistanceThreshold = 0.5f;
    parts.TrailMaterial = &trailMaterial;
    mesh.Initialize(nullptr, nullptr, &parts);
    return mesh;
  }
  // A member and not a local, since the parts attributes keep its address and the trail is used
  // after Character has returned.
  engine::Material trailMaterial{"Unlit/Color"};
};

TEST_P(DebrisPoolTest, ACollectedPartWaitsThenFliesToAnotherBodyAndJoinsIt) {
  const bool targetAlive = GetParam();
  DestructibleVoxelSkinnedMesh& source = Character("Source", {0.0f, 0.0f, 0.0f});
  DestructibleVoxelSkinnedMesh& target = Character("Target", {6.0f, 0.0f, 0.0f});
  DestructibleVoxelBone& targetBody = *target.RootBone();
  auto& joint = targetBody.Object().AddComponent<MeshVoxelization::ActiveRagdollJoint>();
  target.Initialize(nullptr, nullptr, nullptr);  // the bone finds its new joint
  TestCharacter a, b;
  a.Mesh = &source;
  b.Mesh = &target;
  b.Joint = &joint;

  auto& pool = Scene().CreateObject("Pool").AddComponent<Game::VoxelPartsPool>();
  pool.Initialize({&a, &b});
  world->Frames(1);
  DestructibleVoxelParts& part = *source.RootBone()->VoxelParts[0];
  // One loss of 10 leaves the source body standing, so a single loose part is handed to the pool.
  part.ApplyDamage(1000.0f);
  pool.AddParts(&a, &part);
  // The target dies after the part is queued, so the pool has to cope with a destination lost
  // during the wait.
  if (!targetAlive) target.Dead();
  // Read after the possible death, as the baseline for the voxels the joined part adds.
  const int targetVoxels = target.AliveVoxelsCount();

  RunSeconds(0.7f);
  EXPECT_EQ(pool.Records().size(), 1u) << "still waiting";
  EXPECT_FALSE(part.IsFlying());
  // Brings the total to 0.9 seconds, just past the 0.8 second wait and well before the flight
  // would end.
  RunSeconds(0.2f);
  EXPECT_TRUE(pool.Records().empty()) << "the record goes when the wait is over";
  if (!targetAlive) {
    EXPECT_FALSE(part.IsFlying());
    EXPECT_NE(part.Rigidbody(), nullptr) << "the part stays loose";
    ASSERT_NE(part.TrailRenderer(), nullptr);
    EXPECT_TRUE(part.TrailRenderer()->IsEnabled()) << "and trails until it hides";
    return;
  }
  EXPECT_TRUE(part.IsFlying());
  EXPECT_EQ(part.Rigidbody(), nullptr) << "a flying part is moved, not simulated";
  ASSERT_NE(part.TrailRenderer(), nullptr);
  EXPECT_TRUE(part.TrailRenderer()->IsEnabled()) << "a flying part trails";
  // The total is now 2.0 seconds, beyond the 1.8 that wait and flight take together.
  RunSeconds(1.1f);
  EXPECT_FALSE(part.TrailRenderer()->IsEnabled()) << "a joined part leaves no trail";
  EXPECT_FALSE(part.IsFlying());
  // Joining has to move the part over in several places at once: its bone, its transform parent,
  // its owning mesh and the target's voxel count.
  EXPECT_EQ(part.ParentVoxelBone(), &targetBody);
  EXPECT_EQ(part.GetTransform().Parent(), &targetBody.GetTransform());
  EXPECT_EQ(part.OwnerDestructibleVoxelMesh(), &target);
  EXPECT_FALSE(part.IsVisible());
  EXPECT_EQ(target.AliveVoxelsCount(), targetVoxels + part.VoxelsCount());
  EXPECT_NEAR(glm::length(part.GetTransform().Position() - joint.WorldPosition()), 0.0f, 0.6f);
}

// Runs the test for both parameter values and names the runs Alive and Dead, so a failure shows
// which case broke.
INSTANTIATE_TEST_SUITE_P(Target, DebrisPoolTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Alive" : "Dead"); });

class InstantiateMeshTest : public VoxelWorld {
 protected:
  // Returns the message of a failed load, or empty text when the load succeeds. Only AssetError is
  // caught; another exception type escapes and fails the test.
  std::string Error(const std::string& name) {
    try {
      Load(name);
    } catch (const engine::AssetError& e) {
      return e.what();
    }
    return "";
  }
  std::string StickText() { return world->assets.LoadText("DestructibleVoxelMeshes/Stick.json"); }
  // The fixture with one edit; children are reached by index path through "children".
  void WriteVariant(const std::string& name, const std::function<void(Json&)>& edit) {
    Json model = engine::ParseJson(StickText(), "Stick");
    edit(model);
    dir.Write("DestructibleVoxelMeshes/" + name + ".json", engine::DumpJson(model));
  }
  // Returns a reference into the given tree, so an assignment through it changes the model that is
  // written out. In the Stick model the path {0, 0} leads to Body/B0 and {0, 0, 0} to
  // Body/B0/Voxels.
  static Json& Child(Json& node, std::initializer_list<int> path) {
    Json* at = &node;
    for (int i : path) at = &(*at)["children"][static_cast<size_t>(i)];
    return *at;
  }
};

TEST_F(InstantiateMeshTest, LoadsAPreparedModelFromItsFolder) {
  const size_t before = Scene().ObjectCount();
  engine::SceneObject& stick = Load("Stick");
  EXPECT_GT(Scene().ObjectCount(), before);
  auto* mesh = stick.GetComponent<DestructibleVoxelSkinnedMesh>();
  ASSERT_NE(mesh, nullptr);
  mesh->Initialize(nullptr, nullptr, nullptr);
  EXPECT_EQ(mesh->DefaultVoxelsCount(), 100);
  EXPECT_EQ(mesh->VoxelBones().size(), 3u);
  EXPECT_EQ(mesh->RootBone()->Object().Name(), "Body");
  // The voxel tells the shader which texel it shows.
  engine::Transform* voxelObject = stick.GetTransform().Find("Body")->Find("B0")->Find("Voxels")->Find("V0");
  auto* voxel = voxelObject->Object().GetComponent<MeshVoxelization::DestructibleVoxel>();
  ASSERT_NE(voxel, nullptr);
  EXPECT_EQ(voxel->GridIndices(), glm::ivec3(0, 0, 0));
  const glm::vec4 uv =
      voxelObject->Object().GetComponent<engine::MeshRenderer>()->PropertyBlock().GetVector("_VoxelUV");
  EXPECT_EQ(uv, glm::vec4(0.25f, 0.75f, 0.0f, 0.0f));
  EXPECT_EQ(voxel->VoxelMesh(), voxel->Mesh());
}

TEST_F(InstantiateMeshTest, NamesThatLeaveTheFolderAreRefused) {
  // This file really exists outside the model folder, so a refusal must come from checking the
  // name and not from failing to find the file.
  dir.Write("Levels/Secret.json", R"({"name": "Secret"})");
  for (const char* name :
       {"../Levels/Secret", "/etc/passwd", "Sub/../../Levels/Secret", "", "./Stick", "a\\..\\b"}) {
    const std::string error = Error(name);
    EXPECT_NE(error.find("refused"), std::string::npos) << "'" << name << "': " << error;
  }
}

TEST_F(InstantiateMeshTest, BadModelsAreErrorsNamingTheFileAndTheEntryAndLeaveNothingBehind) {
  const std::string text = StickText();
  // Half of the text is JSON that breaks off before its end, so parsing fails.
  dir.Write("DestructibleVoxelMeshes/Truncated.json", text.substr(0, text.size() / 2));
  // Body/B0 is the first child of Body; its part component is its third.
  WriteVariant("NoBone", [](Json& m) {
    Child(m, {0, 0})["components"][2]["fields"]["_parentVoxelBone"] = Ref("Body/Leg");
  });
  WriteVariant("NoVoxel", [](Json& m) {
    Child(m, {0, 0, 0})["components"][0]["fields"]["_destructibleVoxels"][0] = Ref("Body/B0/Voxels/V9");
  });
  WriteVariant("WrongBone", [](Json& m) {
    // Body/Arm exists, unlike Body/Leg above, so the reference resolves. The error has to come
    // from B0 sitting under Body while naming another bone as its parent.
    Child(m, {0, 0})["components"][2]["fields"]["_parentVoxelBone"] = Ref("Body/Arm");
  });
  // Empties the root's components only; the child objects keep theirs, so the model is still well
  // formed but has no mesh to drive it.
  WriteVariant("NoMesh", [](Json& m) { m["components"] = Json::array(); });
  struct Case {
    const char* Name;
    // Pieces of text that must each appear in the message: the model's name, then the object,
    // field or target at fault where there is one.
    std::vector<const char*> Expected;
  };
  const Case cases[] = {
      {"Missing", {"DestructibleVoxelMeshes/Missing"}},
      {"Truncated", {"Truncated"}},
      {"NoBone", {"NoBone", "B0", "_parentVoxelBone", "Body/Leg"}},
      {"NoVoxel", {"NoVoxel", "_destructibleVoxels", "Body/B0/Voxels/V9"}},
      {"WrongBone", {"WrongBone", "B0", "_parentVoxelBone"}},
      {"NoMesh", {"NoMesh", "destructible voxel mesh"}},
  };
  const size_t before = Scene().ObjectCount();
  for (const Case& c : cases) {
    const std::string error = Error(c.Name);
    // Stops the whole test if a bad model loads, since its objects would upset the counts for the
    // cases after it.
    ASSERT_FALSE(error.empty()) << c.Name << " loaded";
    for (const char* part : c.Expected)
      EXPECT_NE(error.find(part), std::string::npos) << c.Name << ": " << error;
    // Flushes pending destruction before counting, so objects a failed load has already given up
    // are not mistaken for leftovers.
    Scene().FlushDestroyed();
    EXPECT_EQ(Scene().ObjectCount(), before) << c.Name;
  }
}

}  // namespace
}  // namespace voxel_test
