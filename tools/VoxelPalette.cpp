/*
 * Gives each distinct colour a texel in a small square texture and later paints that texture. A
 * colour's place in the list decides its texel, both when its coordinate is handed out and when it
 * is painted, so entries must not be reordered or removed, and painting has to wait until the last
 * colour has been asked for.
 */
#include "tools/VoxelPalette.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <stdexcept>

namespace tools {

namespace {

glm::u8vec3 Quantise(const glm::vec3& c) {
  auto channel = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return {channel(c.r), channel(c.g), channel(c.b)};
}

// Entry i sits at texel (1 + i mod 14, 1 + i div 14), counted from the bottom left as texture
// coordinates are.
glm::ivec2 TexelOf(size_t index) {
  const int inner = VoxelPalette::kSize - 2;
  return {1 + static_cast<int>(index) % inner, 1 + static_cast<int>(index) / inner};
}

}  // namespace

glm::vec2 VoxelPalette::UvOf(const glm::vec4& colour) {
  const glm::u8vec3 key = Quantise(glm::vec3(colour));
  auto found = std::find(_colours.begin(), _colours.end(), key);
  if (found == _colours.end()) {
    if (_colours.size() >= static_cast<size_t>(kCapacity))
      throw std::length_error("voxel palette is full (" + std::to_string(kCapacity) + " colours)");
    _colours.push_back(key);
    found = _colours.end() - 1;
  }
  const glm::ivec2 texel = TexelOf(static_cast<size_t>(found - _colours.begin()));
  // Half a texel is added to hit the centre: entry 15 sits at texel (2, 2), which gives 2.5 / 16 =
  // 0.15625 on both axes.
  return (glm::vec2(texel) + 0.5f) / static_cast<float>(kSize);
}

Image VoxelPalette::Paint() const {
  const glm::u8vec3 inner = Quantise(InnerColour());
  Image image(kSize, kSize, glm::vec4(glm::vec3(inner) / 255.0f, 1.0f));
  for (size_t i = 0; i < _colours.size(); ++i) {
    const glm::ivec2 texel = TexelOf(i);
    // The picture's rows run from the top.
    image.At(texel.x, kSize - 1 - texel.y) = glm::vec4(glm::vec3(_colours[i]) / 255.0f, 1.0f);
  }
  return image;
}

}  // namespace tools
