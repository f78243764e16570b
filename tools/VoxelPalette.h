#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

#include "tools/Image.h"

namespace tools {

// The colours of the prepared voxel models as one small texture: every colour a texel, looked up
// by its texel's centre, and a border of the inner colour round them. Faces that a break lays
// open carry the texture coordinate (0, 0), a corner of the border, so they show the inner colour
// however the texture is filtered or wrapped.
class VoxelPalette {
 public:
  static constexpr int kSize = 16;
  static constexpr int kCapacity = (kSize - 2) * (kSize - 2);

  // The colour of freshly broken faces: dark rock.
  static glm::vec3 InnerColour() { return {0.23f, 0.19f, 0.16f}; }

  // The texture coordinate of a colour (rounded to 8 bits a channel), added on first use, so the
  // order colours are first asked for fixes the picture. Throws std::length_error when full.
  glm::vec2 UvOf(const glm::vec4& colour);
  int ColourCount() const { return static_cast<int>(_colours.size()); }

  Image Paint() const;

 private:
  std::vector<glm::u8vec3> _colours;
};

}  // namespace tools
