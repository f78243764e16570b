#pragma once

#include <glm/vec4.hpp>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Texture2D;
}

namespace MineSytem {

// The colour atlas of the block faces, one vertical band per block level from left to right.
//
// The engine reads no image files yet, so the atlas is described in a small JSON asset
// (assets/Textures/Mine/MineBlockAtlas.json) and painted in code: each band is its colour with a
// deterministic grain, so the rock does not look flat. Swapping in an image later changes only
// where the texels come from.
struct MineBlockAtlasDescription {
  int Width = 64;
  int Height = 16;
  // One colour per band; levels beyond the list reuse its last colour.
  std::vector<glm::vec4> Bands;
  // Brightness variation of the grain, 0 for flat bands.
  float Grain = 0.12f;

  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("Width", self.Width);
    visit("Height", self.Height);
    visit("Bands", self.Bands);
    visit("Grain", self.Grain);
  }
  // Throws engine::AssetError for a size below 1 or an empty band list.
  void OnLoaded(const std::string& file) const;
};

// Paints `bandCount` bands (at least 1) across the atlas. Point filtering: bands must not bleed
// into each other.
std::unique_ptr<engine::Texture2D> CreateMineBlockAtlas(const MineBlockAtlasDescription& description,
                                                        int bandCount);

}  // namespace MineSytem
