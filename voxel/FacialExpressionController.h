#pragma once

#include <glm/gtc/quaternion.hpp>
#include <memory>
#include <vector>

#include "engine/scene/Component.h"
#include "foundation/Timer.h"

namespace engine {
class Material;
class MeshRenderer;
class Texture2D;
}  // namespace engine

namespace MeshVoxelization {

class DestructibleVoxelProxyBlockHead;

enum class FacialExpressionTypes { Default = 0, Damaged = 1, Dead = 2 };

// The face drawn for one expression.
struct FacialExpressionInfo {
  FacialExpressionTypes FacialExpressionType = FacialExpressionTypes::Default;
  const engine::Texture2D* FacialExpressionTexture = nullptr;
};

// The face on a character's head block: which expression it shows (default, damaged, dead) and
// the face picture of that expression on the face renderer. A damaged face goes back to the
// default by itself once its timer runs out; a broken-off head shows the dead face, every frame.
//
// The face renderer draws its own copy of its material (made on the first change), so heads of one
// template change faces independently; the copy belongs to the renderer. The head block and the
// face renderer are observers, normally parts of the same template as this component.
//
// Template fields: "_destructibleVoxelProxyBlockHead", "_faceMeshRenderer" (references),
// "_facialExpressionInfos" ([{"FacialExpressionType": 0..2, "FacialExpressionTexture":
// "Textures/....png"}], textures read through the scene's asset cache, point-filtered),
// "_autoChangeDefaultFacialExpressionDuration" (seconds of fixed-step time).
class FacialExpressionController : public engine::Component {
 public:
  FacialExpressionController();
  ~FacialExpressionController() override;

  FacialExpressionTypes CurrentFacialType() const { return _currentFacialType; }
  // The texture the face renderer shows now (null without a renderer or a texture).
  const engine::Texture2D* CurrentTexture() const;
  bool IsAutoChangeDefaultTimerRunning() const { return _autoChangeDefaultFacialExpressionTimer != nullptr; }
  DestructibleVoxelProxyBlockHead* Head() const { return _destructibleVoxelProxyBlockHead; }

  void ChangeDefaultFacialExpression();
  void ChangeDamagedFacialExpression();
  void ChangeDeadFacialExpression();
  // Shows the texture of that type's entry on the face renderer (the first entry of that type;
  // nothing changes on screen when there is none) and remembers the type.
  void ChangeFacialExpressionTexture(FacialExpressionTypes facialExpressionType);
  void StartChangeDefaultFacialExpressionTimer();
  void StopChangeDefaultFacialExpressionTimer();

  void Awake() override;
  void Start() override;
  void Update() override;
  void BindFields(engine::FieldReader& fields) override;

 private:
  DestructibleVoxelProxyBlockHead* _destructibleVoxelProxyBlockHead = nullptr;
  engine::MeshRenderer* _faceMeshRenderer = nullptr;
  std::vector<FacialExpressionInfo> _facialExpressionInfos;
  float _autoChangeDefaultFacialExpressionDuration = 1.0f;
  glm::quat _initialLocalRotation{1.0f, 0.0f, 0.0f, 0.0f};
  engine::Material* _facialExpressionMaterialInstance = nullptr;
  std::unique_ptr<Utilities::Timer> _autoChangeDefaultFacialExpressionTimer;
  FacialExpressionTypes _currentFacialType = FacialExpressionTypes::Default;
};

}  // namespace MeshVoxelization
