#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/animation/SkinnedMeshData.h"
#include "engine/core/Sequence.h"
#include "engine/scene/Component.h"
#include "gpu_animation/GPUAnimationAssetFiles.h"
#include "gpu_animation/GPUAnimationDataScriptableObject.h"
#include "gpu_animation/VertexAttributesBaker.h"

namespace GPUAnimationBaker {

class AnimatedCharacter;

// Bakes the character on its own object (an AnimatedCharacter) into a GPU animation data asset:
// Generate steps the character's animator through each clip, one baked frame per rendered frame,
// recording every bone's skinning matrix; the assembling step then writes the recorded rows into
// the bone texture, converts the levels of detail and makes the data asset, and saves its files
// under `_outputFolder` of the assets folder.
//
// Levels of detail: level 0 is the character's first mesh; each entry of `_lodTriangleRatios`
// adds a level simplified to that share of its triangles (SimplifySkinnedMesh). Level i applies
// beyond i * `_lodDistanceStep` from the camera.
//
// `_dryRun`: bake and assemble as usual, but write no file; the asset and the files' bytes stay
// with the component (Result, Files) for the host to compare or write.
class AnimatorBaker : public engine::Component {
 public:
  AnimatorBaker();
  ~AnimatorBaker() override;

  // Starts Generate on the scene's sequences when `_generateOnStart` is set.
  void Start() override;
  void OnDestroy() override;
  void BindFields(engine::FieldReader& fields) override;

  // The baking routine, one step per rendered frame; run it with the scene's SequenceRunner.
  engine::Sequence Generate();

  bool IsDone() const { return _done; }
  // The baked asset and its files, once done (null / empty before, or when baking failed).
  const GPUAnimationDataScriptableObject* Result() const { return _result.get(); }
  const std::vector<GPUAnimationFile>& Files() const { return _files; }
  // The recorder of the last bake (kept for inspection until the next Generate).
  const VertexAttributesBaker* Baker() const { return _baker.get(); }

  std::string _runtimeShader = "GPUAnimation/BakedLit";
  int _animationFps = 20;
  std::vector<const engine::SkinnedMeshData*> _bakeLODSkinnedMeshes;
  float _lodDistanceStep = 10.0f;
  bool _dryRun = false;
  std::vector<float> _lodTriangleRatios = {0.5f, 0.25f};
  std::string _outputFolder = "GPUAnimation/Miner";
  std::string _outputName = "Miner";
  bool _generateOnStart = false;

 private:
  void Assemble(float totalFrames, float totalDuration);

  std::unique_ptr<VertexAttributesBaker> _baker;
  std::vector<engine::SkinnedMeshData> _lodMeshes;
  std::unique_ptr<GPUAnimationDataScriptableObject> _result;
  std::vector<GPUAnimationFile> _files;
  bool _done = false;
};

}  // namespace GPUAnimationBaker
