// The OBJ loader: any text given as a mesh asset loads to a mesh whose indices all name one of
// its vertices and whose positions are finite, or is refused with an AssetError.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "engine/core/AssetStore.h"
#include "engine/render/assets/MeshLoader.h"
#include "fuzz/ScratchAssets.h"

namespace {
void Check(const engine::Mesh& mesh) {
  const auto& positions = mesh.Vertices();
  for (const auto& p : positions) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) std::abort();
  }
  for (int s = 0; s < mesh.SubMeshCount(); ++s) {
    for (const std::uint32_t index : mesh.Triangles(s)) {
      if (index >= positions.size()) std::abort();
    }
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  fuzzing::WriteAsset("Fuzz.obj", data, size);
  const engine::AssetStore assets(fuzzing::ScratchAssets());
  try {
    Check(*engine::LoadMesh(assets, "Fuzz.obj"));
    for (const auto& piece : engine::LoadMeshGroups(assets, "Fuzz.obj")) Check(*piece);
  } catch (const engine::AssetError&) {
  }
  return 0;
}
