/*
 * Swaps the picture on a head's face renderer to match the current expression. The three Change
 * methods all go through ChangeFacialExpressionTexture, which looks the picture up in the list
 * read by BindFields. Update decides what happens over time: a broken head forces the dead face,
 * otherwise a running timer leads back to the default one. The existence of the timer object is
 * itself the sign that it is running.
 */
#include "voxel/FacialExpressionController.h"

#include <string>

#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/assets/RenderAssetsSystem.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Transform.h"
#include "voxel/DestructibleVoxelProxyBlockHead.h"

namespace MeshVoxelization {

namespace {
constexpr const char* kFaceTextureProperty = "_BaseMap";
}

FacialExpressionController::FacialExpressionController() = default;
FacialExpressionController::~FacialExpressionController() = default;

const engine::Texture2D* FacialExpressionController::CurrentTexture() const {
  // Reads the shared material, so that merely asking for the texture does not make the renderer
  // create its own copy.
  const engine::Material* material = _faceMeshRenderer ? _faceMeshRenderer->SharedMaterial(0) : nullptr;
  return material ? material->GetTexture(kFaceTextureProperty) : nullptr;
}

void FacialExpressionController::ChangeDefaultFacialExpression() {
  ChangeFacialExpressionTexture(FacialExpressionTypes::Default);
}

// Changes the picture only. The return to the default face needs
// StartChangeDefaultFacialExpressionTimer as a separate call.
void FacialExpressionController::ChangeDamagedFacialExpression() {
  ChangeFacialExpressionTexture(FacialExpressionTypes::Damaged);
}

void FacialExpressionController::ChangeDeadFacialExpression() {
  ChangeFacialExpressionTexture(FacialExpressionTypes::Dead);
}

void FacialExpressionController::ChangeFacialExpressionTexture(FacialExpressionTypes facialExpressionType) {
  // Remembered before any check, so CurrentFacialType can name an expression whose picture is not
  // on screen.
  _currentFacialType = facialExpressionType;
  if (!_faceMeshRenderer) return;
  for (const FacialExpressionInfo& info : _facialExpressionInfos) {
    if (info.FacialExpressionType != facialExpressionType) continue;
    // The first entry of the type decides: if it has no texture the present picture stays, and
    // later entries of that type are not tried.
    if (!info.FacialExpressionTexture) return;
    // The renderer's own copy, so other heads made from the same template keep their faces. Asked
    // for each time: the renderer makes it once and drops it if its material is replaced.
    _facialExpressionMaterialInstance = &_faceMeshRenderer->GetMaterial(0);
    // A dead head asks every frame; setting the same texture again would re-send the material.
    if (_facialExpressionMaterialInstance->GetTexture(kFaceTextureProperty) != info.FacialExpressionTexture) {
      _facialExpressionMaterialInstance->SetTexture(kFaceTextureProperty, info.FacialExpressionTexture);
    }
    return;
  }
}

void FacialExpressionController::StartChangeDefaultFacialExpressionTimer() {
  // A new call starts the wait afresh: with a duration of 1 second, calling again after 0.6
  // seconds brings the default face back 1.6 seconds after the first call.
  StopChangeDefaultFacialExpressionTimer();
  _autoChangeDefaultFacialExpressionTimer =
      std::make_unique<Utilities::Timer>(GetRuntime().Time, _autoChangeDefaultFacialExpressionDuration);
  _autoChangeDefaultFacialExpressionTimer->Start();
}

void FacialExpressionController::StopChangeDefaultFacialExpressionTimer() {
  if (_autoChangeDefaultFacialExpressionTimer) _autoChangeDefaultFacialExpressionTimer->Stop();
  // Dropping the object makes IsAutoChangeDefaultTimerRunning false and lets this be called with
  // no timer present.
  _autoChangeDefaultFacialExpressionTimer.reset();
}

void FacialExpressionController::Awake() {
  _initialLocalRotation = GetTransform().LocalRotation();
}

void FacialExpressionController::Start() {
  ChangeDefaultFacialExpression();
}

void FacialExpressionController::Update() {
  // Tested first and left early, so a pending timer is not advanced and cannot put the default
  // face over the dead one.
  if (_destructibleVoxelProxyBlockHead && _destructibleVoxelProxyBlockHead->IsBroken()) {
    ChangeDeadFacialExpression();
    return;
  }
  if (!_autoChangeDefaultFacialExpressionTimer) return;
  _autoChangeDefaultFacialExpressionTimer->ManualUpdate();
  if (_autoChangeDefaultFacialExpressionTimer->IsCompleted()) {
    StopChangeDefaultFacialExpressionTimer();
    ChangeDefaultFacialExpression();
  }
}

void FacialExpressionController::BindFields(engine::FieldReader& fields) {
  fields.Ref("_destructibleVoxelProxyBlockHead", _destructibleVoxelProxyBlockHead);
  fields.Ref("_faceMeshRenderer", _faceMeshRenderer);
  fields.ObjectList("_facialExpressionInfos", [this](engine::FieldReader& item, size_t index) {
    if (index == 0) _facialExpressionInfos.clear();
    FacialExpressionInfo info;
    int type = static_cast<int>(info.FacialExpressionType);
    // Read as a number with the enum's limits 0 to 2; a new expression needs the upper limit
    // raised too.
    item.Field("FacialExpressionType", type, 0, 2);
    info.FacialExpressionType = static_cast<FacialExpressionTypes>(type);
    std::string path;
    item.Field("FacialExpressionTexture", path);
    if (!path.empty()) {
      // Faces are small pixel pictures: sampled sharp, and clamped so no edge texel wraps over.
      engine::TextureImportSettings settings;
      settings.Filter = engine::FilterMode::Point;
      settings.Wrap = engine::WrapMode::Clamp;
      try {
        // Only a pointer is kept; the texture belongs to the scene's asset system. A load error
        // becomes a failure of this field, so it is reported against the template entry.
        info.FacialExpressionTexture = &engine::RenderAssetsSystem::Of(GetScene()).GetTexture(path, settings);
      } catch (const engine::AssetError& e) {
        item.Fail("FacialExpressionTexture", e.what());
      }
    }
    _facialExpressionInfos.push_back(info);
  });
  fields.Field("_autoChangeDefaultFacialExpressionDuration", _autoChangeDefaultFacialExpressionDuration,
               0.001f, 3600.0f);
}

}  // namespace MeshVoxelization
