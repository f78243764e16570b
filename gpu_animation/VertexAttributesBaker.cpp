/*
 * Accumulates skinning matrices as a growing list of three-row entries, then turns that list into
 * a float texture and packs it with converted meshes and a material into one asset. An entry's
 * place in the list is its only link to a frame and bone, so poses must be recorded in playback
 * order, one full set of bones per frame, and the animations named in that same order. Recording
 * has to be finished before CreateGPUAnimationData is called, since the texture is sized from the
 * list.
 */
#include "gpu_animation/VertexAttributesBaker.h"

#include "engine/animation/Skeleton.h"
#include "engine/core/Log.h"

namespace GPUAnimationBaker {

namespace {

// glm stores matrices by column, so a row is gathered by taking element r of each of the four
// columns.
glm::vec4 Row(const glm::mat4& m, int r) {
  return {m[0][r], m[1][r], m[2][r], m[3][r]};
}

}  // namespace

VertexAttributesBaker::VertexAttributesBaker(BakeSkinnedMeshRenderer skinnedMeshRenderer,
                                             std::vector<const engine::SkinnedMeshData*> sourceLODMeshes,
                                             float lodDistanceStep)
    : _skinnedMeshRenderer(skinnedMeshRenderer),
      _sourceLODMeshes(std::move(sourceLODMeshes)),
      _lodDistanceStep(lodDistanceStep) {}

VertexAttributesBaker::~VertexAttributesBaker() = default;

void VertexAttributesBaker::MemoryAnimationFrame(const std::string& name, int frames) {
  _gpuAnimationFrames.emplace_back(name, frames);
}

// Appends one entry per bone in skeleton order for the pose the animator holds at this moment, so
// the animator must already be posed for the frame. With 20 bones, the third call fills entries 40
// to 59.
void VertexAttributesBaker::MemoryAllBoneAttributes() {
  const std::vector<glm::mat4> offsets = GetBoneOffsetMatrices(_skinnedMeshRenderer);
  const std::vector<glm::mat4> poses =
      CalculateBonePoseMatrices(_skinnedMeshRenderer.Animator->ModelMatrices(), offsets);
  for (const glm::mat4& m : poses) MemoryBoneAttributes(m);
}

void VertexAttributesBaker::MemoryBoneAttributes(const glm::mat4& matrix) {
  _boneAttributesList.emplace_back(Row(matrix, 0), Row(matrix, 1), Row(matrix, 2));
}

// Bind poses come out in skeleton bone order, the same order as the model matrices they are paired
// with by index.
std::vector<glm::mat4> VertexAttributesBaker::GetBoneOffsetMatrices(const BakeSkinnedMeshRenderer& renderer) {
  std::vector<glm::mat4> offsets;
  for (const engine::Bone& bone : renderer.Animator->GetSkeleton().Bones()) offsets.push_back(bone.InverseBind);
  return offsets;
}

std::vector<glm::mat4> VertexAttributesBaker::CalculateBonePoseMatrices(std::span<const glm::mat4> bones,
                                                                        std::span<const glm::mat4> boneOffsetMatrices) {
  std::vector<glm::mat4> poses;
  poses.reserve(bones.size());
  // Stops at the shorter of the two lists, so a bone without a partner yields no matrix.
  for (size_t i = 0; i < bones.size() && i < boneOffsetMatrices.size(); ++i) {
    // The product the animator skins with (Skeleton::ComputeSkinningMatrices), so that a baked
    // frame is the animator's pose bit for bit.
    poses.push_back(engine::MultiplyAffine(bones[i], boneOffsetMatrices[i]));
  }
  return poses;
}

// A second call destroys the previous texture, so a reference returned earlier must not be kept
// across calls.
engine::Texture2D& VertexAttributesBaker::CreateRenderTexture(int width, int height) {
  _bakedBonesRenderTexture =
      std::make_unique<engine::Texture2D>(width, height, engine::TextureFormat::RGBA16F, glm::vec4(0.0f));
  // Neighbouring texels hold different matrix rows or different bones, so filtering between them
  // would mix unrelated values.
  _bakedBonesRenderTexture->SetFilter(engine::FilterMode::Point);
  _bakedBonesRenderTexture->SetWrap(engine::WrapMode::Clamp);
  return *_bakedBonesRenderTexture;
}

std::unique_ptr<engine::Texture2D> VertexAttributesBaker::ConvertRenderTextureToTexture2D(
    const engine::Texture2D& renderTexture) {
  auto copy = std::make_unique<engine::Texture2D>(renderTexture.Width(), renderTexture.Height(),
                                                  engine::TextureFormat::RGBA16F);
  copy->SetFilter(engine::FilterMode::Point);
  copy->SetWrap(engine::WrapMode::Clamp);
  // Both textures share size and format, so the half floats are copied raw, with no conversion
  // that could alter a matrix.
  const auto from = renderTexture.HalfTexels();
  const auto to = copy->MutableHalfTexels();
  std::copy(from.begin(), from.end(), to.begin());
  copy->Apply();
  return copy;
}

// Width ends up equal to height or twice it. For 120 pixels the sizes run 2x1, 2x2, 4x2, 4x4, 8x4,
// 8x8 and stop at 16x8 = 128; a count of 1 or less gives 1x1.
std::pair<int, int> VertexAttributesBaker::GetTexturePOTRect(int pixels) {
  int width = 1;
  int height = 1;
  bool widthNext = true;
  // The product is taken in 64 bits because two int sides could overflow when multiplied.
  while (static_cast<long long>(width) * height < pixels) {
    if (widthNext) {
      width *= 2;
    } else {
      height *= 2;
    }
    widthNext = !widthNext;
  }
  engine::Log::Info("[VertexAttributesBaker] pixels: " + std::to_string(pixels) + ", width: " + std::to_string(width) +
                    ", height: " + std::to_string(height));
  return {width, height};
}

std::vector<std::vector<VertexAttributesBaker::BoneWeight>> VertexAttributesBaker::GetVerticesBoneWeights(
    const engine::SkinnedMeshData& mesh) {
  std::vector<std::vector<BoneWeight>> out(static_cast<size_t>(mesh.VertexCount()));
  // Vertices past the end of either array keep an empty list, which CreateMeshForGPUAnimation
  // rejects with an exception.
  const size_t influences = std::min(mesh.BoneIndices.size(), mesh.BoneWeights.size());
  for (size_t v = 0; v < out.size() && v < influences; ++v) {
    for (int k = 0; k < 4; ++k) {
      const float w = mesh.BoneWeights[v][k];
      if (w > 0.0f) out[v].push_back({static_cast<int>(mesh.BoneIndices[v][k]), w});
    }
  }
  engine::Log::Info("-------------------");
  return out;
}

std::unique_ptr<engine::Mesh> VertexAttributesBaker::CreateMeshForGPUAnimation(const engine::SkinnedMeshData& source) {
  auto mesh = std::make_unique<engine::Mesh>();
  mesh->SetVertices(source.Positions);
  mesh->SetUVs(source.UVs);
  const std::vector<std::vector<BoneWeight>> weights = GetVerticesBoneWeights(source);
  std::vector<glm::vec4> bones(weights.size());
  for (size_t v = 0; v < weights.size(); ++v) {
    const std::vector<BoneWeight>& w = weights[v];
    if (w.empty()) {
      throw GPUAnimationDataError(source.Name + ": vertex " + std::to_string(v) +
                                  " has no bone influence and cannot be baked");
    }
    if (w.size() == 1) {
      // The unused second slot names bone 0 with weight 0, so it contributes nothing to the blend.
      bones[v] = {static_cast<float>(w[0].BoneIndex), w[0].Weight, 0.0f, 0.0f};
    } else {
      // Only two influences are kept: their weights are scaled back to a sum of one, or a vertex
      // that had a third would shrink toward the character's origin.
      const float sum = w[0].Weight + w[1].Weight;
      // Weights 0.5, 0.3 and 0.2 keep the first two, whose sum is 0.8, and become 0.625 and 0.375.
      bones[v] = {static_cast<float>(w[0].BoneIndex), w[0].Weight / sum, static_cast<float>(w[1].BoneIndex),
                  w[1].Weight / sum};
    }
  }
  // Bone indices travel as floats beside their weights; set 3 is also where the asset's Validate
  // looks for them.
  mesh->SetUVChannel(3, bones);
  mesh->SetNormals(source.Normals);
  // Our characters are coloured per vertex, so the colours come along with the geometry.
  mesh->SetColors(source.Colors);
  mesh->SetTriangles(source.Indices);
  return mesh;
}

std::vector<std::unique_ptr<engine::Mesh>> VertexAttributesBaker::CreateMeshesForGPUAnimation(
    std::span<const engine::SkinnedMeshData* const> meshes) {
  std::vector<std::unique_ptr<engine::Mesh>> out;
  for (const engine::SkinnedMeshData* mesh : meshes) out.push_back(CreateMeshForGPUAnimation(*mesh));
  return out;
}

// Reads the recorded lists without clearing them, and hands the finished map, meshes and material
// over to the asset.
std::unique_ptr<GPUAnimationDataScriptableObject> VertexAttributesBaker::CreateGPUAnimationData(
    float fps, float totalDuration, float totalFrames, const std::string& runtimeShader, const std::string& name) {
  const int boneCount = _skinnedMeshRenderer.Animator->GetSkeleton().BoneCount();
  // Two frames of 20 bones make 40 entries and so 120 texels, which GetTexturePOTRect places in a
  // 16x8 texture.
  const int texels = static_cast<int>(_boneAttributesList.size()) * 3;
  const auto [width, height] = GetTexturePOTRect(texels);
  engine::Texture2D& target = CreateRenderTexture(width, height);
  std::vector<glm::vec4> rows;
  rows.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (const BoneAttributes& b : _boneAttributesList) rows.insert(rows.end(), {b.BoneRow0, b.BoneRow1, b.BoneRow2});
  // The upload covers the whole rectangle, so the tail past the last entry is padded with zeros: 8
  // texels in the 120 of 128 case.
  rows.resize(static_cast<size_t>(width) * static_cast<size_t>(height), glm::vec4(0.0f));
  target.SetTexels(engine::TextureRegion{0, 0, width, height}, rows);
  target.Apply();
  _bakedBonesMap = ConvertRenderTextureToTexture2D(target);

  _bakedRuntimeMeshes = CreateMeshesForGPUAnimation(_sourceLODMeshes);
  std::vector<GPUAnimationDataScriptableObject::LODMesh> lods;
  for (size_t i = 0; i < _bakedRuntimeMeshes.size(); ++i) {
    // Level 0 gets distance 0; with a step of 10, levels 1 and 2 get 10 and 20.
    lods.push_back({std::move(_bakedRuntimeMeshes[i]), _lodDistanceStep * static_cast<float>(i)});
  }
  // Moving the meshes out leaves null pointers behind, so the list is emptied.
  _bakedRuntimeMeshes.clear();
  auto material = std::make_unique<engine::Material>(runtimeShader);
  material->SetName(name);
  return GPUAnimationDataScriptableObject::Create(fps, totalDuration, totalFrames, width, height, boneCount,
                                                  _gpuAnimationFrames, std::move(lods), std::move(material),
                                                  std::move(_bakedBonesMap),
                                                  GetBoneOffsetMatrices(_skinnedMeshRenderer), name);
}

// Frees only the texture the rows were written into. A finished asset holds its own copy and is
// unaffected, and the recorded rows and frame counts remain.
void VertexAttributesBaker::Dispose() { _bakedBonesRenderTexture.reset(); }

}  // namespace GPUAnimationBaker
