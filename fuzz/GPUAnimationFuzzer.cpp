// Baked animation assets: a data asset (JSON naming the committed meshes and bone texture beside
// it), a baked mesh or a bone texture. A bad one is refused with GPUAnimationDataError naming the
// file, never a crash or a huge allocation; one that loads holds together, so a shader given its
// frames and bones reads inside its texture.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "engine/core/AssetStore.h"
#include "fuzz/ScratchAssets.h"
#include "gpu_animation/GPUAnimationAssetFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    if (bytes.substr(0, 4) == "BHGM") {
      const auto mesh = GPUAnimationBaker::DecodeBakedMesh(bytes, "Fuzz.mesh");
      for (const std::uint32_t index : mesh->Triangles(-1)) {
        if (index >= static_cast<std::uint32_t>(mesh->VertexCount())) std::abort();
      }
    } else if (bytes.substr(0, 4) == "BHBT") {
      const auto texture = GPUAnimationBaker::DecodeBoneTexture(bytes, "Fuzz.bin");
      if (texture->HalfTexels().size() != static_cast<size_t>(texture->Width()) * texture->Height() * 4) std::abort();
    } else {
      fuzzing::WriteAsset("GPUAnimation/Miner/Fuzz.json", data, size);
      const engine::AssetStore assets(fuzzing::ScratchAssets());
      const auto asset = GPUAnimationBaker::LoadGPUAnimationData(assets, "GPUAnimation/Miner/Fuzz");
      const long long needed = static_cast<long long>(asset->TotalFrames) * asset->BoneCount * 3;
      if (needed > static_cast<long long>(asset->BakedBonesMap->Width()) * asset->BakedBonesMap->Height()) std::abort();
    }
  } catch (const GPUAnimationBaker::GPUAnimationDataError&) {
  }
  return 0;
}
