#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/AssetGenerators.h"

namespace tools {

// The host of the GPU animation bake: a headless scene of its own with the rigged miner
// (Meshes/Characters/Miner.glb under `assetRoot`) and an AnimatorBaker on it, run frame by frame
// on a virtual clock until the baker is done. The baker runs dry, so its files come back here:
// GPUAnimation/Miner/Miner.json, MinerBones.bin and MinerLOD0..2.mesh. Throws std::runtime_error
// (with the baker's logged errors) when the bake fails.
std::vector<GeneratedFile> BakeMinerGPUAnimation(const std::filesystem::path& assetRoot,
                                                 std::vector<std::string>& notes);

}  // namespace tools
