#pragma once

#include <filesystem>
#include <vector>

#include "tools/PreparedVoxelModel.h"
#include "tools/VoxelPalette.h"

namespace tools {

// The game's prepared voxel models and the palette they share: the miner as a character, cut
// from the rigged miner at `minerGlb` (its weights reduced to one bone a vertex), and the crate,
// the rock pillar and the lantern post as props. Throws std::runtime_error naming the file when
// the miner cannot be read.
struct VoxelModelSet {
  std::vector<PreparedVoxelModel> Models;
  VoxelPalette Palette;
};
VoxelModelSet BuildVoxelModels(const std::filesystem::path& minerGlb);

// One character model from a rigged model's first mesh, cut at `voxelSize`.
PreparedVoxelModel BuildVoxelCharacter(const std::filesystem::path& riggedModel, const std::string& name,
                                       float voxelSize, VoxelPalette& palette);

}  // namespace tools
