// The crowd scene's costs: draw calls per frame at 1 000 and 10 000 baked miners, the processor's
// time per frame for 10 000 (the spawner's update and the frame plan, what the GL renderer's
// planning costs too), and the median rendered frame at 1 000 miners, 540 x 1170 under the
// software renderer, beside the same crowd skinned on the processor (one animator and one mesh
// per miner, drawn with the lit shader).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/support/DrawingBenchmarkMain.h"
#include "crowd/CrowdComponents.h"
#include "crowd/CrowdSpawner.h"
#include "engine/animation/Animator.h"
#include "engine/animation/GltfLoader.h"
#include "engine/core/AssetStore.h"
#include "engine/render/InstancedMeshRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/render/gl/NullRenderer.h"
#include "engine/render/gl/RenderSettings.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIRegistration.h"
#include "engine/window/SdlWindow.h"
#include "gpu_animation/GPUAnimationComponents.h"
#include "gpu_animation/GPUAnimationDataScriptableObject.h"
#include "tests/support/TestWorld.h"

namespace {

using Clock = std::chrono::steady_clock;

// The crowd scene with `miners` miners at once and no waves.
struct CrowdWorld {
  testing_support::TestWorld world;
  Crowd::CrowdSpawner* spawner = nullptr;

  explicit CrowdWorld(int miners) {
    engine::RegisterRenderComponents(world.registry);
    engine::RegisterUIComponents(world.registry);
    GPUAnimationBaker::RegisterGPUAnimationComponents(world.registry);
    Crowd::RegisterCrowdComponents(world.registry);
    world.input.SetScreenSize(540, 1170);
    world.GetScene().Load("Scenes/Crowd");
    spawner = world.GetScene().FindFirstComponent<Crowd::CrowdSpawner>();
    if (!spawner) throw std::runtime_error("no spawner in Scenes/Crowd");
    spawner->_waveMiners = 0;
    spawner->AddMiners(miners);
    world.Frames(2);
  }
};

void Report(benchmark::State& state, std::vector<double>& ms) {
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms.empty() ? 0.0 : ms[ms.size() / 2];
  state.counters["p90_ms"] = ms.empty() ? 0.0 : ms[ms.size() * 9 / 10];
}

// Draw calls and instances a frame, as the GL renderer would issue them (the null renderer plans
// the same frame); the processor's time per frame: the spawner's update and the plan.
void BM_CrowdFrameOnTheProcessor(benchmark::State& state) {
  CrowdWorld crowd(static_cast<int>(state.range(0)));
  engine::NullRenderer null;
  std::vector<double> update, plan, total;
  for (auto _ : state) {
    const auto start = Clock::now();
    crowd.world.Frames(1);
    const auto updated = Clock::now();
    null.BeginFrame();
    null.RenderScene(crowd.world.GetScene());
    null.EndFrame();
    const auto end = Clock::now();
    update.push_back(std::chrono::duration<double, std::milli>(updated - start).count());
    plan.push_back(std::chrono::duration<double, std::milli>(end - updated).count());
    total.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  Report(state, total);
  std::sort(update.begin(), update.end());
  std::sort(plan.begin(), plan.end());
  state.counters["update_median_ms"] = update[update.size() / 2];
  state.counters["plan_median_ms"] = plan[plan.size() / 2];
  state.counters["draw_calls"] = null.Stats().DrawCalls;
  state.counters["instances"] = null.Stats().Instances;
  const std::vector<int> lods = crowd.spawner->InstancesPerLOD();
  for (size_t l = 0; l < lods.size(); ++l) state.counters["lod" + std::to_string(l)] = lods[l];
}
BENCHMARK(BM_CrowdFrameOnTheProcessor)->Arg(1000)->Arg(10000)->Iterations(300)->Unit(benchmark::kMillisecond);

std::unique_ptr<engine::SdlWindow> OpenWindow(benchmark::State& state) {
  try {
    engine::WindowSettings settings;
    settings.Width = 540;
    settings.Height = 1170;
    settings.Hidden = true;
    settings.VSync = false;
    return std::make_unique<engine::SdlWindow>(settings);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return nullptr;
  }
}

std::unique_ptr<engine::GlRenderer> MakeRenderer() {
  auto renderer = std::make_unique<engine::GlRenderer>(engine::DefaultAssetRoot() / "Shaders");
  renderer->Resize(540, 1170);
  renderer->SetPreset(engine::LoadRenderPresets(engine::AssetStore(engine::DefaultAssetRoot())).Find(""));
  return renderer;
}

// 1 000 baked miners, rendered: the spawner's update, the frame, glFinish. With 0 miners: what the
// plaza and the interface cost alone.
void BM_BakedCrowdRenderedFrame(benchmark::State& state) {
  auto window = OpenWindow(state);
  if (!window) return;
  CrowdWorld crowd(static_cast<int>(state.range(0)));
  auto renderer = MakeRenderer();
  const auto frame = [&] {
    crowd.world.Frames(1);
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
  state.counters["triangles"] = static_cast<double>(renderer->Stats().Triangles);
  renderer.reset();
}
BENCHMARK(BM_BakedCrowdRenderedFrame)->Arg(0)->Arg(1000)->Iterations(100)->Unit(benchmark::kMillisecond);

// The same 1 000 miners skinned on the processor: each has an animator playing its clip at its
// own speed and offset and a mesh of its own that the skinned pose is written into every frame;
// they stand where the spawner's miners walk. Every miner is the full mesh (skinning has no
// levels of detail here), and each mesh is its own draw.
void BM_CpuSkinnedCrowdRenderedFrame(benchmark::State& state) {
  auto window = OpenWindow(state);
  if (!window) return;
  CrowdWorld crowd(1000);
  // The spawner keeps walking its miners; its own instanced draws are switched off.
  engine::Scene& scene = crowd.world.GetScene();
  for (engine::Transform* child : crowd.spawner->Object().GetTransform().Children())
    child->Object().SetActive(false);
  engine::RiggedModelLoad load =
      engine::LoadRiggedModel(engine::DefaultAssetRoot() / "Meshes/Characters/Miner.glb");
  if (!load.Ok()) {
    state.SkipWithError(load.Error.c_str());
    return;
  }
  const engine::RiggedModel& miner = *load.Model;
  const engine::SkinnedMeshData& data = miner.Meshes.front();
  engine::Material material("Lit");
  material.SetColor("_BaseColor", glm::vec4(1.0f));
  struct Skinned {
    engine::Transform* Transform;
    engine::Mesh* Mesh;
    std::unique_ptr<engine::Animator> Animator;
    int Animation = -1;
  };
  std::vector<Skinned> skinned;
  for (int i = 0; i < crowd.spawner->MinerCount(); ++i) {
    engine::SceneObject& o = scene.CreateObject("Skinned");
    auto mesh = std::make_unique<engine::Mesh>();
    mesh->SetVertices(data.Positions);
    mesh->SetNormals(data.Normals);
    mesh->SetColors(data.Colors);
    mesh->SetTriangles(data.Indices);
    engine::Mesh* m = o.AddComponent<engine::MeshFilter>().SetMesh(std::move(mesh));
    auto& r = o.AddComponent<engine::MeshRenderer>();
    r.SetSharedMaterial(&material);
    r.SetCastShadows(false);
    auto animator = std::make_unique<engine::Animator>(miner.Rig);
    for (const engine::AnimationClip& clip : miner.Clips) animator->AddState(clip.Name, &clip);
    skinned.push_back({&o.GetTransform(), m, std::move(animator)});
  }
  std::vector<glm::vec3> positions, normals;
  const auto& names = crowd.spawner->Data()->GPUAnimationFrames;
  const auto animate = [&] {
    const auto& miners = crowd.spawner->Miners();
    const float dt = 1.0f / 60.0f;
    for (size_t i = 0; i < skinned.size(); ++i) {
      const Crowd::CrowdSpawner::Miner& m = miners[i];
      Skinned& s = skinned[i];
      s.Transform->SetPosition({m.Position.x, 0.0f, m.Position.y});
      s.Transform->SetLocalRotation(glm::angleAxis(m.Heading, glm::vec3(0, 1, 0)));
      if (s.Animation != m.Animation) {
        s.Animation = m.Animation;
        s.Animator->Play(names[static_cast<size_t>(m.Animation)].AnimationName, m.AnimationOffset);
      }
      s.Animator->Update(dt * m.AnimationSpeed);
      engine::SkinVertices(data, s.Animator->SkinningMatrices(), positions, &normals);
      s.Mesh->SetVertices(positions);
      s.Mesh->SetNormals(normals);
    }
  };
  auto renderer = MakeRenderer();
  const auto frame = [&] {
    crowd.world.Frames(1);
    animate();
    renderer->BeginFrame();
    renderer->RenderScene(scene);
    renderer->EndFrame();
    glFinish();
  };
  frame();  // uploads every mesh once before the timing starts
  std::vector<double> ms, skinning;
  for (auto _ : state) {
    const auto start = Clock::now();
    crowd.world.Frames(1);
    const auto before = Clock::now();
    animate();
    const auto after = Clock::now();
    renderer->BeginFrame();
    renderer->RenderScene(scene);
    renderer->EndFrame();
    glFinish();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    skinning.push_back(std::chrono::duration<double, std::milli>(after - before).count());
  }
  Report(state, ms);
  std::sort(skinning.begin(), skinning.end());
  state.counters["skinning_median_ms"] = skinning[skinning.size() / 2];
  state.counters["draw_calls"] = renderer->Stats().DrawCalls;
  state.counters["triangles"] = static_cast<double>(renderer->Stats().Triangles);
  renderer.reset();
}
BENCHMARK(BM_CpuSkinnedCrowdRenderedFrame)->Iterations(30)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench_support::RunDrawingBenchmarks(argc, argv);
}
