/*
 * Paints a block atlas in memory, pixel by pixel: the column picks a band, the band picks a
 * colour, and a hash of the pixel's position varies its brightness. Sizes and band count are
 * raised to at least 1, so the divisions and the texture size hold for zero or negative input.
 */
#include "mine/MineBlockAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/render/Texture2D.h"

namespace MineSytem {

namespace {

// A fixed integer hash: the grain is the same on every run and machine, and leaves the game's
// random sequence untouched.
float Hash01(std::uint32_t x, std::uint32_t y) {
  // Unsigned arithmetic wraps, so the large products are well defined and equal everywhere.
  std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u;
  h ^= h >> 13;
  h *= 0x85ebca6bu;
  h ^= h >> 16;
  return static_cast<float>(h & 0xffffu) / 65535.0f;
}

// Clamps before scaling, since grain can push a bright channel above 1; 0.5 gives 127.5, rounded
// to 128.
std::uint8_t ToByte(float v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

std::unique_ptr<engine::Texture2D> CreateMineBlockAtlas(const MineBlockAtlasDescription& description,
                                                        int bandCount) {
  const int width = std::max(description.Width, 1);
  const int height = std::max(description.Height, 1);
  const int bands = std::max(bandCount, 1);
  auto texture = std::make_unique<engine::Texture2D>(width, height);
  texture->SetName("MineBlockAtlas");
  texture->SetFilter(engine::FilterMode::Point);
  std::span<engine::Color32> pixels = texture->MutablePixels();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Integer division spreads the remainder: 64 pixels in 3 bands change at x = 22 (66 / 64 =
      // 1) and x = 43 (129 / 64 = 2).
      const int band = std::min(x * bands / width, bands - 1);
      const glm::vec4 base = description.Bands.empty()
                                 ? glm::vec4(0.5f, 0.5f, 0.5f, 1.0f)
                                 : description.Bands[static_cast<size_t>(
                                       std::min<int>(band, static_cast<int>(description.Bands.size()) - 1))];
      // Maps the hash from 0..1 to -1..1, so a grain of 0.12 gives factors from 0.88 to 1.12.
      const float shade =
          1.0f + description.Grain *
                     (Hash01(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) * 2.0f - 1.0f);
      // Rows are stored one after another; alpha is left unshaded so grain never alters opacity.
      pixels[static_cast<size_t>(x + y * width)] = engine::Color32(
          ToByte(base.r * shade), ToByte(base.g * shade), ToByte(base.b * shade), ToByte(base.a));
    }
  }
  texture->Apply();
  return texture;
}

}  // namespace MineSytem
