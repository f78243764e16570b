// Destructible voxel models under fire and at rest, on the headless frame loop (no renderer).
//
// Blasts: one blast of the arena's settings on the middle of a prepared model standing on a floor
// (the ~2 000-voxel miner, playing its idle clip, or a prop), then the 120 frames after it: the
// damage, the breaks (bones and neighbours following), the loose parts' physics, their timers.
// Target: the worst of those frames under 4 ms. Each iteration builds a fresh scene outside the
// timing; the counters give the worst and the mean frame over all iterations, in this thread's CPU
// time (and the worst in wall time too).
//
// Idle: the arena with 8 miners and 6 props, nothing hit; one frame per iteration. Target: under
// 1 ms a frame.
//
// Fight: the arena scene as it ships (Scenes/Arena: 4 fighters of ~2 000 voxels and 15 driven
// joints each, on two sides, with the dummy, the props and the turret), the player's fighter
// played by the autoplay bot, the others by their brains; the 10 simulated seconds after the first
// (600 frames) of each iteration, a fresh scene and seed per iteration. Target: under 3 ms of
// simulation a frame; the counters give the median and the worst frame (this thread's CPU time)
// and the parts broken. A frame in which a round ended and the next one's fighters were made is
// the scene's set-up, not the fight: it is left out of those and counted apart (round_restarts,
// worst_restart_frame_ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

#include "apps/borehole/ArenaAutoplay.h"
#include "apps/borehole/VoxelArena.h"
#include "bench/support/GameRuntime.h"
#include "engine/app/FrameLoop.h"
#include "engine/physics3d/BoxCollider.h"
#include "engine/scene/Scene.h"
#include "voxel/Character.h"
#include "voxel/DestructibleVoxelMesh.h"
#include "voxel/DestructibleVoxelParts.h"
#include "voxel/DestructibleVoxelSkinnedMesh.h"

namespace {

using Placement = borehole::VoxelArena::Placement;

// This thread's CPU time in milliseconds: on a shared machine a frame's wall time also counts the
// time other programs held the core, which says nothing about the frame.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

class ArenaWorld : public bench_support::GameRuntime {
 public:
  ArenaWorld() : GameRuntime(BOREHOLE_ASSET_DIR) {
    scene = std::make_unique<engine::Scene>(runtime);
    engine::SceneObject& floor = scene->CreateObject("Floor");
    floor.GetTransform().SetPosition({0.0f, -0.25f, 2.0f});
    floor.GetTransform().SetLocalScale({12.0f, 0.5f, 16.0f});
    floor.AddComponent<engine::BoxCollider>();
    arena = &scene->CreateObject("Arena").AddComponent<borehole::VoxelArena>();
    loop = std::make_unique<engine::FrameLoop>(*scene, clock, input);
  }
  ~ArenaWorld() {
    loop.reset();
    scene.reset();
  }
  void Frame() { loop->RunFrame(frames++ == 0 ? 0.0 : 1.0 / 60.0); }

  borehole::VoxelArena* arena = nullptr;
  int frames = 0;
};

// Where a tap on the model's middle lands: the centre of the part nearest the model's centre.
glm::vec3 HitPoint(const MeshVoxelization::DestructibleVoxelMesh& mesh) {
  glm::vec3 sum(0.0f);
  for (const auto* part : mesh.AliveVoxelParts()) sum += part->WorldCenterPosition();
  const glm::vec3 centre = sum / static_cast<float>(std::max<size_t>(1, mesh.AliveVoxelParts().size()));
  glm::vec3 best = centre;
  float bestDistance = 1e9f;
  for (const auto* part : mesh.AliveVoxelParts()) {
    const float d = glm::length(part->WorldCenterPosition() - centre);
    if (d < bestDistance) {
      bestDistance = d;
      best = part->WorldCenterPosition();
    }
  }
  return best;
}

void RunBlast(benchmark::State& state, bool miner, const char* model) {
  double worst = 0.0, total = 0.0, worstWall = 0.0;
  long frames = 0;
  int voxels = 0, broken = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto world = std::make_unique<ArenaWorld>();
    MeshVoxelization::DestructibleVoxelMesh* mesh =
        miner ? static_cast<MeshVoxelization::DestructibleVoxelMesh*>(
                    &world->arena->AddMiner(Placement{model, {}, 180.0f}))
              : &world->arena->AddProp(Placement{model, {}, 0.0f});
    for (int i = 0; i < 30; ++i) world->Frame();  // settled, idle playing
    voxels = mesh->DefaultVoxelsCount();
    const glm::vec3 at = HitPoint(*mesh);
    state.ResumeTiming();
    for (int i = 0; i <= 120; ++i) {
      const auto start = std::chrono::steady_clock::now();
      const double cpuStart = ThreadCpuMs();
      if (i == 0) world->arena->Blast(at);
      world->Frame();
      const double ms = ThreadCpuMs() - cpuStart;
      worstWall = std::max(
          worstWall,
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      worst = std::max(worst, ms);
      total += ms;
      ++frames;
    }
    state.PauseTiming();
    broken = world->arena->BrokenPartsCount();
    world.reset();
    state.ResumeTiming();
  }
  state.counters["worst_frame_ms"] = worst;
  state.counters["worst_frame_wall_ms"] = worstWall;
  state.counters["mean_frame_ms"] = frames ? total / static_cast<double>(frames) : 0.0;
  state.counters["voxels"] = voxels;
  state.counters["broken_parts"] = broken;
}

void BM_BlastOnMinerThen120Frames(benchmark::State& state) {
  RunBlast(state, true, "Miner");
}
BENCHMARK(BM_BlastOnMinerThen120Frames)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_BlastOnPropThen120Frames(benchmark::State& state) {
  RunBlast(state, false, "RockPillar");
}
BENCHMARK(BM_BlastOnPropThen120Frames)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ArenaIdle8Miners6Props(benchmark::State& state) {
  ArenaWorld world;
  const char* props[] = {"Crate", "RockPillar", "LanternPost", "Crate", "RockPillar", "LanternPost"};
  for (int i = 0; i < 6; ++i) {
    world.arena->AddProp(Placement{props[i], {-2.5f + static_cast<float>(i), 0.1f, -1.0f}, 0.0f});
  }
  for (int i = 0; i < 8; ++i) {
    world.arena->AddMiner(Placement{"Miner", {-2.8f + 0.8f * static_cast<float>(i), 0.02f, 1.5f}, 180.0f});
  }
  for (int i = 0; i < 60; ++i) world.Frame();
  for (auto _ : state) world.Frame();
  int voxels = 0;
  for (const auto* mesh : world.arena->Meshes()) voxels += mesh->DefaultVoxelsCount();
  state.counters["voxels"] = voxels;
  state.counters["broken_parts"] = world.arena->BrokenPartsCount();
}
BENCHMARK(BM_ArenaIdle8Miners6Props)->Unit(benchmark::kMicrosecond);

// The shipped arena scene on the headless loop, seeded.
class FightWorld : public bench_support::GameRuntime {
 public:
  explicit FightWorld(std::uint64_t seed) : GameRuntime(BOREHOLE_ASSET_DIR, seed) {
    scene = std::make_unique<engine::Scene>(runtime);
    scene->Load("Scenes/Arena");
    arena = scene->FindFirstComponent<borehole::VoxelArena>();
    input.SetSource(std::make_unique<borehole::ArenaAutoplay>(*scene, input));
    loop = std::make_unique<engine::FrameLoop>(*scene, clock, input);
  }
  ~FightWorld() {
    input.SetSource(nullptr);
    loop.reset();
    scene.reset();
  }
  void Frame() { loop->RunFrame(frames++ == 0 ? 0.0 : 1.0 / 60.0); }

  borehole::VoxelArena* arena = nullptr;
  int frames = 0;
};

void BM_ArenaFight4Fighters(benchmark::State& state) {
  // The frames of the fight; a frame in which a round ended and the scene made the next one's
  // fighters is counted apart (it is the scene's set-up, not the fight).
  std::vector<double> frameMs;
  double worstWall = 0.0, worstRestart = 0.0;
  int broken = 0, fighters = 0, voxels = 0, restarts = 0;
  std::uint64_t seed = 1;
  for (auto _ : state) {
    state.PauseTiming();
    auto world = std::make_unique<FightWorld>(seed++);
    for (int i = 0; i < 60; ++i) world->Frame();  // standing, the first swings
    const int brokenBefore = world->arena->FighterPartsBroken();
    state.ResumeTiming();
    for (int i = 0; i < 600; ++i) {
      const auto start = std::chrono::steady_clock::now();
      const double cpuStart = ThreadCpuMs();
      const int roundsBefore = world->arena->RoundsStarted();
      world->Frame();
      const double ms = ThreadCpuMs() - cpuStart;
      if (world->arena->RoundsStarted() != roundsBefore) {
        ++restarts;
        worstRestart = std::max(worstRestart, ms);
        continue;
      }
      frameMs.push_back(ms);
      worstWall = std::max(
          worstWall,
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.PauseTiming();
    broken += world->arena->FighterPartsBroken() - brokenBefore;
    fighters = static_cast<int>(world->arena->Fighters().size());
    voxels = 0;
    for (const auto& fighter : world->arena->Fighters()) {
      if (const auto* mesh = fighter.Character->ControlDestructibleVoxelSkinnedMesh())
        voxels += mesh->DefaultVoxelsCount();
    }
    world.reset();
    state.ResumeTiming();
  }
  std::sort(frameMs.begin(), frameMs.end());
  state.counters["median_frame_ms"] = frameMs.empty() ? 0.0 : frameMs[frameMs.size() / 2];
  state.counters["p99_frame_ms"] = frameMs.empty() ? 0.0 : frameMs[frameMs.size() * 99 / 100];
  state.counters["worst_frame_ms"] = frameMs.empty() ? 0.0 : frameMs.back();
  state.counters["worst_frame_wall_ms"] = worstWall;
  state.counters["round_restarts"] = restarts;
  state.counters["worst_restart_frame_ms"] = worstRestart;
  state.counters["fighters"] = fighters;
  state.counters["fighter_voxels"] = voxels;
  state.counters["parts_broken_per_iteration"] =
      state.iterations() > 0 ? static_cast<double>(broken) / static_cast<double>(state.iterations()) : 0.0;
}
BENCHMARK(BM_ArenaFight4Fighters)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
