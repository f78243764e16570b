#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/AssetStore.h"
#include "gpu_animation/GPUAnimationAssetFiles.h"
#include "tools/GPUAnimationBake.h"

namespace {

const std::filesystem::path kAssets(BOREHOLE_ASSET_DIR);

// The committed bake is what a fresh bake of the committed miner writes, byte for byte, and it
// loads as a valid asset.
TEST(GPUAnimationBake, AFreshBakeWritesTheCommittedBytes) {
  std::vector<std::string> notes;
  const std::vector<tools::GeneratedFile> files = tools::BakeMinerGPUAnimation(kAssets, notes);
  ASSERT_EQ(files.size(), 5u);
  for (const tools::GeneratedFile& file : files) {
    std::ifstream in(kAssets / file.Path, std::ios::binary);
    ASSERT_TRUE(in) << file.Path << " is missing: run asset_tools gpu-animation";
    std::ostringstream committed;
    committed << in.rdbuf();
    EXPECT_TRUE(committed.str() == file.Bytes) << file.Path << " differs from a fresh bake: run asset_tools gpu-animation";
  }
  const engine::AssetStore assets(kAssets);
  const auto asset = GPUAnimationBaker::LoadGPUAnimationData(assets, "GPUAnimation/Miner/Miner");
  EXPECT_EQ(asset->GPUAnimationFrames.size(), 6u);
  EXPECT_EQ(asset->GPUAnimationMeshLODSettings.size(), 3u);
}

}  // namespace
