/*
 * Rebuilds the fighter template from the miner's rig and voxel model and compares it with the
 * committed file, then checks that a voxel model lacking a needed bone is refused by name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/animation/GltfLoader.h"
#include "engine/animation/Skeleton.h"
#include "tools/VoxelFighter.h"

namespace {

const std::filesystem::path kAssets(BOREHOLE_ASSET_DIR);

// Binary mode keeps line endings as stored, so the comparison is byte for byte. A missing file
// gives an empty string, not an error, which the emptiness check below relies on.
std::string Read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(VoxelFighter, AFreshRunWritesTheCommittedTemplate) {
  const engine::RiggedModelLoad rig = engine::LoadRiggedModel(kAssets / "Meshes/Characters/Miner.glb");
  ASSERT_TRUE(rig.Ok()) << rig.Error;
  const std::string fresh =
      tools::BuildFighterTemplate(Read(kAssets / "DestructibleVoxelMeshes/Miner.json"), rig.Model->Rig);
  const std::string committed = Read(kAssets / tools::kFighterTemplatePath);
  ASSERT_FALSE(committed.empty()) << tools::kFighterTemplatePath << " is missing: run asset_tools fighter";
  // Comparing inside EXPECT_TRUE keeps both whole files out of the failure message.
  EXPECT_TRUE(committed == fresh) << tools::kFighterTemplatePath << " differs from a fresh run: run asset_tools fighter";
}

TEST(VoxelFighter, AModelWithoutABoneTheRigNeedsIsRefused) {
  const engine::RiggedModelLoad rig = engine::LoadRiggedModel(kAssets / "Meshes/Characters/Miner.glb");
  ASSERT_TRUE(rig.Ok()) << rig.Error;
  // Only Hips is present, so Spine is the bone reported.
  const std::string armless = R"({"name":"Miner","components":[],"children":[{"name":"Hips","components":[{"type":"DestructibleVoxelBone","fields":{}}]}]})";
  try {
    tools::BuildFighterTemplate(armless, rig.Model->Rig);
    ADD_FAILURE() << "accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("the voxel miner has no bone Spine"), std::string::npos) << e.what();
  }
}

}  // namespace
