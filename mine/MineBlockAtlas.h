#pragma once

#include <glm/vec4.hpp>
#include <memory>
#include <vector>

namespace engine {
class Texture2D;
}

namespace MineSytem {

// The plain block atlas of a configuration that names no atlas image: one vertical band per block
// level from left to right, each its colour with a deterministic grain so the rock does not look
// flat. The game's configurations name the committed image instead; this keeps small test and
// tool configurations free of image files.
struct MineBlockAtlasDescription {
  int Width = 64;
  int Height = 16;
  // One colour per band; levels beyond the list reuse its last colour.
  std::vector<glm::vec4> Bands;
  // Brightness variation of the grain, 0 for flat bands.
  float Grain = 0.12f;
};

// Paints `bandCount` bands (at least 1) across the atlas. Point filtering: bands must not bleed
// into each other.
std::unique_ptr<engine::Texture2D> CreateMineBlockAtlas(const MineBlockAtlasDescription& description,
                                                        int bandCount);

}  // namespace MineSytem
