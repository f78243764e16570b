/*
 * Stores a picture as a row-major array of float texels, composites colours onto it, and turns it
 * into PNG bytes. Reads and writes both go through one wrapping lookup, and values are clamped and
 * rounded to bytes only on encoding.
 */
#include "tools/Image.h"

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace tools {

namespace {

std::uint8_t ToByte(float v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// The remainder takes the sign of the dividend, so -1 with size 8 gives -1 and is shifted to 7.
int Wrap(int v, int size) {
  const int m = v % size;
  return m < 0 ? m + size : m;
}

void AppendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::string*>(context);
  out->append(static_cast<const char*>(data), static_cast<size_t>(size));
}

}  // namespace

// Sizes below 1 become 1, so wrapping never divides by zero.
Image::Image(int width, int height, glm::vec4 fill)
    : _width(std::max(width, 1)),
      _height(std::max(height, 1)),
      _texels(static_cast<size_t>(_width) * static_cast<size_t>(_height), fill) {}

glm::vec4& Image::At(int x, int y) {
  return _texels[static_cast<size_t>(Wrap(y, _height)) * static_cast<size_t>(_width) +
                 static_cast<size_t>(Wrap(x, _width))];
}

const glm::vec4& Image::At(int x, int y) const {
  return const_cast<Image*>(this)->At(x, y);
}

void Image::Blend(int x, int y, const glm::vec4& color, float coverage) {
  glm::vec4& dst = At(x, y);
  const float a = std::clamp(color.a * coverage, 0.0f, 1.0f);
  // Leaving here also keeps outA above zero for the division below.
  if (a <= 0.0f) return;
  // White at a = 0.5 over black at alpha 0.5 gives outA 0.75 and a channel of 0.5 / 0.75, about
  // 0.67.
  const float outA = a + dst.a * (1.0f - a);
  for (int c = 0; c < 3; ++c) {
    dst[c] = (color[c] * a + dst[c] * dst.a * (1.0f - a)) / outA;
  }
  dst.a = outA;
}

std::string Image::EncodePng(int channels) const {
  if (channels != 3 && channels != 4) throw std::invalid_argument("Image::EncodePng: 3 or 4 channels");
  std::vector<std::uint8_t> bytes;
  bytes.reserve(_texels.size() * static_cast<size_t>(channels));
  for (const glm::vec4& t : _texels) {
    for (int c = 0; c < channels; ++c) bytes.push_back(ToByte(t[c]));
  }
  // stb's best zlib level; its per-row filter choice is a pure function of the rows, so the bytes
  // depend on the picture alone.
  stbi_write_png_compression_level = 9;
  std::string png;
  const int ok =
      stbi_write_png_to_func(AppendBytes, &png, _width, _height, channels, bytes.data(), _width * channels);
  if (ok == 0) throw std::runtime_error("Image::EncodePng: stb_image_write failed");
  return png;
}

}  // namespace tools
