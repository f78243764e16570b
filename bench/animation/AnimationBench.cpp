// One frame of 100 animated characters: each animator advances its state machine (half of them
// in a cross-fade), samples and blends its clips, solves IK for both hands and computes the
// skinning matrices, on the committed 21-bone miner. The target is under 1 ms a frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/animation/GltfLoader.h"
#include "engine/core/AssetStore.h"

namespace {

constexpr int kCharacters = 100;

struct Crowd {
  std::unique_ptr<engine::RiggedModel> miner;
  std::vector<std::unique_ptr<engine::Animator>> animators;

  explicit Crowd(bool withIK) {
    engine::RiggedModelLoad load = engine::LoadRiggedModel(engine::DefaultAssetRoot() / "Meshes/Characters/Miner.glb");
    if (!load.Ok()) throw std::runtime_error(load.Error);
    miner = std::move(load.Model);
    for (int i = 0; i < kCharacters; ++i) {
      auto animator = std::make_unique<engine::Animator>(miner->Rig);
      animator->AddState("walk", miner->FindClip("walk"));
      animator->AddState("run", miner->FindClip("run"));
      animator->AddParameter("speed", engine::AnimatorParameterType::Float);
      engine::AnimatorTransition faster;
      faster.From = 0;
      faster.To = 1;
      faster.Conditions = {{"speed", engine::AnimatorConditionMode::Greater, 0.5f}};
      faster.Duration = 1e6f;  // keep the fade running for the whole benchmark
      animator->AddTransition(faster);
      animator->Update(0.01f * static_cast<float>(i));
      if (i % 2 == 0) animator->SetFloat("speed", 1.0f);
      if (withIK) {
        animator->SetIKPosition(engine::AvatarIKGoal::LeftHand, {0.3f, 1.2f, 0.3f});
        animator->SetIKPositionWeight(engine::AvatarIKGoal::LeftHand, 1.0f);
        animator->SetIKPosition(engine::AvatarIKGoal::RightHand, {-0.3f, 1.1f, 0.35f});
        animator->SetIKPositionWeight(engine::AvatarIKGoal::RightHand, 1.0f);
        animator->SetIKHintPosition(engine::AvatarIKGoal::RightHand, {-0.8f, 1.0f, -0.3f});
        animator->SetIKHintPositionWeight(engine::AvatarIKGoal::RightHand, 1.0f);
      }
      animators.push_back(std::move(animator));
    }
  }
};

void BM_Animate100Characters(benchmark::State& state) {
  Crowd crowd(state.range(0) != 0);
  for (auto _ : state) {
    for (auto& animator : crowd.animators) animator->Update(1.0f / 60.0f);
    benchmark::DoNotOptimize(crowd.animators.back()->SkinningMatrices().data());
  }
  state.counters["bones"] = static_cast<double>(crowd.miner->Rig.BoneCount());
}
BENCHMARK(BM_Animate100Characters)->ArgName("ik")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
