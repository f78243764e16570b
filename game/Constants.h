#pragma once

namespace Game {

struct Constants {
  // Colour presets of the voxel characters.
  enum class CharacterColorings { Purple = 0, Red = 1, Blue = 2, Green = 3, Yellow = 4 };

  // The layer of a digger's bounds (the "layer" of Bounds in Prefabs/Diggers/Digger): a trigger
  // that only meets other diggers' bounds, so it touches nothing on any other layer (the walls it
  // passes by the dozen, the diggers' own bodies).
  static constexpr int ParticipantBoundsLayer = 8;
};

}  // namespace Game
