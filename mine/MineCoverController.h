#pragma once

#include <glm/vec2.hpp>
#include <memory>

#include "engine/scene/Component.h"
#include "mine/GridCell2D.h"
#include "mine/MineMaskTextureController.h"

namespace engine {
class Material;
class MeshRenderer;
class Texture2D;
}  // namespace engine

namespace MineSytem {

// The rock face of one container: a quad covering the container's cells, drawn with the block
// atlas through the container's mask (see MineMaskTextureController). Owns the mask; the atlas
// belongs to the mine manager and must outlive the face.
//
// Template fields: "_meshRenderer" (the face quad's renderer, required), "_debugMineMaskTexture"
// (an optional renderer that shows the mask while debugging).
class MineCoverController final : public engine::Component {
 public:
  static constexpr const char* kBackWallShader = "Mine/BackWall";

  MineCoverController();

  // Sets up the mask and the face material ("_BaseMap" = atlas, "_MaskMap" = mask, "_TilingScale"
  // = (colNum, rowNum, 0, 0), "_AtlasNum" = atlasNum) and fills the mask with solid rock. When the
  // face's MeshFilter has no mesh yet it gets the unit quad the face needs, spanning 0..1 in x and
  // y from its origin (the container scales it to its size).
  //
  // With `sharedMask` the mask is the region of it from `maskOrigin` (see MineMaskTextureController)
  // and "_MaskOffset" = (maskOrigin, 0, 0) tells the face program where: faces that share the mask
  // share one draw.
  //
  // With `backWallMap` the quad the face gets has a second one `backWallDepth` behind it (the
  // tunnels' back wall, "_BackWallMap", repeated once per cell), its sub-mesh 1, drawn with the
  // renderer's second material (kBackWallShader, "_BackWallMap", "_TilingScale"): one draw for
  // every container's wall, after the opaque scenery in front of it.
  void Initialize(int colNum, int rowNum, const engine::Texture2D* colorGrayscaleBaseMap, int atlasNum,
                  engine::Texture2D* sharedMask = nullptr, glm::ivec2 maskOrigin = glm::ivec2(0),
                  const engine::Texture2D* backWallMap = nullptr, float backWallDepth = 0.0f);
  // Solid rock again (queued holes and levels stay queued).
  void ResetState();
  void SetBlockLevel(const GridData::GridCell2D& gridCell, int level) {
    _mineMaskTextureController->SetLevelPoint(gridCell.X, gridCell.Y, level);
  }
  void AddMaskPoint(const GridData::GridCell2D& gridCell) {
    _mineMaskTextureController->AddMaskPoint(gridCell.X, gridCell.Y);
  }
  void Draw() { _mineMaskTextureController->Draw(); }
  bool HasPendingWrites() const { return _mineMaskTextureController->HasPendingWrites(); }
  void DiscardPendingHoles() { _mineMaskTextureController->DiscardPendingHoles(); }

  engine::Texture2D* MaskTexture() const { return _mineMaskTextureController->MaskTexture(); }
  const MineMaskTextureController& MaskController() const { return *_mineMaskTextureController; }
  engine::MeshRenderer* Renderer() const { return _meshRenderer; }

  void BindFields(engine::FieldReader& fields) override;

 private:
  engine::MeshRenderer* _meshRenderer = nullptr;
  engine::MeshRenderer* _debugMineMaskTexture = nullptr;
  int _colNum = 0;
  int _rowNum = 0;
  engine::Material* _materialInstance = nullptr;
  std::unique_ptr<MineMaskTextureController> _mineMaskTextureController;
};

}  // namespace MineSytem
