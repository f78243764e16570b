#include "engine/render/assets/TextureLoader.h"

#include <stb_image.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/AssetStore.h"
#include "engine/render/assets/AssetPaths.h"

namespace engine {

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

AssetError DecodeError(std::string_view name, std::string_view what) {
  return AssetError("asset '" + std::string(name) + "': " + std::string(what));
}

uint32_t BigEndian32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// stb_image copies each IDAT chunk into a buffer it only allocates once it has data to hold, so an
// empty IDAT before the first full one makes it call memcpy on a null destination: undefined
// behaviour, though the length is zero. An empty IDAT carries nothing of the zlib stream, so the
// bytes without it decode to the same picture. Returns the bytes to decode: `png` itself when there
// is nothing to drop (every real asset), else a copy in `scratch` without the empty IDAT chunks.
// A chunk whose length runs past the end of the file is refused here: stb would first grow its
// buffer to hold what the length claims, so a few bytes could cost gigabytes. The walk ends at IEND
// (stb reads nothing after it) or where too few bytes are left for a chunk, which stb judges.
std::span<const unsigned char> WithoutEmptyImageData(std::span<const unsigned char> png,
                                                     std::string_view name,
                                                     std::vector<unsigned char>& scratch) {
  constexpr size_t kChunkFrame = 12;  // length, type and CRC
  size_t at = sizeof kPngSignature;
  size_t keptUpTo = 0;  // bytes of png already copied to scratch, when copying
  bool copying = false;
  while (png.size() - at >= kChunkFrame) {
    const uint32_t length = BigEndian32(&png[at]);
    const char* type = reinterpret_cast<const char*>(&png[at + 4]);
    if (length > png.size() - at - kChunkFrame) {
      throw DecodeError(name, "PNG chunk at byte " + std::to_string(at) + " claims " +
                                  std::to_string(length) + " bytes, past the end of the file");
    }
    if (std::memcmp(type, "IEND", 4) == 0) break;
    const bool emptyImageData = length == 0 && std::memcmp(type, "IDAT", 4) == 0;
    if (emptyImageData) {
      if (!copying) {
        scratch.assign(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(at));
        copying = true;
      } else {
        scratch.insert(scratch.end(), png.begin() + static_cast<std::ptrdiff_t>(keptUpTo),
                       png.begin() + static_cast<std::ptrdiff_t>(at));
      }
      keptUpTo = at + kChunkFrame;
    }
    at += kChunkFrame + length;
  }
  if (!copying) return png;
  scratch.insert(scratch.end(), png.begin() + static_cast<std::ptrdiff_t>(keptUpTo), png.end());
  return scratch;
}

}  // namespace

std::unique_ptr<Texture2D> DecodeTexture2D(std::span<const std::byte> png, std::string_view name,
                                           const TextureImportSettings& settings) {
  // Checked here rather than left to stb so that a JSON or OBJ file given by mistake says what it
  // is not, instead of stb's terse reason.
  if (png.size() < sizeof kPngSignature ||
      std::memcmp(png.data(), kPngSignature, sizeof kPngSignature) != 0) {
    throw DecodeError(name, "not a PNG image");
  }
  if (png.size() > static_cast<size_t>(INT_MAX)) throw DecodeError(name, "PNG file too large");
  std::vector<unsigned char> scratch;
  const std::span<const unsigned char> bytes =
      WithoutEmptyImageData({reinterpret_cast<const unsigned char*>(png.data()), png.size()}, name, scratch);

  int width = 0;
  int height = 0;
  int channelsInFile = 0;
  // The header alone says how much decoding will allocate; a few bytes must not cost gigabytes.
  if (stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channelsInFile) &&
      (width > kMaxTextureSide || height > kMaxTextureSide)) {
    throw DecodeError(name, "PNG of " + std::to_string(width) + "x" + std::to_string(height) +
                                " texels; at most " + std::to_string(kMaxTextureSide) +
                                " a side are allowed");
  }
  stbi_uc* texels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                                          &channelsInFile, 4);
  if (texels == nullptr) {
    const char* reason = stbi_failure_reason();
    throw DecodeError(name, std::string("cannot decode PNG: ") + (reason ? reason : "unknown reason"));
  }
  // Owned from here on so that nothing below can leak stb's buffer.
  std::unique_ptr<stbi_uc, void (*)(void*)> owned(texels, stbi_image_free);

  auto texture = std::make_unique<Texture2D>(width, height);
  texture->SetName(std::string(name));
  texture->SetFilter(settings.Filter);
  texture->SetWrap(settings.Wrap);
  // PNG rows run from the top, texture rows from the bottom.
  std::span<Color32> out = texture->MutablePixels();
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    const stbi_uc* row = texels + static_cast<size_t>(height - 1 - y) * rowBytes;
    std::memcpy(&out[static_cast<size_t>(y) * static_cast<size_t>(width)], row, rowBytes);
  }
  texture->Apply();
  return texture;
}

std::unique_ptr<Texture2D> LoadTexture2D(const AssetStore& assets, std::string_view path,
                                         const TextureImportSettings& settings) {
  const std::string file = WithAssetExtension(assets, path, ".png");
  const std::string bytes = assets.LoadText(file);
  return DecodeTexture2D(std::as_bytes(std::span(bytes.data(), bytes.size())), assets.DisplayName(file),
                         settings);
}

}  // namespace engine
