#pragma once

#include <cstdint>
#include <glm/vec4.hpp>
#include <span>
#include <string>
#include <vector>

namespace engine {

// An 8-bit RGBA texel.
using Color32 = glm::u8vec4;

enum class FilterMode { Point, Bilinear };
enum class WrapMode { Clamp, Repeat };

// A rectangle of texels: x, y of the lower-left texel, and a size. Empty when either size is 0.
struct TextureRegion {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  bool IsEmpty() const { return Width <= 0 || Height <= 0; }
  // The smallest region holding both.
  TextureRegion Union(const TextureRegion& other) const;
};

// An RGBA8 image held on the CPU, row 0 at the bottom (texture coordinates' v grows with y).
//
// Writing texels changes only the CPU copy; Apply() publishes them for upload. A renderer compares
// UploadVersion() with the version it last uploaded and, when they differ, uploads the region
// TakeUploadRegion() hands it (the union of everything written since its last take), so a frame
// without Apply() uploads nothing. ApplyCount() counts this texture's Apply calls and
// TotalApplyCount() those of every texture, for tests and frame statistics.
//
// Not copyable: materials refer to textures by address. The owner (an asset cache, or the
// component that builds the texture) keeps it alive while any material refers to it.
class Texture2D {
 public:
  // Every texel starts as `fill` (transparent black by default). Sizes below 1 become 1.
  Texture2D(int width, int height, Color32 fill = Color32(0, 0, 0, 0));
  Texture2D(const Texture2D&) = delete;
  Texture2D& operator=(const Texture2D&) = delete;

  int Width() const { return _width; }
  int Height() const { return _height; }
  const std::string& Name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }

  FilterMode Filter() const { return _filter; }
  void SetFilter(FilterMode filter) { _filter = filter; }
  WrapMode Wrap() const { return _wrap; }
  void SetWrap(WrapMode wrap) { _wrap = wrap; }

  // Out-of-range coordinates are clamped to the edge, as a clamped sampler reads them; writes out
  // of range are ignored.
  Color32 GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color32 color);
  // Fills the whole image.
  void Fill(Color32 color);

  // Texels row by row from the bottom, width × height of them.
  std::span<const Color32> Pixels() const { return _pixels; }
  // Direct write access; marks the whole image as written, since the texture cannot see which
  // texels the caller touches. For small edits SetPixel keeps the upload region small.
  std::span<Color32> MutablePixels();
  // As MutablePixels, for a caller that knows the region it writes.
  std::span<Color32> MutablePixels(const TextureRegion& written);

  // Publishes what was written since the last Apply.
  void Apply();
  std::uint64_t UploadVersion() const { return _uploadVersion; }
  // The region published since the last take, then empty. Called by a renderer when it uploads.
  TextureRegion TakeUploadRegion();
  // Written but not yet published.
  const TextureRegion& DirtyRegion() const { return _dirty; }

  std::uint64_t ApplyCount() const { return _applyCount; }
  static std::uint64_t TotalApplyCount();

 private:
  void MarkDirty(const TextureRegion& region) { _dirty = _dirty.Union(region); }

  int _width;
  int _height;
  std::string _name;
  FilterMode _filter = FilterMode::Bilinear;
  WrapMode _wrap = WrapMode::Repeat;
  std::vector<Color32> _pixels;
  TextureRegion _dirty;
  TextureRegion _published;
  // Starts at 1, published as a whole, so a renderer uploads a new texture once.
  std::uint64_t _uploadVersion = 1;
  std::uint64_t _applyCount = 0;
};

}  // namespace engine
