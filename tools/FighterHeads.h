#pragma once

#include <glm/vec4.hpp>
#include <string>
#include <vector>

#include "tools/Image.h"

namespace tools {

// The three expressions a voxel fighter's face shows, in the order of FacialExpressionTypes.
enum class FighterFace { Default, Damaged, Dead };

// A face as pixel art on a transparent square of `size` texels (a multiple of 16): dark eyes and
// mouth, drawn to sit on the front of a coloured head block. Default: open eyes with a highlight
// and a small smile; damaged: eyes squeezed shut under furrowed brows and an open mouth; dead:
// crossed eyes and a wavy mouth. Left-right symmetric, so the picture reads the same from either side.
Image PaintFighterFace(FighterFace face, int size);

// One colouring of the fighters: its name as the asset files spell it ("Purple") and the colour
// of its head block and dust.
struct FighterColoring {
  std::string Name;
  glm::vec4 HeadColor{1.0f};
  glm::vec4 DustColor{1.0f};
};

// Purple, Red, Blue, Green and Yellow: the order of Game::Constants::CharacterColorings.
const std::vector<FighterColoring>& FighterColorings();

// Where the generated files go, under the assets folder.
std::string FighterFaceTexturePath(FighterFace face);
std::string FighterHeadBlockPath(const FighterColoring& coloring);
std::string FighterDustPath(const FighterColoring& coloring);

// The head block template of a colouring: a kinematic block (DestructibleVoxelProxyBlockHead with
// its rigid body, a cube of the head colour and a trigger collider tagged
// "DestructibleVoxelProxyBlock") carrying a FacialExpressionController whose face quad covers the
// block's front (+z) face and shows the three face textures.
std::string WriteFighterHeadBlockTemplate(const FighterColoring& coloring);
// The dust template of a colouring: a one-shot burst of the colouring's colour, pooled by a
// destructible voxel body (ParticleSystem and DestructibleVoxelParticle).
std::string WriteFighterDustTemplate(const FighterColoring& coloring);

}  // namespace tools
