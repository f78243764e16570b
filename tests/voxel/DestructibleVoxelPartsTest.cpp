/*
 * Checks how the parts of a voxel mesh take damage, break loose, pull others after them and are
 * drawn. A test builds a model as JSON, writes it as a template, loads it into the fixture's world
 * and picks parts out by name. It then damages or destructs some of them and steps simulated time,
 * since falling, hiding and follow-on breaks happen over time and not inside the damaging call.
 * Delays are checked from both sides: once shortly before they run out and once shortly after.
 */
#include <gtest/gtest.h>

#include "engine/physics3d/Collider.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TrailRenderer.h"
#include "tests/voxel/VoxelFixture.h"
#include "voxel/DestructibleVoxelParticle.h"
#include "voxel/DestructibleVoxelSkinnedMesh.h"
#include "voxel/DestructibleVoxelStaticMesh.h"

namespace voxel_test {
namespace {

using MeshVoxelization::DamageData;
using MeshVoxelization::DestructibleVoxelParts;
using MeshVoxelization::DestructibleVoxelStaticMesh;

class PartsTest : public VoxelWorld {
 protected:
  // A prop of `count` parts of ten voxels, enough that losing a few does not kill it.
  engine::SceneObject& Prop(std::vector<PartShape> parts, Json meshFields = Json::object()) {
    // The template has to be written before Load can find it by name. The name is fixed, so a
    // second call in one test writes to the same template name again.
    WriteModel("Prop", StaticModel("Prop", parts, std::move(meshFields)));
    return Load("Prop");
  }
  // Reads what the part's own material would draw, not its hit points, so a test can tell that
  // damage has reached the shader value. 1 is full health.
  static float HitPointRate(const DestructibleVoxelParts& part) {
    return part.MeshRenderer()->SharedMaterial()->GetFloat("_HitPointRate");
  }
};

// Initialize gets three nulls, yet the expected values still carry the rate of 2, so the
// attributes written in the template stay in force. The arm gives its parts 30, and 30 * 2 = 60;
// the body gives none, so 100 * 2 = 200.
TEST_F(PartsTest, HitPointsComeFromTheBoneOrTheAttributesTimesTheReinforcement) {
  BoneShape body{"Body", Parts("B", 2), {BoneShape{"Arm", Parts("A", 2), {}, 30.0f}}};
  WriteModel("Doll",
             SkinnedModel("Doll", body,
                          Json{{"_destructibleVoxelSkinnedMeshAttributes", {{"ReinforcementRate", 2.0}}}}));
  engine::SceneObject& doll = Load("Doll");
  doll.GetComponent<MeshVoxelization::DestructibleVoxelSkinnedMesh>()->Initialize(nullptr, nullptr, nullptr);
  EXPECT_FLOAT_EQ(PartAt(doll, "Body/Arm/A0").MaxHitPoint(), 60.0f);
  EXPECT_FLOAT_EQ(PartAt(doll, "Body/Arm/A0").HitPoint(), 60.0f);
  // The body bone gives -1: the parts' own 100 applies.
  EXPECT_FLOAT_EQ(PartAt(doll, "Body/B0").MaxHitPoint(), 200.0f);
}

// Follows one part through three hits: 100 - 25 leaves 75, a hit of 75 breaks it, and 500 more
// lands on the loose piece. The neighbour is never hit and serves as the control.
TEST_F(PartsTest, DamageShowsOnTheMaterialAndTheBreakingHitLoosensAndPushesTwice) {
  engine::SceneObject& prop = Prop(Parts("P", 20));
  DestructibleVoxelParts& part = PartAt(prop, "P0");
  DestructibleVoxelParts& other = PartAt(prop, "P1");
  EXPECT_FLOAT_EQ(HitPointRate(part), 1.0f);
  // An intact part is a trigger without a rigidbody; the breaking hit below must turn both around.
  EXPECT_TRUE(part.Collider()->IsTrigger());
  EXPECT_EQ(part.Rigidbody(), nullptr);

  int damaged = 0, destructed = 0;
  part.OnDamaged.Add([&](DestructibleVoxelParts&, const DamageData*) { ++damaged; });
  part.OnDestructed.Add([&](DestructibleVoxelParts&, const DamageData*) { ++destructed; });

  DamageData hit;
  hit.Damage = 25.0f;
  EXPECT_FALSE(part.ApplyDamage(hit));
  EXPECT_FLOAT_EQ(HitPointRate(part), 0.75f);
  // Each part has its own material copy: the neighbour still shows full health.
  EXPECT_FLOAT_EQ(HitPointRate(other), 1.0f);
  EXPECT_EQ(damaged, 1);

  hit.Damage = 75.0f;  // exactly what is left
  hit.Force = {0.0f, 5.0f, 0.0f};
  hit.ForceMode = engine::ForceMode::Impulse;
  // The result is true when the part is broken after the hit, not only when this hit broke it: the
  // later hit on the loose part returns true as well.
  EXPECT_TRUE(part.ApplyDamage(hit));
  EXPECT_EQ(destructed, 1);
  // The breaking hit raises OnDestructed alone, so the damaged count stays at the 1 left by the
  // first hit.
  EXPECT_EQ(damaged, 1);
  EXPECT_FLOAT_EQ(part.HitPoint(), 0.0f);
  EXPECT_TRUE(part.IsDestructed());
  // Fatal on failure, because the lines below dereference the rigidbody that breaking adds.
  ASSERT_NE(part.Rigidbody(), nullptr);
  EXPECT_FALSE(part.Collider()->IsTrigger());
  EXPECT_TRUE(part.Rigidbody()->UseGravity());
  // Once loose, the part hangs under the physics root and no longer under the prop, so a later
  // search through the prop would not find it.
  EXPECT_EQ(part.GetTransform().Parent(), &physicsRoot->GetTransform());
  EXPECT_EQ(part.Object().Tag(), "Untagged");
  // Two impulses of (0, 5, 0) on a body of mass 1.
  EXPECT_NEAR(part.Rigidbody()->Velocity().y, 10.0f, 1e-4f);

  // A loose part hit again stays at 0, breaks no second time, and takes the push once more.
  hit.Damage = 500.0f;
  EXPECT_TRUE(part.ApplyDamage(hit));
  EXPECT_FLOAT_EQ(part.HitPoint(), 0.0f);
  EXPECT_EQ(destructed, 1);
  // Only one push this time: 10 + 5 = 15. A second push, as on the breaking hit, would give 20.
  EXPECT_NEAR(part.Rigidbody()->Velocity().y, 15.0f, 1e-4f);
}

TEST_F(PartsTest, ALoosePartFallsAndHidesAfterItsDelay) {
  engine::SceneObject& prop = Prop(Parts("P", 20));
  DestructibleVoxelParts& part = PartAt(prop, "P0");
  world->Frames(1);
  const float y0 = part.GetTransform().Position().y;
  part.ApplyDamage(1000.0f);
  // The two waits bracket the hiding delay: still visible after 3.8 s, hidden after 3.8 + 0.4 =
  // 4.2 s.
  RunSeconds(3.8f);
  EXPECT_TRUE(part.IsVisible());
  EXPECT_LT(part.GetTransform().Position().y, y0 - 1.0f) << "a loose part falls under gravity";
  RunSeconds(0.4f);
  EXPECT_FALSE(part.IsVisible());
}

// A part breaking off carries a trail set from the parts attributes: emitting while it falls, gone
// (switched off, its points forgotten) once the part hides. Intact parts carry none; a trail the
// object already has is the one used, off until the break.
TEST_F(PartsTest, ABrokenOffPartTrailsUntilItHidesAndIntactPartsCarryNoTrail) {
  engine::SceneObject& prop = Prop(Parts("P", 20));
  // P1 gets its trail before Initialize runs, so the test can tell a reused trail from one made at
  // the break, as for P0.
  auto& own = PartAt(prop, "P1").Object().AddComponent<engine::TrailRenderer>();
  auto& mesh = *prop.GetComponent<DestructibleVoxelStaticMesh>();
  engine::Material trailMaterial("Unlit/Color");
  // Starts from a copy of the attributes the mesh already has, so that only the trail fields and
  // the hiding delay differ when Initialize is called again.
  MeshVoxelization::DestructibleVoxelPartsAttributes attributes = mesh.PartsAttributes();
  attributes.TrailMaterial = &trailMaterial;
  attributes.TrailStartWidth = 0.3f;
  attributes.TrailEndWidth = 0.05f;
  attributes.TrailAliveTime = 0.5f;
  attributes.TrailMinVertexPosition = 0.02f;
  attributes.AutoHiddenDurationWhenDestructed = 1.0f;
  MeshVoxelization::DestructibleVoxelStaticMeshAttributes meshAttributes = mesh.StaticMeshAttributes();
  mesh.Initialize(&meshAttributes, &attributes);
  world->Frames(1);
  for (const DestructibleVoxelParts* p : mesh.VoxelParts()) {
    if (&p->Object() != &own.Object()) {
      EXPECT_EQ(p->TrailRenderer(), nullptr) << p->Object().Name();
    }
  }
  ASSERT_EQ(PartAt(prop, "P1").TrailRenderer(), &own);
  EXPECT_FALSE(own.IsEnabled()) << "an intact part shows no trail";
  EXPECT_FLOAT_EQ(own.StartWidth(), 0.3f);

  // Broken parts move under the debris root, so they are held from here on.
  DestructibleVoxelParts* const broken[] = {&PartAt(prop, "P0"), &PartAt(prop, "P1")};
  DestructibleVoxelParts& standing = PartAt(prop, "P2");
  for (DestructibleVoxelParts* part : broken) {
    // The name is taken before the hit so that failure messages can say which of the two parts
    // went wrong.
    const std::string name = part->Object().Name();
    part->ApplyDamage(1000.0f);
    engine::TrailRenderer* trail = part->TrailRenderer();
    ASSERT_NE(trail, nullptr) << name;
    EXPECT_TRUE(trail->IsEnabled() && trail->Emitting()) << name;
    EXPECT_EQ(trail->SharedMaterial(), &trailMaterial);
    EXPECT_FLOAT_EQ(trail->StartWidth(), 0.3f);
    EXPECT_FLOAT_EQ(trail->EndWidth(), 0.05f);
    EXPECT_FLOAT_EQ(trail->Time(), 0.5f);
    EXPECT_FLOAT_EQ(trail->MinVertexDistance(), 0.02f);
    EXPECT_EQ(&trail->Object(), &part->Object()) << "the trail rides on what breaks off";
  }
  RunSeconds(0.3f);
  for (DestructibleVoxelParts* part : broken) {
    const engine::TrailRenderer& trail = *part->TrailRenderer();
    ASSERT_GE(trail.Points().size(), 3u) << part->Object().Name() << ": a falling part leaves points behind";
    // The first point is the oldest. The part is falling, so that point must lie higher than the
    // newest one.
    EXPECT_GT(trail.Points().front().Position.y, trail.Points().back().Position.y + 0.05f);
  }
  EXPECT_EQ(standing.TrailRenderer(), nullptr) << "a part still standing has none";
  // 0.3 + 0.8 = 1.1 s since the break, just past the hiding delay of 1 s set above.
  RunSeconds(0.8f);
  for (DestructibleVoxelParts* part : broken) {
    EXPECT_FALSE(part->IsVisible());
    EXPECT_FALSE(part->TrailRenderer()->IsEnabled()) << part->Object().Name();
    EXPECT_TRUE(part->TrailRenderer()->Points().empty()) << "a hidden part keeps no streak";
  }
}

// One way for the watched part P0 to lose its hold. Neighbors and Bottom are written into P0's
// shape; Breaks names the parts the test destructs and must not be empty, since its last entry is
// used without a check.
struct NeighbourCase {
  const char* Name;
  std::vector<std::string> Neighbors;
  std::vector<std::string> Bottom;
  std::vector<std::string> Breaks;  // in this order; the watched part breaks 0.1 s after the last
  bool BreaksBeforeLast;            // false: nothing happens until the last one
};

class NeighbourTest : public PartsTest, public ::testing::WithParamInterface<NeighbourCase> {};

// Breaks all but the last listed part, waits long enough for any wrong early break to show, then
// breaks the last one. P0 must still hold 0.05 s later and be gone at 0.05 + 0.1 = 0.15 s, which
// brackets the interval of 0.1 s.
TEST_P(NeighbourTest, APartBreaksShortlyAfterItsNeighboursOrItsSupportAreGone) {
  const NeighbourCase& c = GetParam();
  // With 30 parts, the two or three broken here leave most of the prop standing, so P0 cannot fall
  // merely because the whole prop died.
  std::vector<PartShape> parts = Parts("P", 30);
  parts[0].Neighbors = c.Neighbors;
  parts[0].Bottom = c.Bottom;
  engine::SceneObject& prop = Prop(parts);
  DestructibleVoxelParts& watched = PartAt(prop, "P0");
  world->Frames(1);
  DamageData push;
  push.Force = {0.0f, 0.0f, 3.0f};
  push.ForceMode = engine::ForceMode::VelocityChange;
  // Writing i + 1 < size stops before the last entry without subtracting from an unsigned size.
  // For P1, P2, P3 it breaks P1 and P2 here and leaves P3 for later.
  for (size_t i = 0; i + 1 < c.Breaks.size(); ++i) PartAt(prop, c.Breaks[i]).Destruct(&push);
  RunSeconds(0.5f);
  EXPECT_FALSE(watched.IsDestructed()) << c.Name;
  PartAt(prop, c.Breaks.back()).Destruct(&push);
  RunSeconds(0.05f);
  EXPECT_FALSE(watched.IsDestructed()) << c.Name << ": the break waits its interval";
  RunSeconds(0.1f);
  EXPECT_TRUE(watched.IsDestructed()) << c.Name;
  ASSERT_NE(watched.Rigidbody(), nullptr);
  // The neighbour's push carries on to the part that follows it.
  EXPECT_GT(watched.Rigidbody()->Velocity().z, 1.0f) << c.Name;
}

// In the second case P1 to P3 stay whole, so losing the two bottom parts alone must be enough. The
// test names come from the index because gtest accepts no spaces in them; a third case needs its
// own branch, or it would repeat the second name.
INSTANTIATE_TEST_SUITE_P(
    Cases, NeighbourTest,
    ::testing::Values(
        NeighbourCase{"all three neighbours", {"P1", "P2", "P3"}, {}, {"P1", "P2", "P3"}, false},
        NeighbourCase{"both bottom neighbours of five",
                      {"P1", "P2", "P3", "P4", "P5"},
                      {"P4", "P5"},
                      {"P4", "P5"},
                      false}),
    [](const auto& info) { return std::string(info.index == 0 ? "AllNeighbours" : "BottomNeighbours"); });

// P1 to P9 go while P0 lists no neighbours. A rule that took an empty list as "all neighbours
// gone" would break P0 here, even though its cut line does count as severed.
TEST_F(PartsTest, APartWithoutNeighboursNeverBreaksByItself) {
  engine::SceneObject& prop = Prop(Parts("P", 30));
  for (int i = 1; i < 10; ++i) PartAt(prop, "P" + std::to_string(i)).Destruct(nullptr);
  RunSeconds(1.0f);
  EXPECT_FALSE(PartAt(prop, "P0").IsDestructed());
  EXPECT_TRUE(PartAt(prop, "P0").IsSameLineDestructed()) << "an empty cut line counts as severed";
}

// The second UV pair ends up in the vertex colour: x is kept and y is divided by 3. Vertex 0 has
// (0, 3), giving y = 1; vertex 3 has (1, 2), giving x = 1 and y = 2/3.
TEST_F(PartsTest, AnInlineMeshCarriesTheFaceMarksInItsColoursAndBadIndicesAreRefused) {
  Json model = StaticModel("Prop", Parts("P", 2));
  // One outer face written as the face generator gives it.
  Json mesh = {{"Vertices", {{0.5, 0.5, 0.5}, {-0.5, 0.5, 0.5}, {0.5, -0.5, 0.5}, {-0.5, -0.5, 0.5}}},
               {"Uvs", {{0.25, 0.25}, {0.25, 0.25}, {0.25, 0.25}, {0.25, 0.25}}},
               {"Uvs2", {{0, 3}, {1, 3}, {0, 2}, {1, 2}}},
               {"Triangles", {0, 1, 2, 1, 3, 2}}};
  // The position 2 depends on the order in which StaticModel lists a part's components; it has to
  // follow if that order changes.
  model["children"][0]["components"][2]["fields"]["_mesh"] = mesh;
  WriteModel("Prop", model);
  engine::SceneObject& prop = Load("Prop");
  const engine::Mesh* drawn = PartAt(prop, "P0").Object().GetComponent<engine::MeshFilter>()->SharedMesh();
  ASSERT_NE(drawn, nullptr);
  ASSERT_EQ(drawn->VertexCount(), 4);
  ASSERT_EQ(drawn->Colors().size(), 4u);
  EXPECT_FLOAT_EQ(drawn->Colors()[0].y, 1.0f);
  EXPECT_FLOAT_EQ(drawn->Colors()[3].y, 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(drawn->Colors()[3].x, 1.0f);
  EXPECT_EQ(drawn->Normals().size(), 4u) << "normals are made when the record has none";

  // Four vertices allow the indices 0 to 3, so 4 is the first one out of range.
  mesh["Triangles"] = {0, 1, 4};
  model["children"][0]["components"][2]["fields"]["_mesh"] = mesh;
  WriteModel("Bad", model);
  // Caught by hand instead of with EXPECT_THROW because the message matters too: it must name both
  // the field and the template.
  try {
    Load("Bad");
    ADD_FAILURE() << "loaded";
  } catch (const engine::TemplateError& e) {
    EXPECT_NE(std::string(e.what()).find("_mesh"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("Bad"), std::string::npos) << e.what();
  }
}

TEST_F(PartsTest, HitsPutUpDustFromTheMeshsPool) {
  engine::SceneObject& prop =
      Prop(Parts("P", 20), Json{{"_destructParticle", {{"template", "Prefabs/Dust"}}},
                                {"_destructibleVoxelStaticMeshAttributes", {{"ParticlePoolCont", 3}}}});
  auto* mesh = prop.GetComponent<DestructibleVoxelStaticMesh>();
  ASSERT_NE(mesh->ParticlesPool(), nullptr);
  ASSERT_EQ(mesh->ParticlesPool()->PoolObjects().size(), 3u);
  DestructibleVoxelParts& part = PartAt(prop, "P5");
  // Moved to a spot of its own, so dust left at the origin or at the prop could not pass the
  // distance check.
  part.GetTransform().SetPosition({2.0f, 3.0f, 4.0f});
  part.ApplyDamage(10.0f);
  int playing = 0;
  for (auto* dust : mesh->ParticlesPool()->PoolObjects()) {
    if (!dust->IsPlaying()) continue;
    ++playing;
    const glm::vec3 at = dust->GetTransform().Position();
    EXPECT_NEAR(glm::length(at - glm::vec3(2.0f, 3.0f, 4.0f)), 0.0f, 1e-4f);
  }
  // One hit takes exactly one of the three pooled effects; the other two stay idle for later hits.
  EXPECT_EQ(playing, 1);
}

}  // namespace
}  // namespace voxel_test
