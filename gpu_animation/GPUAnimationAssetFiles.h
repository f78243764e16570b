#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/AssetStore.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"
#include "gpu_animation/GPUAnimationDataScriptableObject.h"

namespace GPUAnimationBaker {

// The files of one baked character under the assets folder:
//
//   NAME.json       the data asset: the fields of GPUAnimationDataScriptableObject, with the LOD
//                   meshes and the bone texture as asset paths beside it and the runtime material
//                   as an inline material ({"shader": ...}, see MaterialDescription)
//   NAMEBones.bin   the bone texture: "BHBT", then version, width, height and format (2 =
//                   RGBA16F) as 32-bit integers, then width x height x 4 halves, bottom row first
//   NAMELOD<i>.mesh a baked mesh: "BHGM", then version, vertex count, index count and a mask of the
//                   lists present (1 normals, 2 texture coordinates, 4 colours, 8 set 3), then the
//                   positions (3 floats a vertex), the lists present in that order (3, 2, 4 and 4
//                   floats) and the triangle indices (32-bit)
//
// Numbers are little-endian. The same asset writes the same bytes.
struct GPUAnimationFile {
  std::string Path;
  std::string Bytes;
};

// `folder` is an asset path ("GPUAnimation/Miner"), `name` the base of the file names.
std::vector<GPUAnimationFile> SaveGPUAnimationData(const GPUAnimationDataScriptableObject& asset,
                                                   const std::string& folder, const std::string& name);

// Reads NAME.json (an asset path, with or without ".json") and the files it names. Throws
// GPUAnimationDataError naming the file (and the field) when one is missing, malformed or does not
// fit the others (see GPUAnimationDataScriptableObject::Validate).
std::unique_ptr<GPUAnimationDataScriptableObject> LoadGPUAnimationData(const engine::AssetStore& assets,
                                                                       std::string_view path);

std::string EncodeBakedMesh(const engine::Mesh& mesh);
// `source` names the file in errors.
std::unique_ptr<engine::Mesh> DecodeBakedMesh(std::string_view bytes, const std::string& source);
std::string EncodeBoneTexture(const engine::Texture2D& texture);
std::unique_ptr<engine::Texture2D> DecodeBoneTexture(std::string_view bytes, const std::string& source);

}  // namespace GPUAnimationBaker
