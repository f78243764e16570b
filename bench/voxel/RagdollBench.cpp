// Voxel fighters' bodies, each the ~2 000-voxel miner on a physical rig of 16 driven joints,
// walking in place on a floor, on the headless frame loop (no renderer). One iteration is one frame
// of 0.02 s, so one fixed step: the animators, the joints' drives, the physics step with its
// contacts, and the parts and bones riding the limbs. Counters: the mean and the worst step in this
// thread's CPU time. The parts' and limbs' layers are kept apart as a scene holding fighters does
// (Physics3DSettings). Target: a share of the arena's 3 ms for four fighters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>

#include "bench/support/GameRuntime.h"
#include "engine/animation/AnimatorComponent.h"
#include "engine/app/FrameLoop.h"
#include "engine/core/AssetStore.h"
#include "engine/core/Clock.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/physics3d/BoxCollider.h"
#include "engine/physics3d/Physics3DWorld.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "foundation/ServiceLocator.h"
#include "game/PhysicsRoot.h"
#include "voxel/DestructibleVoxelRagdoll.h"

namespace {

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

class FighterWorld : public bench_support::GameRuntime {
 public:
  explicit FighterWorld(int fighters) : GameRuntime(BOREHOLE_ASSET_DIR) {
    scene = std::make_unique<engine::Scene>(runtime);
    root = &scene->CreateObject("PhysicsRoot").AddComponent<Game::PhysicsRoot>();
    Utilities::ServiceLocator::Register(root, true);
    engine::Physics3DWorld& physics = engine::Physics3DWorld::Of(*scene);
    physics.IgnoreLayerCollision(8, 8);
    physics.IgnoreLayerCollision(8, 9);
    engine::SceneObject& floor = scene->CreateObject("Floor");
    floor.GetTransform().SetPosition({0.0f, -0.25f, 0.0f});
    floor.AddComponent<engine::BoxCollider>().SetSize({20.0f, 0.5f, 20.0f});
    for (int i = 0; i < fighters; ++i) {
      engine::SceneObject& fighter = scene->Instantiate("VoxelFighters/Fighter");
      fighter.GetTransform().SetPosition({-1.5f + 1.0f * static_cast<float>(i), 0.0f, 0.0f});
      auto& body = *fighter.GetComponent<MeshVoxelization::DestructibleVoxelRagdoll>();
      body.Initialize(1.0f, nullptr, nullptr);
      body.Animator()->SetFloat("LowerBodyAnimationSpeedMultiplier", 1.0f);
    }
    loop = std::make_unique<engine::FrameLoop>(*scene, clock, input);
  }
  ~FighterWorld() {
    loop.reset();
    scene.reset();
    Utilities::ServiceLocator::Remove<Game::PhysicsRoot>();
  }
  void Step() { loop->RunFrame(steps++ == 0 ? 0.0 : 0.02); }

  Game::PhysicsRoot* root = nullptr;
  int steps = 0;
};

void BM_FightersWalkingOneFixedStep(benchmark::State& state) {
  FighterWorld world(static_cast<int>(state.range(0)));
  for (int i = 0; i < 60; ++i) world.Step();  // standing, the walk under way
  double worst = 0.0, total = 0.0;
  long steps = 0;
  for (auto _ : state) {
    const double start = ThreadCpuMs();
    world.Step();
    const double ms = ThreadCpuMs() - start;
    worst = std::max(worst, ms);
    total += ms;
    ++steps;
  }
  state.counters["mean_step_ms"] = steps ? total / static_cast<double>(steps) : 0.0;
  state.counters["worst_step_ms"] = worst;
}
BENCHMARK(BM_FightersWalkingOneFixedStep)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace
