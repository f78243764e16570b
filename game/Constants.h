#pragma once

namespace Game {

struct Constants {
  // Colour presets of the voxel characters.
  enum class CharacterColorings { Purple = 0, Red = 1, Blue = 2, Green = 3, Yellow = 4 };
};

}  // namespace Game
