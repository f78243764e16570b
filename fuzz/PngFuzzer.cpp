// The PNG loader: any bytes decode to a texture of the size its header gives, within the bound,
// or are refused with an AssetError.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/core/AssetStore.h"
#include "engine/render/assets/TextureLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  try {
    auto texture = engine::DecodeTexture2D(std::as_bytes(std::span(data, size)), "fuzz.png");
    if (texture->Width() <= 0 || texture->Height() <= 0 || texture->Width() > engine::kMaxTextureSide ||
        texture->Height() > engine::kMaxTextureSide) {
      std::abort();
    }
  } catch (const engine::AssetError&) {
  }
  return 0;
}
