#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/animation/SkinnedMeshData.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"
#include "gpu_animation/GPUAnimationDataScriptableObject.h"
#include "gpu_animation/GPUAnimationFrame.h"

namespace GPUAnimationBaker {

// What the baker reads of a skinned character: the animator whose pose gives the bones' current
// placements, and the mesh bound to those bones (whose bind poses are the skeleton's). Both are
// observers and must outlive the baker. Bones are placed in the character's own space (the bake
// stands the character at the origin), so a bone's skinning matrix is its model matrix times its
// bind pose, the same matrices the animator skins with.
struct BakeSkinnedMeshRenderer {
  const engine::Animator* Animator = nullptr;
  const engine::SkinnedMeshData* SharedMesh = nullptr;
};

// Records a character's bones frame by frame while AnimatorBaker poses it, and assembles what was
// recorded into a data asset: the bone rows written into a texture, the level-of-detail meshes
// converted to carry bone indices and weights, the runtime material.
class VertexAttributesBaker {
 public:
  // Rows 0, 1 and 2 of one bone's skinning matrix (row 3 of a placement is always 0, 0, 0, 1).
  struct BoneAttributes {
    glm::vec4 BoneRow0{0.0f};
    glm::vec4 BoneRow1{0.0f};
    glm::vec4 BoneRow2{0.0f};

    BoneAttributes() = default;
    BoneAttributes(const glm::vec4& r0, const glm::vec4& r1, const glm::vec4& r2)
        : BoneRow0(r0), BoneRow1(r1), BoneRow2(r2) {}
  };

  // One influence of a bone on a vertex.
  struct BoneWeight {
    int BoneIndex = 0;
    float Weight = 0.0f;
  };

  // `sourceLODMeshes` are observers, level 0 first; they must outlive the baker.
  VertexAttributesBaker(BakeSkinnedMeshRenderer skinnedMeshRenderer,
                        std::vector<const engine::SkinnedMeshData*> sourceLODMeshes, float lodDistanceStep);
  VertexAttributesBaker(const VertexAttributesBaker&) = delete;
  VertexAttributesBaker& operator=(const VertexAttributesBaker&) = delete;
  ~VertexAttributesBaker();

  void MemoryAnimationFrame(const std::string& name, int frames);
  // One BoneAttributes per bone of the renderer, for its current pose.
  void MemoryAllBoneAttributes();
  void MemoryBoneAttributes(const glm::mat4& matrix);

  static std::vector<glm::mat4> GetBoneOffsetMatrices(const BakeSkinnedMeshRenderer& skinnedMeshRenderer);
  // bone local-to-world * offset, bone by bone.
  static std::vector<glm::mat4> CalculateBonePoseMatrices(std::span<const glm::mat4> bones,
                                                          std::span<const glm::mat4> boneOffsetMatrices);
  // A width x height texture of four half floats a texel, cleared to (0, 0, 0, 0): the texture bone
  // rows are written into. Owned by the baker until Dispose.
  engine::Texture2D& CreateRenderTexture(int width, int height);
  // A copy to read from: the same size and texels, point filtered and clamped.
  static std::unique_ptr<engine::Texture2D> ConvertRenderTextureToTexture2D(const engine::Texture2D& renderTexture);
  // Powers of two whose product holds `pixels`, doubling the width first and then the height.
  static std::pair<int, int> GetTexturePOTRect(int pixels);
  static std::vector<std::unique_ptr<engine::Mesh>> CreateMeshesForGPUAnimation(
      std::span<const engine::SkinnedMeshData* const> meshes);
  // Positions, texture coordinates (set 0), normals, colours and triangles of the source, with
  // set 3 = (first bone, its weight, second bone, its weight). Throws GPUAnimationDataError naming
  // the mesh for a vertex without any bone influence.
  static std::unique_ptr<engine::Mesh> CreateMeshForGPUAnimation(const engine::SkinnedMeshData& mesh);
  // Per vertex, its influences (weight above 0) in the order the mesh stores them.
  static std::vector<std::vector<BoneWeight>> GetVerticesBoneWeights(const engine::SkinnedMeshData& mesh);

  // The assembling step: the recorded rows into a texture sized by GetTexturePOTRect (three
  // texels an entry, in entry order, see GPUAnimationDataScriptableObject), read back into the
  // asset's BakedBonesMap; the level-of-detail meshes converted, level i beyond i * lodDistanceStep;
  // a runtime material of `runtimeShader`. Throws GPUAnimationDataError naming `name` when the
  // recording does not make a valid asset.
  std::unique_ptr<GPUAnimationDataScriptableObject> CreateGPUAnimationData(float fps, float totalDuration,
                                                                          float totalFrames,
                                                                          const std::string& runtimeShader,
                                                                          const std::string& name);

  void Dispose();

  const std::vector<BoneAttributes>& BoneAttributesList() const { return _boneAttributesList; }
  const std::vector<GPUAnimationFrame>& GPUAnimationFrames() const { return _gpuAnimationFrames; }
  const engine::Texture2D* BakedBonesRenderTexture() const { return _bakedBonesRenderTexture.get(); }

 private:
  std::unique_ptr<engine::Texture2D> _bakedBonesRenderTexture;
  std::unique_ptr<engine::Texture2D> _bakedBonesMap;
  std::vector<BoneAttributes> _boneAttributesList;
  std::vector<GPUAnimationFrame> _gpuAnimationFrames;
  std::vector<std::unique_ptr<engine::Mesh>> _bakedRuntimeMeshes;
  BakeSkinnedMeshRenderer _skinnedMeshRenderer;
  std::vector<const engine::SkinnedMeshData*> _sourceLODMeshes;
  float _lodDistanceStep;
};

}  // namespace GPUAnimationBaker
