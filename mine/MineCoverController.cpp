#include "mine/MineCoverController.h"

#include <cstdint>
#include <span>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/SceneObject.h"

namespace MineSytem {

namespace {

// A quad from (0, 0) to (1, 1) facing -Z, toward the camera in front of the mine; with a back wall,
// a second one `backWallDepth` behind it as sub-mesh 1, drawn with its own program (see Initialize).
std::unique_ptr<engine::Mesh> MakeFaceQuad(bool withBackWall, float backWallDepth) {
  auto mesh = std::make_unique<engine::Mesh>();
  const float z = backWallDepth;
  const glm::vec3 v[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}};
  const glm::vec3 n[8] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1},
                          {0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
  const glm::vec2 uv[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const std::uint32_t rock[] = {0, 2, 1, 0, 3, 2};
  const std::uint32_t wall[] = {4, 6, 5, 4, 7, 6};
  const size_t vertices = withBackWall ? 8 : 4;
  mesh->SetVertices(std::span<const glm::vec3>(v, vertices));
  mesh->SetNormals(std::span<const glm::vec3>(n, vertices));
  mesh->SetUVs(std::span<const glm::vec2>(uv, vertices));
  mesh->SetTriangles(rock, 0);
  if (withBackWall) mesh->SetTriangles(wall, 1);
  return mesh;
}

}  // namespace

MineCoverController::MineCoverController()
    : _mineMaskTextureController(std::make_unique<MineMaskTextureController>()) {}

void MineCoverController::BindFields(engine::FieldReader& fields) {
  fields.Ref("_meshRenderer", _meshRenderer);
  fields.Ref("_debugMineMaskTexture", _debugMineMaskTexture);
  if (!_meshRenderer) fields.Fail("_meshRenderer", "the face quad's renderer is required");
}

void MineCoverController::Initialize(int colNum, int rowNum, const engine::Texture2D* colorGrayscaleBaseMap,
                                     int atlasNum, engine::Texture2D* sharedMask, glm::ivec2 maskOrigin,
                                     const engine::Texture2D* backWallMap, float backWallDepth) {
  _colNum = colNum;
  _rowNum = rowNum;
  _mineMaskTextureController = std::make_unique<MineMaskTextureController>();
  if (sharedMask) {
    _mineMaskTextureController->Initialize(colNum, rowNum, atlasNum, *sharedMask, maskOrigin);
  } else {
    _mineMaskTextureController->Initialize(colNum, rowNum, atlasNum);
  }
  _mineMaskTextureController->Reset();

  if (_meshRenderer) {
    if (auto* filter = _meshRenderer->Object().GetComponent<engine::MeshFilter>();
        filter && !filter->SharedMesh()) {
      filter->SetMesh(MakeFaceQuad(backWallMap != nullptr && backWallDepth > 0.0f, backWallDepth));
    }
    const glm::vec4 tiling(static_cast<float>(colNum), static_cast<float>(rowNum), 0.0f, 0.0f);
    _materialInstance = &_meshRenderer->GetMaterial();
    _materialInstance->SetTexture("_BaseMap", colorGrayscaleBaseMap);
    _materialInstance->SetTexture("_MaskMap", MaskTexture());
    _materialInstance->SetVector("_TilingScale", tiling);
    _materialInstance->SetInt("_AtlasNum", atlasNum);
    const glm::ivec2 origin = _mineMaskTextureController->Origin();
    _materialInstance->SetVector("_MaskOffset",
                                 glm::vec4(static_cast<float>(origin.x), static_cast<float>(origin.y), 0.0f, 0.0f));
    if (backWallMap) {
      // The back wall has a program of its own rather than a branch in the face's: a software
      // renderer runs both sides of a branch for every pixel, so the rock paid for the wall's
      // texture read and the wall for the mask's. It draws after everything opaque in its queue
      // (the rock, the side walls, the diggers), so that only the holes' pixels shade it: the
      // rest fail the depth test first. All containers' walls are one draw, as the faces are.
      engine::Material& wall = _meshRenderer->GetMaterial(1);
      wall.SetShader(kBackWallShader);
      wall.SetRenderQueue(_materialInstance->RenderQueue() + 1);
      wall.SetTexture("_BackWallMap", backWallMap);
      wall.SetVector("_TilingScale", tiling);
    }
  }
  if (_debugMineMaskTexture) _debugMineMaskTexture->GetMaterial().SetTexture("_BaseMap", MaskTexture());
  ResetState();
}

void MineCoverController::ResetState() {
  _mineMaskTextureController->Reset();
}

}  // namespace MineSytem
