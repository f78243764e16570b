#include "mine/MineCoverController.h"

#include <cstdint>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/SceneObject.h"

namespace MineSytem {

namespace {

// A quad from (0, 0) to (1, 1) facing -Z, toward the camera in front of the mine.
std::unique_ptr<engine::Mesh> MakeFaceQuad() {
  auto mesh = std::make_unique<engine::Mesh>();
  const glm::vec3 v[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  const glm::vec3 n[] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
  const glm::vec2 uv[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const std::uint32_t tris[] = {0, 2, 1, 0, 3, 2};
  mesh->SetVertices(v);
  mesh->SetNormals(n);
  mesh->SetUVs(uv);
  mesh->SetTriangles(tris);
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
                                     int atlasNum, engine::Texture2D* sharedMask, glm::ivec2 maskOrigin) {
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
      filter->SetMesh(MakeFaceQuad());
    }
    _materialInstance = &_meshRenderer->GetMaterial();
    _materialInstance->SetTexture("_BaseMap", colorGrayscaleBaseMap);
    _materialInstance->SetTexture("_MaskMap", MaskTexture());
    _materialInstance->SetVector(
        "_TilingScale", glm::vec4(static_cast<float>(colNum), static_cast<float>(rowNum), 0.0f, 0.0f));
    _materialInstance->SetInt("_AtlasNum", atlasNum);
    const glm::ivec2 origin = _mineMaskTextureController->Origin();
    _materialInstance->SetVector("_MaskOffset",
                                 glm::vec4(static_cast<float>(origin.x), static_cast<float>(origin.y), 0.0f, 0.0f));
  }
  if (_debugMineMaskTexture) _debugMineMaskTexture->GetMaterial().SetTexture("_BaseMap", MaskTexture());
  ResetState();
}

void MineCoverController::ResetState() {
  _mineMaskTextureController->Reset();
}

}  // namespace MineSytem
