/*
 * Keeps an image in CPU memory in one of three texel layouts and tracks which rectangle has
 * changed, so that an upload can be limited to it. Writes after construction grow the dirty
 * rectangle; Apply merges that into the published one and raises the version, and TakeUploadRegion
 * hands the result over once and empties it. Access by four floats converts to and from the
 * layout, while the typed spans throw when the format differs.
 */
#include "engine/render/Texture2D.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "engine/render/HalfFloat.h"
#include "engine/render/RenderTexture.h"

namespace engine {

namespace {
// Atomic although the game runs on one thread: tests of several textures may run in any order and
// a counter that could tear would make the count meaningless.
std::atomic<std::uint64_t> gApplyCount{0};
std::uint8_t ToByte(float value) {
  // NaN clamps to 0: an 8-bit texel has no way to hold it.
  if (!(value > 0.0f)) return 0;
  // Rounding to nearest lets a byte survive the trip through floats, where truncation could lose
  // one; 0.5 gives 127.5 and is stored as 128.
  return static_cast<std::uint8_t>(std::lround(std::min(value, 1.0f) * 255.0f));
}

}  // namespace

int BytesPerTexel(TextureFormat format) {
  switch (format) {
    case TextureFormat::RGBA8:
      return 4;
    case TextureFormat::RGBA16F:
      return 8;
    case TextureFormat::RGBA32F:
      return 16;
  }
  // Reached only by a value that is none of the enumerators, which is then sized as RGBA8.
  return 4;
}

const char* TextureFormatName(TextureFormat format) {
  switch (format) {
    case TextureFormat::RGBA8:
      return "RGBA8";
    case TextureFormat::RGBA16F:
      return "RGBA16F";
    case TextureFormat::RGBA32F:
      return "RGBA32F";
  }
  return "RGBA8";
}

TextureRegion TextureRegion::Union(const TextureRegion& other) const {
  // Empty regions are left out first, because their origin would still count: {0, 0, 0, 0} with
  // {5, 5, 1, 1} would grow to {0, 0, 6, 6}.
  if (IsEmpty()) return other;
  if (other.IsEmpty()) return *this;
  const int x0 = std::min(X, other.X);
  const int y0 = std::min(Y, other.Y);
  // Right and top edges are exclusive. {0, 0, 2, 2} with {5, 1, 1, 1} gives {0, 0, 6, 2}, so
  // untouched texels in between are included.
  const int x1 = std::max(X + Width, other.X + other.Width);
  const int y1 = std::max(Y + Height, other.Y + other.Height);
  return {x0, y0, x1 - x0, y1 - y0};
}

// The texel count comes from the clamped members, not the parameters, which works because _width
// and _height are declared before _pixels.
Texture2D::Texture2D(int width, int height, Color32 fill)
    : _width(std::max(width, 1)),
      _height(std::max(height, 1)),
      _pixels(static_cast<size_t>(_width) * static_cast<size_t>(_height), fill),
      _published{0, 0, _width, _height} {}

Texture2D::Texture2D(int width, int height, TextureFormat format, const glm::vec4& fill)
    : _width(std::max(width, 1)), _height(std::max(height, 1)), _format(format), _published{0, 0, _width, _height} {
  const size_t count = static_cast<size_t>(_width) * static_cast<size_t>(_height);
  switch (_format) {
    case TextureFormat::RGBA8:
      _pixels.assign(count, Color32(0));
      break;
    case TextureFormat::RGBA16F:
      _halves.assign(count * 4, 0);
      break;
    case TextureFormat::RGBA32F:
      _floats.assign(count, glm::vec4(0.0f));
      break;
  }
  // The lists are already zeroed, so a zero fill needs no second pass. Store marks nothing here,
  // and need not: the whole image starts out published.
  if (fill != glm::vec4(0.0f)) {
    for (size_t i = 0; i < count; ++i) Store(i, fill);
  }
}

void Texture2D::Require(TextureFormat format, const char* what) const {
  if (_format == format) return;
  throw std::logic_error(std::string("Texture2D::") + what + " on " + TextureFormatName(_format) + " texture '" +
                         _name + "' (it serves " + TextureFormatName(format) + " textures)");
}

TextureRegion Texture2D::ClampToImage(const TextureRegion& region) const {
  // Both edges are clamped rather than the size, so only the part outside is lost: X = -2 with
  // Width = 5 on an image 8 wide gives x from 0 to 3. A region wholly outside, or of negative
  // size, comes out with size 0.
  const int x0 = std::clamp(region.X, 0, _width);
  const int y0 = std::clamp(region.Y, 0, _height);
  const int x1 = std::clamp(region.X + region.Width, 0, _width);
  const int y1 = std::clamp(region.Y + region.Height, 0, _height);
  return {x0, y0, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
}

void Texture2D::Store(size_t index, const glm::vec4& value) {
  switch (_format) {
    case TextureFormat::RGBA8:
      _pixels[index] = Color32(ToByte(value.r), ToByte(value.g), ToByte(value.b), ToByte(value.a));
      break;
    case TextureFormat::RGBA16F:
      // The index counts texels, not halves: texel 3 occupies halves 12 to 15.
      for (int c = 0; c < 4; ++c) _halves[index * 4 + static_cast<size_t>(c)] = FloatToHalf(value[c]);
      break;
    case TextureFormat::RGBA32F:
      _floats[index] = value;
      break;
  }
}

glm::vec4 Texture2D::GetTexel(int x, int y) const {
  x = std::clamp(x, 0, _width - 1);
  y = std::clamp(y, 0, _height - 1);
  const size_t i = Index(x, y);
  switch (_format) {
    case TextureFormat::RGBA8:
      return glm::vec4(_pixels[i]) / 255.0f;
    case TextureFormat::RGBA16F:
      return {HalfToFloat(_halves[i * 4]), HalfToFloat(_halves[i * 4 + 1]), HalfToFloat(_halves[i * 4 + 2]),
              HalfToFloat(_halves[i * 4 + 3])};
    case TextureFormat::RGBA32F:
      return _floats[i];
  }
  return glm::vec4(0.0f);
}

void Texture2D::SetTexel(int x, int y, const glm::vec4& value) {
  // Without this test x = _width would land on the first texel of the next row, and other values
  // could fall outside the list.
  if (x < 0 || y < 0 || x >= _width || y >= _height) return;
  Store(Index(x, y), value);
  MarkDirty({x, y, 1, 1});
}

void Texture2D::SetTexels(const TextureRegion& region, std::span<const glm::vec4> values) {
  // Negative sizes count as 0, so such a region accepts only an empty list of values.
  const std::size_t expected =
      static_cast<std::size_t>(std::max(region.Width, 0)) * static_cast<std::size_t>(std::max(region.Height, 0));
  // Checked before the first write, so a mismatch leaves the texels and the dirty region as they
  // were.
  if (values.size() != expected) {
    throw std::invalid_argument("Texture2D::SetTexels on '" + _name + "': " + std::to_string(values.size()) +
                                " values for a region of " + std::to_string(region.Width) + "x" +
                                std::to_string(region.Height) + " texels");
  }
  const TextureRegion inside = ClampToImage(region);
  for (int y = inside.Y; y < inside.Y + inside.Height; ++y) {
    for (int x = inside.X; x < inside.X + inside.Width; ++x) {
      // The source position is measured in the caller's region, not the clipped one. With region.X
      // = -1 and Width = 3, image column 0 takes the second value of each row.
      const size_t from = static_cast<size_t>(y - region.Y) * static_cast<size_t>(region.Width) +
                          static_cast<size_t>(x - region.X);
      Store(Index(x, y), values[from]);
    }
  }
  MarkDirty(inside);
}

void Texture2D::Fill(const glm::vec4& value) {
  const size_t count = static_cast<size_t>(_width) * static_cast<size_t>(_height);
  for (size_t i = 0; i < count; ++i) Store(i, value);
  MarkDirty({0, 0, _width, _height});
}

const RenderTexture* Texture2D::AsRenderTexture() const {
  // The flag alone justifies this downcast, so a class that is not a RenderTexture must not set
  // it.
  return _isRenderTexture ? static_cast<const RenderTexture*>(this) : nullptr;
}

void Texture2D::ReadPixels(const RenderTexture& source, const TextureRegion& region, int x, int y) {
  // The part of the region that lies on the source, then the part of that which lands here.
  TextureRegion from = static_cast<const Texture2D&>(source).ClampToImage(region);
  // What was cut from the source's left or bottom moves the destination by the same amount:
  // region.X = -2 with x = 0 starts writing at column 2.
  const int toX = x + (from.X - region.X);
  const int toY = y + (from.Y - region.Y);
  const TextureRegion to = ClampToImage({toX, toY, from.Width, from.Height});
  // The reverse shift: if toX is -3, the first three source columns have nowhere to go, so reading
  // starts 3 further right and both rectangles end up the same size.
  from = {from.X + (to.X - toX), from.Y + (to.Y - toY), to.Width, to.Height};
  if (from.IsEmpty()) return;
  if (RenderTextureDevice* device = source.Device()) {
    // SetTexels checks the count, so the device has to return exactly one value per texel of the
    // region, bottom row first.
    SetTexels(to, device->ReadTexels(source, from));
    return;
  }
  // Collecting all values before writing keeps the copy correct when source is this same texture
  // and the rectangles overlap.
  std::vector<glm::vec4> values;
  values.reserve(static_cast<size_t>(from.Width) * static_cast<size_t>(from.Height));
  for (int row = from.Y; row < from.Y + from.Height; ++row) {
    for (int col = from.X; col < from.X + from.Width; ++col) values.push_back(source.GetTexel(col, row));
  }
  SetTexels(to, values);
}

// No method resizes the lists after construction, so the pointer stays valid for the life of the
// texture, and later writes show through it.
const void* Texture2D::TexelData() const {
  switch (_format) {
    case TextureFormat::RGBA8:
      return _pixels.data();
    case TextureFormat::RGBA16F:
      return _halves.data();
    case TextureFormat::RGBA32F:
      return _floats.data();
  }
  return _pixels.data();
}

std::size_t Texture2D::TexelBytes() const {
  // Each factor is widened before multiplying: 32768 x 32768 RGBA8 texels take 2^32 bytes, too
  // many for a 32-bit int.
  return static_cast<size_t>(_width) * static_cast<size_t>(_height) * static_cast<size_t>(BytesPerTexel(_format));
}

std::span<const Color32> Texture2D::Pixels() const {
  Require(TextureFormat::RGBA8, "Pixels");
  return _pixels;
}

std::span<const std::uint16_t> Texture2D::HalfTexels() const {
  Require(TextureFormat::RGBA16F, "HalfTexels");
  return _halves;
}

std::span<std::uint16_t> Texture2D::MutableHalfTexels() {
  return MutableHalfTexels({0, 0, _width, _height});
}

// The span covers the whole image whatever region is passed; texels changed outside `written` are
// not marked and may never be uploaded. Marking happens now, before the caller writes, so Apply
// belongs after the writes, and writing again after Apply needs a new call.
std::span<std::uint16_t> Texture2D::MutableHalfTexels(const TextureRegion& written) {
  Require(TextureFormat::RGBA16F, "MutableHalfTexels");
  MarkDirty(ClampToImage(written));
  return _halves;
}

std::span<const glm::vec4> Texture2D::FloatTexels() const {
  Require(TextureFormat::RGBA32F, "FloatTexels");
  return _floats;
}

std::span<glm::vec4> Texture2D::MutableFloatTexels() {
  return MutableFloatTexels({0, 0, _width, _height});
}

std::span<glm::vec4> Texture2D::MutableFloatTexels(const TextureRegion& written) {
  Require(TextureFormat::RGBA32F, "MutableFloatTexels");
  MarkDirty(ClampToImage(written));
  return _floats;
}

Color32 Texture2D::GetPixel(int x, int y) const {
  // Float texels are clamped on the way to bytes, so 2.0 reads as 255 and a negative value as 0.
  if (_format != TextureFormat::RGBA8) {
    const glm::vec4 v = GetTexel(x, y);
    return Color32(ToByte(v.r), ToByte(v.g), ToByte(v.b), ToByte(v.a));
  }
  x = std::clamp(x, 0, _width - 1);
  y = std::clamp(y, 0, _height - 1);
  return _pixels[Index(x, y)];
}

void Texture2D::SetPixel(int x, int y, Color32 color) {
  if (_format != TextureFormat::RGBA8) return SetTexel(x, y, glm::vec4(color) / 255.0f);
  if (x < 0 || y < 0 || x >= _width || y >= _height) return;
  _pixels[Index(x, y)] = color;
  MarkDirty({x, y, 1, 1});
}

void Texture2D::Fill(Color32 color) {
  // The vec4 argument selects the other overload, so this does not call itself.
  if (_format != TextureFormat::RGBA8) return Fill(glm::vec4(color) / 255.0f);
  std::fill(_pixels.begin(), _pixels.end(), color);
  MarkDirty({0, 0, _width, _height});
}

std::span<Color32> Texture2D::MutablePixels() {
  return MutablePixels({0, 0, _width, _height});
}

std::span<Color32> Texture2D::MutablePixels(const TextureRegion& written) {
  // The format check precedes the marking, so a call that throws leaves the dirty region alone.
  Require(TextureFormat::RGBA8, "MutablePixels");
  MarkDirty(ClampToImage(written));
  return _pixels;
}

void Texture2D::Apply() {
  // Relaxed order is enough, since the counter guards no other data.
  gApplyCount.fetch_add(1, std::memory_order_relaxed);
  ++_applyCount;
  // An Apply with nothing written still counts (the caller asked for an upload) but publishes no
  // new version, so the renderer has nothing to send.
  if (_dirty.IsEmpty()) return;
  // A union, not a replacement: if no renderer has taken the previous region yet, two Apply calls
  // still upload both edits.
  _published = _published.Union(_dirty);
  _dirty = {};
  ++_uploadVersion;
}

// Taking empties the region, so a second caller gets nothing until a later Apply publishes more.
TextureRegion Texture2D::TakeUploadRegion() {
  TextureRegion region = _published;
  _published = {};
  return region;
}

std::uint64_t Texture2D::TotalApplyCount() {
  return gApplyCount.load(std::memory_order_relaxed);
}

}  // namespace engine
