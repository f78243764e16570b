#pragma once

#include <glm/gtc/matrix_transform.hpp>
#include <memory>

#include "engine/animation/GltfLoader.h"
#include "engine/scene/SceneObject.h"
#include "gpu_animation/AnimatedCharacter.h"
#include "gpu_animation/AnimatorBaker.h"
#include "gpu_animation/VertexAttributesBaker.h"
#include "tests/support/TestWorld.h"

namespace gpu_animation_test {

// A headless scene with one character and a baker on it; Bake() runs the routine frame by frame
// to its end, as a host does.
struct BakeFixture {
  testing_support::TestWorld world;
  engine::SceneObject* object = nullptr;
  GPUAnimationBaker::AnimatedCharacter* character = nullptr;
  GPUAnimationBaker::AnimatorBaker* baker = nullptr;
  int frames = 0;

  BakeFixture() {
    object = &world.GetScene().CreateObject("Character");
    character = &object->AddComponent<GPUAnimationBaker::AnimatedCharacter>();
    baker = &object->AddComponent<GPUAnimationBaker::AnimatorBaker>();
    baker->_dryRun = true;
  }

  void Bake() {
    world.GetScene().Sequences().Start(baker->Generate(), baker);
    while (!baker->IsDone() && frames < 10000) {
      world.Frames(1);
      ++frames;
    }
  }
};

// Three bones in a row along +x, the second turning about z over each clip; a triangle of
// vertices on each bone (the last vertex split between bones 1 and 2). Clips of `durations`.
inline std::unique_ptr<engine::RiggedModel> MakeThreeBoneModel(std::initializer_list<float> durations) {
  auto model = std::make_unique<engine::RiggedModel>();
  std::vector<engine::Bone> bones(3);
  bones[0].Name = "Root";
  bones[1].Name = "Middle";
  bones[1].Parent = 0;
  bones[1].Bind.Translation = {1.0f, 0.0f, 0.0f};
  bones[1].InverseBind = glm::translate(glm::mat4(1.0f), glm::vec3(-1.0f, 0.0f, 0.0f));
  bones[2].Name = "Tip";
  bones[2].Parent = 1;
  bones[2].Bind.Translation = {1.0f, 0.0f, 0.0f};
  bones[2].InverseBind = glm::translate(glm::mat4(1.0f), glm::vec3(-2.0f, 0.0f, 0.0f));
  model->Rig = engine::Skeleton(std::move(bones));
  engine::SkinnedMeshData mesh;
  mesh.Name = "Strip";
  mesh.Positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 0, 0}, {2, 1, 0}, {3, 0.5f, 0}};
  mesh.BoneIndices = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {2, 0, 0, 0}, {1, 2, 0, 0}};
  mesh.BoneWeights = {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {0.25f, 0.75f, 0, 0}};
  mesh.Indices = {0, 1, 2, 3, 4, 5};
  model->Meshes.push_back(mesh);
  char name = 'a';
  for (float duration : durations) {
    engine::AnimationClip clip;
    clip.Name = std::string(1, name++);
    clip.Duration = duration;
    engine::BoneChannel channel;
    channel.Bone = 1;
    channel.Rotation.Times = {0.0f, duration};
    channel.Rotation.Values = {glm::quat(1, 0, 0, 0), glm::angleAxis(glm::radians(80.0f), glm::vec3(0, 0, 1))};
    clip.Channels.push_back(channel);
    model->Clips.push_back(clip);
  }
  return model;
}


// A data asset of one bone at rest, animations of `frames` frames and a cube per level of detail
// at `lodDistances`.
inline std::unique_ptr<GPUAnimationBaker::GPUAnimationDataScriptableObject> MakeDataAsset(
    const std::vector<int>& frames, const std::vector<float>& lodDistances = {0.0f}) {
  std::vector<GPUAnimationBaker::GPUAnimationFrame> animations;
  int total = 0;
  for (size_t i = 0; i < frames.size(); ++i) {
    animations.emplace_back("anim" + std::to_string(i), frames[i]);
    total += frames[i];
  }
  const auto [width, height] = GPUAnimationBaker::VertexAttributesBaker::GetTexturePOTRect(total * 3);
  auto texture = std::make_unique<engine::Texture2D>(width, height, engine::TextureFormat::RGBA16F);
  for (int t = 0; t < total * 3; ++t) {
    // Identity rows.
    texture->SetTexel(t % width, t / width, glm::vec4(t % 3 == 0, t % 3 == 1, t % 3 == 2, 0.0f));
  }
  std::vector<GPUAnimationBaker::GPUAnimationDataScriptableObject::LODMesh> lods;
  for (float distance : lodDistances) {
    auto mesh = std::make_unique<engine::Mesh>(engine::Mesh::Cube(1.0f + distance * 0.01f));
    mesh->SetUVChannel(3, std::vector<glm::vec4>(static_cast<size_t>(mesh->VertexCount()), glm::vec4(0, 1, 0, 0)));
    lods.push_back({std::move(mesh), distance});
  }
  return GPUAnimationBaker::GPUAnimationDataScriptableObject::Create(
      20.0f, static_cast<float>(total) / 20.0f, static_cast<float>(total), width, height, 1, std::move(animations),
      std::move(lods), std::make_unique<engine::Material>("GPUAnimation/BakedLit"), std::move(texture),
      {glm::mat4(1.0f)}, "Test");
}

}  // namespace gpu_animation_test
