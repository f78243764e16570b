// 100 animated miners drawn in one frame under the software renderer: each frame every animator
// advances and the GL renderer draws the lot at 540 × 1170, finished with glFinish. Skinned on the
// GPU (gpu:1), every character's 21 skinning matrices go to its SkinnedMeshRenderer and the crowd
// is one instanced draw of one shared mesh (and one in the shadow pass); skinned on the CPU (gpu:0),
// each pose is blended into the character's own mesh, which is uploaded again and drawn. The median
// and p90 of the frame are reported, besides the per-frame CPU work alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/support/DrawingBenchmarkMain.h"
#include "engine/animation/Animator.h"
#include "engine/animation/GltfLoader.h"
#include "engine/core/AssetStore.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/render/gl/RenderSettings.h"
#include "engine/scene/SceneObject.h"
#include "engine/window/SdlWindow.h"
#include "tests/support/TestWorld.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCharacters = 100;

struct Crowd {
  testing_support::TestWorld world;
  std::unique_ptr<engine::RiggedModel> miner;
  engine::Material material{"Lit"};
  engine::Mesh shared;  // the GPU path's one mesh
  std::vector<std::unique_ptr<engine::Animator>> animators;
  std::vector<engine::Mesh*> meshes;                    // CPU path: each character's own
  std::vector<engine::SkinnedMeshRenderer*> renderers;  // GPU path
  std::vector<glm::vec3> positions, normals;

  explicit Crowd(bool onGpu) {
    world.input.SetScreenSize(540, 1170);
    engine::RiggedModelLoad load =
        engine::LoadRiggedModel(engine::DefaultAssetRoot() / "Meshes/Characters/Miner.glb");
    if (!load.Ok()) throw std::runtime_error(load.Error);
    miner = std::move(load.Model);
    material.SetColor("_BaseColor", glm::vec4(1.0f));
    if (onGpu) material.SetShader("Skinned/Lit");
    engine::Scene& scene = world.GetScene();
    engine::SceneObject& camera = scene.CreateObject("Camera");
    camera.SetTag("MainCamera");
    camera.GetTransform().SetPosition({0.0f, 6.0f, -14.0f});
    camera.GetTransform().SetLocalEulerAngles({20.0f, 0.0f, 0.0f});
    camera.AddComponent<engine::Camera>().SetFarClipPlane(60.0f);
    const engine::SkinnedMeshData& data = miner->Meshes.front();
    shared = engine::MakeRenderMesh(data);
    const char* clips[] = {"idle", "walk", "run", "swing"};
    for (int i = 0; i < kCharacters; ++i) {
      engine::SceneObject& o = scene.CreateObject("Miner");
      o.GetTransform().SetPosition(
          {static_cast<float>(i % 10) - 4.5f, 0.0f, static_cast<float>(i / 10) * 1.2f - 5.0f});
      o.GetTransform().SetLocalRotation(glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0)));
      if (onGpu) {
        renderers.push_back(&o.AddComponent<engine::SkinnedMeshRenderer>());
        renderers.back()->SetSharedMesh(&shared);
        renderers.back()->SetSharedMaterial(&material);
      } else {
        // Rigid: its vertices are rewritten every frame, and bones would only travel with them.
        auto own = std::make_unique<engine::Mesh>(shared);
        own->SetBoneWeights({}, {});
        meshes.push_back(o.AddComponent<engine::MeshFilter>().SetMesh(std::move(own)));
        o.AddComponent<engine::MeshRenderer>().SetSharedMaterial(&material);
      }
      auto animator = std::make_unique<engine::Animator>(miner->Rig);
      animator->AddState(clips[i % 4], miner->FindClip(clips[i % 4]));
      animator->Update(0.037f * static_cast<float>(i));
      animators.push_back(std::move(animator));
    }
  }

  void Animate() {
    for (size_t i = 0; i < animators.size(); ++i) {
      animators[i]->Update(1.0f / 60.0f);
      if (!renderers.empty()) {
        renderers[i]->SetBoneMatrices(animators[i]->SkinningMatrices());
        continue;
      }
      engine::SkinVertices(miner->Meshes.front(), animators[i]->SkinningMatrices(), positions, &normals);
      meshes[i]->SetVertices(positions);
      meshes[i]->SetNormals(normals);
    }
  }
};

void Report(benchmark::State& state, std::vector<double>& ms) {
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms.empty() ? 0.0 : ms[ms.size() / 2];
  state.counters["p90_ms"] = ms.empty() ? 0.0 : ms[ms.size() * 9 / 10];
}

void BM_Animate100Characters(benchmark::State& state) {
  Crowd crowd(state.range(0) != 0);
  std::vector<double> ms;
  for (auto _ : state) {
    const auto start = Clock::now();
    crowd.Animate();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  Report(state, ms);
}
BENCHMARK(BM_Animate100Characters)
    ->ArgName("gpu")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

void BM_Draw100SkinnedCharacters(benchmark::State& state) {
  std::unique_ptr<engine::SdlWindow> window;
  try {
    engine::WindowSettings settings;
    settings.Hidden = true;
    settings.VSync = false;
    window = std::make_unique<engine::SdlWindow>(settings);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  Crowd crowd(state.range(0) != 0);
  auto renderer = std::make_unique<engine::GlRenderer>(engine::DefaultAssetRoot() / "Shaders");
  renderer->Resize(540, 1170);
  renderer->SetPreset(engine::LoadRenderPresets(engine::AssetStore(engine::DefaultAssetRoot())).Find(""));
  const auto frame = [&] {
    crowd.Animate();
    renderer->BeginFrame();
    renderer->RenderScene(crowd.world.GetScene());
    renderer->EndFrame();
    glFinish();
  };
  frame();
  std::vector<double> ms;
  for (auto _ : state) {
    const auto start = Clock::now();
    frame();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  Report(state, ms);
  state.counters["draw_calls"] = renderer->Stats().DrawCalls;
  renderer.reset();
}
BENCHMARK(BM_Draw100SkinnedCharacters)
    ->ArgName("gpu")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench_support::RunDrawingBenchmarks(argc, argv);
}
