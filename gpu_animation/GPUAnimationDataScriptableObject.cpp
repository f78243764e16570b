/*
 * Assembles a baked asset, answers questions about its animations and checks that its parts fit
 * together. Create takes ownership of the meshes, texture and material, points the public members
 * at them and validates last, so a caller gets an asset that passed or an exception. The
 * animations share one frame numbering, laid end to end in list order, and both the first-frame
 * sum and the texture size check rest on that. The lookups report failure by return value, and two
 * of them also log for the controllers.
 */
#include "gpu_animation/GPUAnimationDataScriptableObject.h"

#include "engine/core/Log.h"

#include <cmath>

namespace GPUAnimationBaker {

namespace {
// The texture-coordinate set the baked meshes carry bone indices and weights in.
constexpr int kBoneChannel = 3;
}  // namespace

std::unique_ptr<GPUAnimationDataScriptableObject> GPUAnimationDataScriptableObject::Create(
    float fps, float totalDuration, float totalFrames, int textureWidth, int textureHeight, int boneCount,
    std::vector<GPUAnimationFrame> gpuAnimationFrames, std::vector<LODMesh> gpuAnimationMeshLODSettings,
    std::unique_ptr<engine::Material> runtimeMaterial, std::unique_ptr<engine::Texture2D> bakedBonesMap,
    std::vector<glm::mat4> boneOffsetMatrices, std::string name) {
  std::unique_ptr<GPUAnimationDataScriptableObject> asset(new GPUAnimationDataScriptableObject());
  asset->_name = std::move(name);
  asset->FPS = fps;
  asset->TotalDuration = totalDuration;
  asset->TotalFrames = totalFrames;
  asset->TextureWidth = textureWidth;
  asset->TextureHeight = textureHeight;
  asset->BoneCount = boneCount;
  asset->GPUAnimationFrames = std::move(gpuAnimationFrames);
  // The raw pointer is taken before the move, which empties `lod.Mesh`. Moving the owner does not
  // move the mesh itself, so the pointer stays good for as long as the asset lives.
  for (LODMesh& lod : gpuAnimationMeshLODSettings) {
    asset->GPUAnimationMeshLODSettings.emplace_back(lod.Mesh.get(), lod.ThresholdDistance);
    asset->_meshes.push_back(std::move(lod.Mesh));
  }
  asset->_material = std::move(runtimeMaterial);
  asset->_texture = std::move(bakedBonesMap);
  asset->RuntimeMaterial = asset->_material.get();
  asset->BakedBonesMap = asset->_texture.get();
  if (asset->_material) {
    // What every draw of the asset shares; the instanced controller, which writes only what may
    // change, relies on the material for these.
    asset->_material->SetTexture("_BakedBonesMap", asset->_texture.get());
    asset->_material->SetFloat("_BoneCount", static_cast<float>(boneCount));
  }
  asset->BoneOffsetMatrices = std::move(boneOffsetMatrices);
  // Runs last because it reads the members set above. If it throws, the local owner frees the
  // asset with everything it took over.
  asset->Validate();
  return asset;
}

// Sums the frame counts before `index`. With 30, 20 and 40 frames, index 0 gives 0, index 1 gives
// 30 and index 2 gives 50. A negative index gives 0 and one past the end gives the total, so the
// range check is left to callers.
int GPUAnimationDataScriptableObject::InitialFrameOf(int index) const {
  int frame = 0;
  for (int i = 0; i < index && i < static_cast<int>(GPUAnimationFrames.size()); ++i) {
    frame += GPUAnimationFrames[static_cast<size_t>(i)].Frames;
  }
  return frame;
}

// Names must match exactly, including case; among duplicates the first wins.
int GPUAnimationDataScriptableObject::FindAnimation(std::string_view name) const {
  for (size_t i = 0; i < GPUAnimationFrames.size(); ++i) {
    if (GPUAnimationFrames[i].AnimationName == name) return static_cast<int>(i);
  }
  return -1;
}

std::vector<std::string> GPUAnimationDataScriptableObject::AnimationNames() const {
  std::vector<std::string> names;
  names.reserve(GPUAnimationFrames.size());
  for (const GPUAnimationFrame& f : GPUAnimationFrames) names.push_back(f.AnimationName);
  return names;
}

// With no animations, each index is refused.
bool GPUAnimationDataScriptableObject::CheckAnimationIndex(int index, std::string_view controller,
                                                           const std::string& objectName) const {
  const int count = static_cast<int>(GPUAnimationFrames.size());
  if (index >= 0 && index < count) return true;
  engine::Log::Error("[" + std::string(controller) + ".PlayAnimation] " + _name + ": animation index " +
                     std::to_string(index) + " is outside 0 to " + std::to_string(count - 1) +
                     " - obj name: " + objectName);
  return false;
}

// Passes on the -1 of FindAnimation after logging, so callers still have to test the result.
int GPUAnimationDataScriptableObject::FindAnimationOrLog(std::string_view name, const std::string& objectName) const {
  const int index = FindAnimation(name);
  if (index < 0) {
    engine::Log::Error("[GPUAnimationController] animation is not found - obj name: " + objectName +
                       ", animation name: " + std::string(name));
  }
  return index;
}

// `fail` throws, so each check may rely on the ones before it: the texture is known to exist
// before its size is read, and the bone count to be positive before it bounds the indices.
void GPUAnimationDataScriptableObject::Validate() const {
  const auto fail = [&](const std::string& what) { throw GPUAnimationDataError(_name + ": " + what); };
  if (BoneCount <= 0) fail("BoneCount is " + std::to_string(BoneCount) + "; a baked character has bones");
  if (static_cast<int>(BoneOffsetMatrices.size()) != BoneCount) {
    fail("BoneOffsetMatrices holds " + std::to_string(BoneOffsetMatrices.size()) + " matrices for " +
         std::to_string(BoneCount) + " bones");
  }
  // Written as a negated comparison so that NaN, which compares false with everything, fails too;
  // the second test catches infinity.
  if (!(FPS > 0.0f) || !std::isfinite(FPS)) fail("FPS must be above 0");
  // Summed in 64 bits, so that large counts cannot overflow before they are compared.
  long long frames = 0;
  for (size_t i = 0; i < GPUAnimationFrames.size(); ++i) {
    const GPUAnimationFrame& a = GPUAnimationFrames[i];
    if (a.Frames < 0) {
      fail("GPUAnimationFrames[" + std::to_string(i) + "] (" + a.AnimationName + ") has " +
           std::to_string(a.Frames) + " frames");
    }
    frames += a.Frames;
  }
  // The match has to be exact: a TotalFrames of 90.5 fails against animations holding 90 frames.
  if (static_cast<double>(frames) != static_cast<double>(TotalFrames)) {
    fail("TotalFrames is " + std::to_string(TotalFrames) + " but the animations hold " + std::to_string(frames) +
         " frames");
  }
  if (TextureWidth <= 0 || TextureHeight <= 0) fail("the texture size must be above 0");
  if (!BakedBonesMap) fail("BakedBonesMap: no texture");
  if (BakedBonesMap->Width() != TextureWidth || BakedBonesMap->Height() != TextureHeight) {
    fail("BakedBonesMap is " + std::to_string(BakedBonesMap->Width()) + " x " +
         std::to_string(BakedBonesMap->Height()) + " texels, the asset says " + std::to_string(TextureWidth) +
         " x " + std::to_string(TextureHeight));
  }
  if (BakedBonesMap->Format() != engine::TextureFormat::RGBA16F) {
    fail(std::string("BakedBonesMap is ") + engine::TextureFormatName(BakedBonesMap->Format()) +
         ", bone rows are RGBA16F");
  }
  // Each bone takes three texels a frame. 100 frames of 20 bones need 6000, so 128 x 32 (4096) is
  // too small and 128 x 64 (8192) fits. Spare texels are allowed.
  const long long needed = frames * BoneCount * 3;
  const long long held = static_cast<long long>(TextureWidth) * TextureHeight;
  if (needed > held) {
    fail("BakedBonesMap holds " + std::to_string(held) + " texels; " + std::to_string(frames) + " frames of " +
         std::to_string(BoneCount) + " bones need " + std::to_string(needed));
  }
  for (size_t l = 0; l < GPUAnimationMeshLODSettings.size(); ++l) {
    const engine::Mesh* mesh = GPUAnimationMeshLODSettings[l].LODMesh;
    const std::string where = "GPUAnimationMeshLODSettings[" + std::to_string(l) + "]";
    if (!mesh) fail(where + ": no mesh");
    const std::vector<glm::vec4>& bones = mesh->UVChannel(kBoneChannel);
    if (static_cast<int>(bones.size()) != mesh->VertexCount()) {
      fail(where + ": the mesh has " + std::to_string(bones.size()) + " bone influences for " +
           std::to_string(mesh->VertexCount()) + " vertices");
    }
    for (size_t v = 0; v < bones.size(); ++v) {
      const glm::vec4& b = bones[v];
      // Each vertex carries two influences as index and weight pairs: components 0 and 1, then 2
      // and 3. The index has to be a whole number below the bone count even where the weight is 0,
      // so an unused influence must still name a real bone. Weights need only be finite; their sum
      // is not checked.
      for (int k : {0, 2}) {
        const float index = b[k];
        const float weight = b[k + 1];
        if (!std::isfinite(weight) || !std::isfinite(index) || index < 0.0f || index >= static_cast<float>(BoneCount) ||
            index != std::floor(index)) {
          fail(where + ": vertex " + std::to_string(v) + " names bone " + std::to_string(index) + " of " +
               std::to_string(BoneCount));
        }
      }
    }
    // The controller's level choice stops at the first threshold not passed. With 0, 20 and 10, a
    // distance of 15 would stop at level 1 and show level 0, although level 2's threshold is
    // passed. Equal thresholds are accepted.
    if (l > 0 && GPUAnimationMeshLODSettings[l].ThresholdDistance < GPUAnimationMeshLODSettings[l - 1].ThresholdDistance) {
      fail(where + ": ThresholdDistance is below the level before it");
    }
  }
}

}  // namespace GPUAnimationBaker
