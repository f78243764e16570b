#pragma once

#include <glm/vec4.hpp>
#include <string>
#include <vector>

namespace tools {

// A picture being painted: straight-alpha RGBA floats in 0..1, row 0 at the top as in the PNG it
// becomes. Painting in floats and rounding once at the end keeps layered effects from banding.
class Image {
 public:
  Image(int width, int height, glm::vec4 fill = glm::vec4(0.0f));

  int Width() const { return _width; }
  int Height() const { return _height; }

  // Coordinates outside the picture wrap around: tiling textures paint across their seams.
  glm::vec4& At(int x, int y);
  const glm::vec4& At(int x, int y) const;

  // Source-over of `color` scaled by `coverage` (0..1), in straight alpha.
  void Blend(int x, int y, const glm::vec4& color, float coverage = 1.0f);

  // PNG bytes with 3 channels (alpha dropped, for opaque textures: a quarter smaller) or 4.
  // The same picture always gives the same bytes.
  std::string EncodePng(int channels) const;

 private:
  int _width;
  int _height;
  std::vector<glm::vec4> _texels;
};

}  // namespace tools
