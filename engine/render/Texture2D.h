#pragma once

#include <cstdint>
#include <glm/vec4.hpp>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

class RenderTexture;

// An 8-bit RGBA texel.
using Color32 = glm::u8vec4;

enum class FilterMode { Point, Bilinear };

// How a texel is stored, on the CPU and on the GPU alike. RGBA8 holds colours (0..255 a channel,
// read as 0..1 by shaders); the float formats hold any value a shader should read back as it was
// written (bone matrices, positions, counts): RGBA16F as IEEE half floats (about three decimal
// digits, up to ±65504), RGBA32F as floats, bit for bit.
enum class TextureFormat { RGBA8, RGBA16F, RGBA32F };

// Bytes one texel takes in the format.
int BytesPerTexel(TextureFormat format);
// "RGBA8", "RGBA16F", "RGBA32F".
const char* TextureFormatName(TextureFormat format);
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

// An RGBA image held on the CPU, row 0 at the bottom (texture coordinates' v grows with y), in one
// of the TextureFormats, fixed at construction.
//
// Every format reads and writes texels as four floats (GetTexel, SetTexel, SetTexels, Fill):
// RGBA8 rounds and clamps them to 0..255, RGBA16F rounds them to the nearest half, RGBA32F keeps
// them, so GetTexel gives back what a shader will sample. The 8-bit view (GetPixel, SetPixel,
// Pixels, MutablePixels) serves RGBA8 textures; on float textures GetPixel and SetPixel convert
// (0..1 to 0..255), while Pixels and MutablePixels, which would hand out memory of another
// layout, throw std::logic_error. Float textures give their memory as HalfTexels /
// FloatTexels instead (four values a texel, the same row order).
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
  // A texture of `format`, every texel `fill` (as SetTexel stores it).
  Texture2D(int width, int height, TextureFormat format, const glm::vec4& fill = glm::vec4(0.0f));
  Texture2D(const Texture2D&) = delete;
  Texture2D& operator=(const Texture2D&) = delete;
  virtual ~Texture2D() = default;

  int Width() const { return _width; }
  int Height() const { return _height; }
  const std::string& Name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }

  FilterMode Filter() const { return _filter; }
  void SetFilter(FilterMode filter) { _filter = filter; }
  WrapMode Wrap() const { return _wrap; }
  void SetWrap(WrapMode wrap) { _wrap = wrap; }
  TextureFormat Format() const { return _format; }
  bool IsFloat() const { return _format != TextureFormat::RGBA8; }

  // Out-of-range coordinates are clamped to the edge, as a clamped sampler reads them; writes out
  // of range are ignored.
  Color32 GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color32 color);
  // Fills the whole image.
  void Fill(Color32 color);
  void Fill(const glm::vec4& value);

  // Any format, read and written as four floats (see above); the same clamping of reads and
  // ignoring of writes out of range as GetPixel and SetPixel.
  glm::vec4 GetTexel(int x, int y) const;
  void SetTexel(int x, int y, const glm::vec4& value);
  // Writes `values` (region.Width × region.Height of them, row by row from the region's bottom)
  // into `region`; texels of the region outside the image are skipped. Throws
  // std::invalid_argument naming the texture when the count does not match the region.
  void SetTexels(const TextureRegion& region, std::span<const glm::vec4> values);

  // Copies `region` of what `source` holds (its GPU copy where a renderer holds one, see
  // RenderTexture) into this texture with the region's lower-left texel at (x, y), converting to
  // this texture's format as SetTexels does; the parts of the region outside `source` or of the
  // destination outside this texture are skipped. Like any write it is published by Apply.
  void ReadPixels(const RenderTexture& source, const TextureRegion& region, int x = 0, int y = 0);

  // This texture as a render texture; null for a plain one.
  const RenderTexture* AsRenderTexture() const;

  // The raw texels of the format's layout and their size in bytes (what a renderer uploads).
  const void* TexelData() const;
  std::size_t TexelBytes() const;

  // Texels row by row from the bottom, width × height of them.
  std::span<const Color32> Pixels() const;
  // Direct write access; marks the whole image as written, since the texture cannot see which
  // texels the caller touches. For small edits SetPixel keeps the upload region small.
  std::span<Color32> MutablePixels();
  // As MutablePixels, for a caller that knows the region it writes.
  std::span<Color32> MutablePixels(const TextureRegion& written);

  // RGBA16F texels, four halves each (see FloatToHalf); RGBA32F texels. Each throws
  // std::logic_error on a texture of another format; the mutable ones mark `written` (the whole
  // image when not given) as MutablePixels does.
  std::span<const std::uint16_t> HalfTexels() const;
  std::span<std::uint16_t> MutableHalfTexels();
  std::span<std::uint16_t> MutableHalfTexels(const TextureRegion& written);
  std::span<const glm::vec4> FloatTexels() const;
  std::span<glm::vec4> MutableFloatTexels();
  std::span<glm::vec4> MutableFloatTexels(const TextureRegion& written);

  // Publishes what was written since the last Apply.
  void Apply();
  std::uint64_t UploadVersion() const { return _uploadVersion; }
  // The region published since the last take, then empty. Called by a renderer when it uploads.
  TextureRegion TakeUploadRegion();
  // Written but not yet published.
  const TextureRegion& DirtyRegion() const { return _dirty; }

  std::uint64_t ApplyCount() const { return _applyCount; }
  static std::uint64_t TotalApplyCount();

 protected:
  // Set by RenderTexture, so that renderers can tell one from a plain texture without a cast.
  bool _isRenderTexture = false;

 private:
  void MarkDirty(const TextureRegion& region) { _dirty = _dirty.Union(region); }
  TextureRegion ClampToImage(const TextureRegion& region) const;
  size_t Index(int x, int y) const {
    return static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x);
  }
  // Stores one texel without marking it (the callers mark what they wrote).
  void Store(size_t index, const glm::vec4& value);
  void Require(TextureFormat format, const char* what) const;

  int _width;
  int _height;
  std::string _name;
  FilterMode _filter = FilterMode::Bilinear;
  WrapMode _wrap = WrapMode::Repeat;
  TextureFormat _format = TextureFormat::RGBA8;
  // Only the list of the format holds texels; the others stay empty.
  std::vector<Color32> _pixels;
  std::vector<std::uint16_t> _halves;
  std::vector<glm::vec4> _floats;
  TextureRegion _dirty;
  TextureRegion _published;
  // Starts at 1, published as a whole, so a renderer uploads a new texture once.
  std::uint64_t _uploadVersion = 1;
  std::uint64_t _applyCount = 0;
};

}  // namespace engine
