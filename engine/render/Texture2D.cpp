#include "engine/render/Texture2D.h"

#include <algorithm>
#include <atomic>

namespace engine {

namespace {
// Atomic although the game runs on one thread: tests of several textures may run in any order and
// a counter that could tear would make the count meaningless.
std::atomic<std::uint64_t> gApplyCount{0};
}  // namespace

TextureRegion TextureRegion::Union(const TextureRegion& other) const {
  if (IsEmpty()) return other;
  if (other.IsEmpty()) return *this;
  const int x0 = std::min(X, other.X);
  const int y0 = std::min(Y, other.Y);
  const int x1 = std::max(X + Width, other.X + other.Width);
  const int y1 = std::max(Y + Height, other.Y + other.Height);
  return {x0, y0, x1 - x0, y1 - y0};
}

Texture2D::Texture2D(int width, int height, Color32 fill)
    : _width(std::max(width, 1)),
      _height(std::max(height, 1)),
      _pixels(static_cast<size_t>(_width) * static_cast<size_t>(_height), fill),
      _published{0, 0, _width, _height} {}

Color32 Texture2D::GetPixel(int x, int y) const {
  x = std::clamp(x, 0, _width - 1);
  y = std::clamp(y, 0, _height - 1);
  return _pixels[static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x)];
}

void Texture2D::SetPixel(int x, int y, Color32 color) {
  if (x < 0 || y < 0 || x >= _width || y >= _height) return;
  _pixels[static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x)] = color;
  MarkDirty({x, y, 1, 1});
}

void Texture2D::Fill(Color32 color) {
  std::fill(_pixels.begin(), _pixels.end(), color);
  MarkDirty({0, 0, _width, _height});
}

std::span<Color32> Texture2D::MutablePixels() {
  MarkDirty({0, 0, _width, _height});
  return _pixels;
}

std::span<Color32> Texture2D::MutablePixels(const TextureRegion& written) {
  const int x0 = std::clamp(written.X, 0, _width);
  const int y0 = std::clamp(written.Y, 0, _height);
  const int x1 = std::clamp(written.X + written.Width, 0, _width);
  const int y1 = std::clamp(written.Y + written.Height, 0, _height);
  MarkDirty({x0, y0, x1 - x0, y1 - y0});
  return _pixels;
}

void Texture2D::Apply() {
  gApplyCount.fetch_add(1, std::memory_order_relaxed);
  ++_applyCount;
  // An Apply with nothing written still counts (the caller asked for an upload) but publishes no
  // new version, so the renderer has nothing to send.
  if (_dirty.IsEmpty()) return;
  _published = _published.Union(_dirty);
  _dirty = {};
  ++_uploadVersion;
}

TextureRegion Texture2D::TakeUploadRegion() {
  TextureRegion region = _published;
  _published = {};
  return region;
}

std::uint64_t Texture2D::TotalApplyCount() {
  return gApplyCount.load(std::memory_order_relaxed);
}

}  // namespace engine
