#pragma once

#include <glm/mat4x4.hpp>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"
#include "gpu_animation/GPUAnimationFrame.h"

namespace GPUAnimationBaker {

// A baked asset that does not hold together (a texture too small for its frames and bones, frame
// counts that do not add up, a mesh naming a bone that was not baked). The message names the asset.
class GPUAnimationDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One baked character: its animations and their frame counts, every bone's skinning matrix for
// every baked frame in `BakedBonesMap`, the meshes by level of detail and the material that draws
// them. Owns the meshes, the texture and the material; the LOD settings, the material's texture
// property and the renderers that draw with them observe those and must not outlive the asset.
//
// Texture layout (what the runtime shader reads): the bone rows of frame f (counted over all
// animations from 0), bone b, are entry e = f * BoneCount + b; its rows 0, 1 and 2 are texels
// 3e, 3e + 1 and 3e + 2, counted row by row from the bottom-left texel: texel t is at
// (t % TextureWidth, t / TextureWidth). Four half-precision floats a texel.
class GPUAnimationDataScriptableObject {
 public:
  struct LODMesh {
    std::unique_ptr<engine::Mesh> Mesh;
    float ThresholdDistance = 0.0f;
  };

  std::vector<GPUAnimationMeshLODSetting> GPUAnimationMeshLODSettings;
  float FPS = 0.0f;
  float TotalDuration = 0.0f;
  float TotalFrames = 0.0f;
  int TextureWidth = 0;
  int TextureHeight = 0;
  int BoneCount = 0;
  std::vector<GPUAnimationFrame> GPUAnimationFrames;
  engine::Material* RuntimeMaterial = nullptr;
  const engine::Texture2D* BakedBonesMap = nullptr;
  std::vector<glm::mat4> BoneOffsetMatrices;

  // A new asset holding these; the meshes, material and texture become the asset's. The runtime
  // material is given the texture ("_BakedBonesMap") and the bone count ("_BoneCount"). Throws GPUAnimationDataError (naming
  // `name`) when the pieces do not fit together, see Validate.
  static std::unique_ptr<GPUAnimationDataScriptableObject> Create(
      float fps, float totalDuration, float totalFrames, int textureWidth, int textureHeight, int boneCount,
      std::vector<GPUAnimationFrame> gpuAnimationFrames, std::vector<LODMesh> gpuAnimationMeshLODSettings,
      std::unique_ptr<engine::Material> runtimeMaterial, std::unique_ptr<engine::Texture2D> bakedBonesMap,
      std::vector<glm::mat4> boneOffsetMatrices, std::string name = "GPUAnimationData");

  GPUAnimationDataScriptableObject(const GPUAnimationDataScriptableObject&) = delete;
  GPUAnimationDataScriptableObject& operator=(const GPUAnimationDataScriptableObject&) = delete;

  const std::string& Name() const { return _name; }
  // The first frame of animation `index` over the whole bake: the frames of those before it.
  int InitialFrameOf(int index) const;
  // The index of the first animation of that name, or -1.
  int FindAnimation(std::string_view name) const;
  // The animations' names in order.
  std::vector<std::string> AnimationNames() const;

  // What both controllers do before they switch animations, with the log lines they write for a
  // request they cannot follow (`controller` names the one asking, `objectName` its object):
  // whether `index` names an animation (if not, "[<controller>.PlayAnimation] <asset>: animation
  // index <i> is outside 0 to <n - 1> - obj name: <object>"), and the index of the animation named
  // `name`, or -1 after "[GPUAnimationController] animation is not found - obj name: <object>,
  // animation name: <name>".
  bool CheckAnimationIndex(int index, std::string_view controller, const std::string& objectName) const;
  int FindAnimationOrLog(std::string_view name, const std::string& objectName) const;

  // Throws GPUAnimationDataError naming the asset unless: the texture is TextureWidth x
  // TextureHeight RGBA16F texels and holds 3 texels for every bone of every frame; TotalFrames is
  // the sum of the animations' frames, none of them negative; there is at least one bone and one
  // bind pose per bone; every mesh's bone indices (texture-coordinate set 3) name baked bones, with
  // finite weights. Past this check no frame or bone the shader is given reads outside the texture.
  void Validate() const;

 private:
  GPUAnimationDataScriptableObject() = default;

  std::string _name;
  std::vector<std::unique_ptr<engine::Mesh>> _meshes;
  std::unique_ptr<engine::Material> _material;
  std::unique_ptr<engine::Texture2D> _texture;
};

}  // namespace GPUAnimationBaker
