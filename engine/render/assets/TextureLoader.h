#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

#include "engine/render/Texture2D.h"

namespace engine {

class AssetStore;

// How a loaded texture is sampled. The file carries only texels; atlases whose bands must not
// bleed into each other ask for Point filtering.
struct TextureImportSettings {
  FilterMode Filter = FilterMode::Bilinear;
  WrapMode Wrap = WrapMode::Repeat;

  bool operator==(const TextureImportSettings&) const = default;
};

// The largest side in texels a loaded texture may have; a larger PNG is refused before decoding.
inline constexpr int kMaxTextureSide = 8192;

// Reads a PNG under the assets folder into an RGBA8 texture named after its asset path (so
// "Textures/UI/Panel.png"). ".png" may be left out of `path`. Grey, grey+alpha and RGB images are
// widened to RGBA (alpha 255 where the file has none). The file's top row becomes the texture's
// top row, so v grows upward as everywhere in the engine. The texture is published whole
// (a renderer uploads it once).
//
// Throws AssetError naming the file when it is missing, is not a PNG, or cannot be decoded.
std::unique_ptr<Texture2D> LoadTexture2D(const AssetStore& assets, std::string_view path,
                                         const TextureImportSettings& settings = {});

// As LoadTexture2D for PNG bytes already in memory; `name` names the texture and the errors.
std::unique_ptr<Texture2D> DecodeTexture2D(std::span<const std::byte> png, std::string_view name,
                                           const TextureImportSettings& settings = {});

}  // namespace engine
