/*
 * Bakes a character's clips by playing them. Generate is a coroutine that poses the animator at
 * even fractions of each clip, waits a frame for each pose and has the recorder store the bones.
 * Assemble turns the recording into the data asset and its encoded files, then writes them below
 * the assets root unless the run is dry. The done flag also rises when a bake fails; a non-null
 * result means the asset was made, even if writing its files was refused.
 */
#include "gpu_animation/AnimatorBaker.h"

#include <fmt/format.h>
#include <algorithm>
#include <fstream>

#include "engine/core/AssetStore.h"
#include "engine/core/Log.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "gpu_animation/AnimatedCharacter.h"
#include "gpu_animation/LODSimplifier.h"

namespace GPUAnimationBaker {

AnimatorBaker::AnimatorBaker() = default;
AnimatorBaker::~AnimatorBaker() = default;

void AnimatorBaker::BindFields(engine::FieldReader& fields) {
  fields.Field("_runtimeShader", _runtimeShader);
  fields.Field("_animationFps", _animationFps, 1, 240);
  fields.Field("_lodDistanceStep", _lodDistanceStep, 0.0f, 10000.0f);
  fields.Field("_dryRun", _dryRun);
  fields.Field("_lodTriangleRatios", _lodTriangleRatios);
  fields.Field("_outputFolder", _outputFolder);
  fields.Field("_outputName", _outputName);
  fields.Field("_generateOnStart", _generateOnStart);
}

void AnimatorBaker::Start() {
  if (_generateOnStart) GetScene().Sequences().Start(Generate(), this);
}

// Generate was started with this component as owner; stopping by owner keeps a half-run bake from
// resuming on a destroyed object.
void AnimatorBaker::OnDestroy() { GetScene().Sequences().StopAll(this); }

engine::Sequence AnimatorBaker::Generate() {
  _done = false;
  _result.reset();
  _files.clear();
  engine::Log::Info("===== AnimatorBaker Begin Generate ... =====");
  AnimatedCharacter* character = Object().GetComponent<AnimatedCharacter>();
  engine::Animator* animator = character ? character->GetAnimator() : nullptr;
  // An animator exists only once SetModel has stored a model, so Model() can be dereferenced after
  // the first test.
  if (!animator || character->Model()->Meshes.empty()) {
    engine::Log::Error("[AnimatorBaker.Generate] " + Object().Name() +
                       " has no animated character with a skinned mesh to bake");
    _done = true;
    co_return;
  }
  const std::vector<const engine::AnimationClip*> clips = character->AnimationClips();
  const engine::SkinnedMeshData& mesh = character->Model()->Meshes.front();
  // The character's own Update now adds no time, so the positions set by Play below hold. Speed
  // stays 0 after the bake.
  character->Speed = 0.0f;
  int totalFrames = 0;
  float totalDuration = 0.0f;
  // A list that already has entries is used as it is. Otherwise pointers to the simplified meshes
  // are taken only after the last one is stored, because a growing vector would move them.
  if (_bakeLODSkinnedMeshes.empty()) {
    _lodMeshes.clear();
    _lodMeshes.reserve(_lodTriangleRatios.size());
    for (float ratio : _lodTriangleRatios) _lodMeshes.push_back(SimplifySkinnedMesh(mesh, ratio));
    _bakeLODSkinnedMeshes.push_back(&mesh);
    for (const engine::SkinnedMeshData& lod : _lodMeshes) _bakeLODSkinnedMeshes.push_back(&lod);
  }
  _baker = std::make_unique<VertexAttributesBaker>(BakeSkinnedMeshRenderer{animator, &mesh}, _bakeLODSkinnedMeshes,
                                                   _lodDistanceStep);

  for (const engine::AnimationClip* clip : clips) {
    // In single precision, truncated: a 0.33 s clip at 20 fps is 6 frames.
    const float interval = 1.0f / static_cast<float>(_animationFps);
    // A clip shorter than one interval, such as 0.04 s at 20 fps, gets 0 frames: its name is
    // recorded but no pose is.
    const int frames = static_cast<int>(clip->Duration / interval);
    totalFrames += frames;
    totalDuration += clip->Duration;
    engine::Log::Info("[AnimatorBaker] Generate - animationClip - name: " + clip->Name +
                      ", duration: " + fmt::format("{}", clip->Duration) + ", frames: " + std::to_string(frames));
    _baker->MemoryAnimationFrame(clip->Name, frames);
    animator->Play(clip->Name);
    co_await engine::NextFrame{};
    for (int i = 0; i < frames; ++i) {
      // Six frames are posed at 0, 1/6 and so on up to 5/6, so the clip's end at 1 is not sampled.
      animator->Play(clip->Name, static_cast<float>(i) / static_cast<float>(frames));
      co_await engine::NextFrame{};
      _baker->MemoryAllBoneAttributes();
    }
  }
  engine::Log::Info("===== AnimatorBaker End Generate !! =====");
  Assemble(static_cast<float>(totalFrames), totalDuration);
  _done = true;
}

void AnimatorBaker::Assemble(float totalFrames, float totalDuration) {
  try {
    _result = _baker->CreateGPUAnimationData(static_cast<float>(_animationFps), totalDuration, totalFrames,
                                            _runtimeShader, _outputName);
    _baker->Dispose();
    _files = SaveGPUAnimationData(*_result, _outputFolder, _outputName);
  } catch (const GPUAnimationDataError& e) {
    // When creating or encoding throws, _files is still the empty list Generate left, so dropping
    // the result leaves both outputs empty.
    engine::Log::Error(std::string("[AnimatorBaker.Assemble] ") + e.what());
    _result.reset();
    return;
  }
  engine::Log::Info("[AnimatorBaker.Assemble] " + _outputName + ": " + std::to_string(_result->BoneCount) +
                    " bones, " + std::to_string(static_cast<int>(totalFrames)) + " frames, texture " +
                    std::to_string(_result->TextureWidth) + " x " + std::to_string(_result->TextureHeight) + ", " +
                    std::to_string(_result->GPUAnimationMeshLODSettings.size()) + " levels of detail" +
                    (_dryRun ? " (dry run: nothing written)" : ""));
  if (_dryRun) return;
  // The folder and name come from a template: they may only name a place inside the assets.
  const auto inside = [](const std::string& path) {
    const std::filesystem::path p(path);
    // On Windows a path like C:folder is not absolute but still has a root name, and joining it to
    // the root could discard the root.
    if (path.empty() || p.is_absolute() || p.has_root_name()) return false;
    for (const auto& part : p) {
      if (part == "..") return false;
    }
    return true;
  };
  // A slash in the name would also break the references: with name a/b the JSON lies in a/ and
  // names a/bLOD0.mesh, which the loader would look for in a/a/.
  if (!inside(_outputFolder) || !inside(_outputName) || _outputName.find('/') != std::string::npos) {
    engine::Log::Error("[AnimatorBaker.Assemble] '" + _outputFolder + "' / '" + _outputName +
                       "' is not a folder and name inside the assets; nothing written");
    return;
  }
  const std::filesystem::path root = GetRuntime().Assets.Root();
  std::error_code error;
  const std::filesystem::path canonicalRoot = std::filesystem::weakly_canonical(root, error);
  for (const GPUAnimationFile& file : _files) {
    const std::filesystem::path path = root / file.Path;
    // A symbolic link on the way may not lead the write out of the assets either.
    const std::filesystem::path target = std::filesystem::weakly_canonical(path, error);
    // Compared part by part, so /data/assets2 does not count as inside /data/assets, as it would
    // with a plain string prefix.
    const auto [rootEnd, unused] = std::mismatch(canonicalRoot.begin(), canonicalRoot.end(), target.begin(), target.end());
    (void)unused;
    if (error || rootEnd != canonicalRoot.end()) {
      engine::Log::Error("[AnimatorBaker.Assemble] " + path.string() + " leads out of the assets; not written");
      // Only this file is skipped; the remaining ones are still tried.
      continue;
    }
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << file.Bytes;
    if (!out) engine::Log::Error("[AnimatorBaker.Assemble] cannot write " + path.string());
  }
}

}  // namespace GPUAnimationBaker
