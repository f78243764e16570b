#include <gtest/gtest.h>

#include "engine/physics3d/Physics3DRegistration.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/assets/RenderAssetsSystem.h"
#include "foundation/EffectComponents.h"
#include "foundation/ServiceLocator.h"
#include "game/PhysicsRoot.h"
#include "tests/voxel/VoxelFixture.h"
#include "voxel/DestructibleVoxelBone.h"
#include "voxel/DestructibleVoxelMesh.h"
#include "voxel/DestructibleVoxelParts.h"
#include "voxel/DestructibleVoxelSkinnedMesh.h"
#include "voxel/VoxelComponents.h"

namespace {

using MeshVoxelization::DestructibleVoxelBone;
using MeshVoxelization::DestructibleVoxelMesh;
using MeshVoxelization::DestructibleVoxelParts;
using MeshVoxelization::DestructibleVoxelSkinnedMesh;

// The committed models of assets/DestructibleVoxelMeshes/, loaded the way scenes load them.
class PreparedModelsTest : public voxel_test::GameAssetsScene {
 protected:
  // The parts' meshes and palette are files read through the scene's cache.
  PreparedModelsTest() { engine::RenderAssetsSystem::Of(world.GetScene()); }

  DestructibleVoxelMesh& Load(const std::string& name) {
    engine::SceneObject& root = DestructibleVoxelMesh::InstantiateMesh(world.GetScene(), name);
    auto* mesh = root.GetComponent<DestructibleVoxelMesh>();
    if (auto* skinned = dynamic_cast<DestructibleVoxelSkinnedMesh*>(mesh))
      skinned->Initialize(nullptr, nullptr, nullptr);
    return *mesh;
  }
  static DestructibleVoxelBone& Bone(DestructibleVoxelSkinnedMesh& mesh, const std::string& name) {
    for (DestructibleVoxelBone* b : mesh.VoxelBones()) {
      if (b->Object().Name() == name) return *b;
    }
    throw std::runtime_error("no bone " + name);
  }
  static bool AllDestructed(const DestructibleVoxelBone& bone) {
    for (const DestructibleVoxelParts* p : bone.VoxelParts) {
      if (!p->IsDestructed()) return false;
    }
    return true;
  }
};

TEST_F(PreparedModelsTest, EveryModelInstantiatesWithItsPartsDrawingTheirMeshes) {
  for (const char* name : {"Miner", "Crate", "RockPillar", "LanternPost"}) {
    DestructibleVoxelMesh* mesh = nullptr;
    ASSERT_NO_THROW(mesh = &Load(name)) << name;
    EXPECT_FALSE(mesh->IsDead()) << name;
    ASSERT_FALSE(mesh->VoxelParts().empty()) << name << ": parts found and initialised";
    EXPECT_EQ(mesh->CachedPartsCount(), static_cast<int>(mesh->VoxelParts().size())) << name;
    int voxels = 0;
    for (const DestructibleVoxelParts* part : mesh->VoxelParts()) {
      voxels += part->VoxelsCount();
      const auto* filter = part->ProxyMeshObj().GetComponent<engine::MeshFilter>();
      ASSERT_TRUE(filter && filter->SharedMesh()) << name;
      EXPECT_EQ(static_cast<int>(filter->SharedMesh()->Triangles().size()), part->VertexCount() / 4 * 6)
          << name;
    }
    EXPECT_EQ(mesh->DefaultVoxelsCount(), voxels) << name;
    EXPECT_EQ(mesh->AliveVoxelsCount(), voxels) << name;
  }
}

// The authored ring where the left arm joins the shoulder: once all of it is gone, the arm breaks
// off with the forearm and hand, and the trunk stays.
TEST_F(PreparedModelsTest, TheMinersArmBreaksOffWhenItsCutLineIsSevered) {
  auto& miner = dynamic_cast<DestructibleVoxelSkinnedMesh&>(Load("Miner"));
  DestructibleVoxelBone& arm = Bone(miner, "LeftUpperArm");
  ASSERT_FALSE(arm.VoxelParts.empty());
  const std::vector<DestructibleVoxelParts*> ring = arm.VoxelParts.front()->SameLinePartsList();
  ASSERT_FALSE(ring.empty());
  ASSERT_LT(ring.size(), arm.VoxelParts.size()) << "the ring is where the arm joins, not the whole arm";
  for (size_t i = 0; i + 1 < ring.size(); ++i) ring[i]->ApplyDamage(1e4f);
  world.Frames(3);
  EXPECT_FALSE(AllDestructed(arm)) << "a ring with one part left holds the arm";
  EXPECT_FALSE(AllDestructed(Bone(miner, "LeftHand")));
  ring.back()->ApplyDamage(1e4f);
  // The cut-line check looks at 5 parts a fixed step: all of the miner's in a few dozen steps.
  world.Frames(static_cast<int>(miner.VoxelParts().size()) / 5 + 10);
  EXPECT_TRUE(AllDestructed(arm));
  EXPECT_TRUE(AllDestructed(Bone(miner, "LeftLowerArm")));
  EXPECT_TRUE(AllDestructed(Bone(miner, "LeftHand")));
  EXPECT_FALSE(AllDestructed(Bone(miner, "Chest")));
  EXPECT_FALSE(AllDestructed(Bone(miner, "RightUpperArm")));
  EXPECT_FALSE(miner.IsDead());
}

// Knocking out the pillar's footing takes its support away: the parts above break by themselves,
// layer after layer, until too few voxels are left and the prop dies.
TEST_F(PreparedModelsTest, ThePillarCollapsesWhenItsFootingIsKnockedOut) {
  DestructibleVoxelMesh& pillar = Load("RockPillar");
  int footing = 0;
  for (DestructibleVoxelParts* part : pillar.VoxelParts()) {
    if (part->NeighborBottomPartsList().empty() && part->GetTransform().Position().y < 0.5f) {
      part->ApplyDamage(1e4f);
      ++footing;
    }
  }
  ASSERT_GT(footing, 0);
  EXPECT_FALSE(pillar.IsDead()) << "the footing alone is not enough";
  world.Frames(60 * 5);
  EXPECT_TRUE(pillar.IsDead());
}

}  // namespace
