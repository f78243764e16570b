#pragma once

#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "tools/Image.h"

namespace tools {

// What a block level looks like in the atlas: plain rock, rock with round ore nuggets (score),
// rock with cut gems (the rarest score kind), or rock with glowing crystals (hit-point recovery).
// Kinds differ in shape as well as colour so that they stay apart on a small screen and for
// players who do not tell the colours apart.
enum class BlockLook { Rock, Nugget, Gem, Crystal };

struct BlockBand {
  int Level = 1;
  glm::vec3 Color{0.5f};
  BlockLook Look = BlockLook::Rock;
};

// The bands of the atlas, level 1 first, and the colour of the common rock the ores sit in.
struct BlockAtlasPlan {
  std::vector<BlockBand> Bands;
  glm::vec3 RockColor{0.46f, 0.37f, 0.29f};
  // False when no block configuration was found and the four stock bands were used.
  bool FromConfig = false;
};

// The plan for the mine's block configuration (its "_mineBlockMaxLevel" and
// "_mineBlockDataOrder"), so the atlas has exactly the bands the mine samples, in the kinds'
// colours. The kind that fills most of the rock (appearance rate 1 or more) is plain rock, recovery
// kinds are crystals, the rarest of several score kinds is gems and other score kinds are nuggets.
// An empty text (no configuration) gives four stock bands. Throws std::runtime_error for a
// configuration that cannot be read, naming `source`.
BlockAtlasPlan PlanBlockAtlas(const std::string& configJson, const std::string& source);

// One bandSize × bandSize tile per level, left to right. Each tile repeats on its own (the face
// shader tiles it once per cell) and is framed as a bevelled block lit from the top left, so the
// cells of the rock face read as blocks.
Image PaintBlockAtlas(const BlockAtlasPlan& plan, int bandSize);

// The far wall seen through holes: dark, low-contrast stone that tiles, so the holes read as
// depth against the lit rock face and its walls.
Image PaintTunnelBackWall(const glm::vec3& rockColor, int size);

}  // namespace tools
