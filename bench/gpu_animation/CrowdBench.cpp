// The crowd scene's costs: draw calls per frame at 1 000 and 10 000 baked miners, the processor's
// time per frame for 10 000 (the spawner's update and the frame plan, what the GL renderer's
// planning costs too), and the median rendered frame at 1 000 miners, 540 x 1170 under the
// software renderer, beside the same crowd skinned on the processor (one animator and one mesh
// per miner, the same levels of detail and the same miners in view, drawn with the lit shader
// culling back faces as the baked one does). Rendered frames report their wall time and the
// processor time of every thread of the process (the software renderer's included).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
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

// The processor time of the whole process (every thread: the software renderer's too), in ms.
double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// A rendered frame's cost: its wall time and the processor time all threads spent on it. On a
// loaded machine the second is the steadier figure: it is the work done, not the wait for a core.
struct FrameTimes {
  std::vector<double> Wall, Cpu;
  template <typename F>
  void Time(F&& frame) {
    const double cpu = ProcessCpuMs();
    const auto start = Clock::now();
    frame();
    Wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    Cpu.push_back(ProcessCpuMs() - cpu);
  }
  void Report(benchmark::State& state) {
    ::Report(state, Wall);
    // The software renderer's rasterising threads (LP_NUM_THREADS; -1 when unset, one a core).
    const char* threads = std::getenv("LP_NUM_THREADS");
    state.counters["lp_threads"] = threads ? std::atof(threads) : -1.0;
    std::sort(Cpu.begin(), Cpu.end());
    state.counters["cpu_median_ms"] = Cpu.empty() ? 0.0 : Cpu[Cpu.size() / 2];
    state.counters["cpu_min_ms"] = Cpu.empty() ? 0.0 : Cpu.front();
  }
};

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

// The miners the spawner counts in view in its last frame: those both rendered frames draw.
double MinersInView(const Crowd::CrowdSpawner& spawner) {
  double n = 0;
  for (int count : spawner.InstancesPerLOD()) n += count;
  return n;
}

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
  FrameTimes times;
  for (auto _ : state) times.Time(frame);
  times.Report(state);
  state.counters["draw_calls"] = renderer->Stats().DrawCalls;
  state.counters["instances"] = renderer->Stats().Instances;
  state.counters["triangles"] = static_cast<double>(renderer->Stats().Triangles);
  state.counters["miners_in_view"] = MinersInView(*crowd.spawner);
  renderer.reset();
}
BENCHMARK(BM_BakedCrowdRenderedFrame)->Arg(0)->Arg(1000)->Iterations(100)->Unit(benchmark::kMillisecond);

// The level-of-detail mesh `mesh` of the baked asset as the processor skins it: its two bone
// influences a vertex (texture-coordinate set 3: bone, weight, bone, weight) as bone weights.
engine::SkinnedMeshData SkinnableLevel(const engine::Mesh& mesh) {
  engine::SkinnedMeshData data;
  data.Positions = mesh.Vertices();
  data.Normals = mesh.Normals();
  data.Colors = mesh.Colors();
  const auto indices = mesh.Triangles(-1);
  data.Indices.assign(indices.begin(), indices.end());
  for (const glm::vec4& b : mesh.UVChannel(3)) {
    data.BoneIndices.emplace_back(static_cast<unsigned>(b.x), static_cast<unsigned>(b.z), 0u, 0u);
    data.BoneWeights.emplace_back(b.y, b.w, 0.0f, 0.0f);
  }
  return data;
}

// The same 1 000 miners skinned on the processor, for as many frames as the baked ones (so both
// end on the same frame of the same walk): each has an animator playing its clip at its
// own speed and offset and a mesh of its own that the skinned pose is written into every frame;
// they stand where the spawner's miners walk. The meshes are the baked asset's levels of detail,
// each miner at the level the spawner chose for him, and only the miners the spawner draws (those
// in view) are skinned and drawn, with the same back-face culling as the baked shader; their
// animators all run, as every miner's clip goes on whether or not he is seen. Each mesh is its
// own draw: skinned vertices are a mesh of their own.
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
  std::vector<engine::SkinnedMeshData> levels;
  for (const auto& lod : crowd.spawner->Data()->GPUAnimationMeshLODSettings)
    levels.push_back(SkinnableLevel(*lod.LODMesh));
  engine::Material material("Closed/Lit");
  material.SetColor("_BaseColor", glm::vec4(1.0f));
  struct Skinned {
    engine::SceneObject* Object;
    engine::Mesh* Mesh;
    std::unique_ptr<engine::Animator> Animator;
    int Animation = -1;
    int Level = -1;
  };
  std::vector<Skinned> skinned;
  for (int i = 0; i < crowd.spawner->MinerCount(); ++i) {
    engine::SceneObject& o = scene.CreateObject("Skinned");
    engine::Mesh* m = o.AddComponent<engine::MeshFilter>().SetMesh(std::make_unique<engine::Mesh>());
    auto& r = o.AddComponent<engine::MeshRenderer>();
    r.SetSharedMaterial(&material);
    r.SetCastShadows(false);
    auto animator = std::make_unique<engine::Animator>(miner.Rig);
    for (const engine::AnimationClip& clip : miner.Clips) animator->AddState(clip.Name, &clip);
    o.SetActive(false);
    skinned.push_back({&o, m, std::move(animator)});
  }
  std::vector<glm::vec3> positions, normals;
  const auto& names = crowd.spawner->Data()->GPUAnimationFrames;
  const auto animate = [&] {
    const auto& miners = crowd.spawner->Miners();
    const std::vector<int>& drawn = crowd.spawner->DrawnLevels();
    const float dt = 1.0f / 60.0f;
    for (size_t i = 0; i < skinned.size(); ++i) {
      const Crowd::CrowdSpawner::Miner& m = miners[i];
      Skinned& s = skinned[i];
      if (s.Animation != m.Animation) {
        s.Animation = m.Animation;
        s.Animator->Play(names[static_cast<size_t>(m.Animation)].AnimationName, m.AnimationOffset);
      }
      s.Animator->Update(dt * m.AnimationSpeed);
      const int level = drawn[i];
      if ((level >= 0) != s.Object->IsActiveSelf()) s.Object->SetActive(level >= 0);
      if (level < 0) continue;
      const engine::SkinnedMeshData& data = levels[static_cast<size_t>(level)];
      if (s.Level != level) {
        s.Level = level;
        s.Mesh->Clear();
        s.Mesh->SetVertices(data.Positions);
        s.Mesh->SetColors(data.Colors);
        s.Mesh->SetTriangles(data.Indices);
      }
      engine::Transform& t = s.Object->GetTransform();
      t.SetPosition({m.Position.x, 0.0f, m.Position.y});
      t.SetLocalRotation(glm::angleAxis(m.Heading, glm::vec3(0, 1, 0)));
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
  FrameTimes times;
  std::vector<double> skinning;
  for (auto _ : state) {
    times.Time([&] {
      crowd.world.Frames(1);
      const auto before = Clock::now();
      animate();
      skinning.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
      renderer->BeginFrame();
      renderer->RenderScene(scene);
      renderer->EndFrame();
      glFinish();
    });
  }
  times.Report(state);
  std::sort(skinning.begin(), skinning.end());
  state.counters["skinning_median_ms"] = skinning[skinning.size() / 2];
  state.counters["draw_calls"] = renderer->Stats().DrawCalls;
  state.counters["instances"] = renderer->Stats().Instances;
  state.counters["triangles"] = static_cast<double>(renderer->Stats().Triangles);
  state.counters["miners_in_view"] = MinersInView(*crowd.spawner);
  renderer.reset();
}
BENCHMARK(BM_CpuSkinnedCrowdRenderedFrame)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench_support::RunDrawingBenchmarks(argc, argv);
}
