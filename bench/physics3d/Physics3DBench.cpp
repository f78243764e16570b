// One fixed step of the 3D world with the pieces of shattered diggers in flight: each piece a
// small box with its own body, given a random impulse and torque as a dying digger gives them,
// falling under gravity, hitting each other and a floor.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "engine/physics3d/BoxCollider.h"
#include "engine/physics3d/Physics3DWorld.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/scene/SceneObject.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::ForceMode;

struct Shatter {
  testing_support::TestWorld world;
  engine::Physics3DWorld* physics = nullptr;
  std::vector<engine::Rigidbody*> pieces;
  std::mt19937 rng{7};

  Shatter(int count, bool floor) {
    engine::Scene& scene = world.GetScene();
    physics = &engine::Physics3DWorld::Of(scene);
    if (floor) {
      engine::SceneObject& f = scene.CreateObject("floor");
      f.GetTransform().SetPosition({0, -3, 0});
      f.AddComponent<engine::BoxCollider>().SetSize({60, 1, 60});
    }
    // Pieces of one digger sit in a small cluster, so they collide as they fly apart.
    for (int i = 0; i < count; ++i) {
      engine::SceneObject& o = scene.CreateObject("piece");
      auto& body = o.AddComponent<engine::Rigidbody>();
      o.AddComponent<engine::BoxCollider>().SetSize(glm::vec3(0.3f));
      pieces.push_back(&body);
    }
    Explode();
  }

  void Explode() {
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const int side = 5;
    for (size_t i = 0; i < pieces.size(); ++i) {
      engine::Rigidbody& body = *pieces[i];
      const int x = static_cast<int>(i) % side, y = static_cast<int>(i) / side % side,
                z = static_cast<int>(i) / (side * side);
      body.GetTransform().SetPosition(glm::vec3(x, y, z) * 0.32f);
      body.SetVelocity(glm::vec3(0.0f));
      body.SetAngularVelocity(glm::vec3(0.0f));
      body.AddForce({u(rng) * 3, 4 + u(rng) * 2, u(rng) * 3}, ForceMode::Impulse);
      body.AddTorque({u(rng), u(rng), u(rng)}, ForceMode::Force);
    }
  }
};

// Steps per explosion: about the two seconds the pieces live before they are removed.
constexpr int kLifeSteps = 100;

void BM_Step_PiecesFlying(benchmark::State& state) {
  Shatter shatter(static_cast<int>(state.range(0)), state.range(1) != 0);
  int steps = 0;
  for (auto _ : state) {
    shatter.physics->FixedStep(0.02f);
    if (++steps % kLifeSteps == 0) {
      state.PauseTiming();
      shatter.Explode();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["pairs"] = static_cast<double>(shatter.physics->TouchingPairCount());
}
BENCHMARK(BM_Step_PiecesFlying)
    ->ArgNames({"pieces", "floor"})
    ->Args({100, 0})
    ->Args({100, 1})
    ->Args({400, 1})
    ->Unit(benchmark::kMicrosecond);

// Making and destroying the pieces of one digger (death, then removal two seconds later).
void BM_CreateAndDestroy100Pieces(benchmark::State& state) {
  testing_support::TestWorld world;
  engine::Scene& scene = world.GetScene();
  engine::Physics3DWorld::Of(scene);
  for (auto _ : state) {
    engine::SceneObject& root = scene.CreateObject("fracture");
    for (int i = 0; i < 100; ++i) {
      engine::SceneObject& o = scene.CreateObject("piece", &root.GetTransform());
      // Laid out as the pieces of one digger are: side by side, not all in one place.
      o.GetTransform().SetLocalPosition(glm::vec3(i % 5, i / 5 % 5, i / 25) * 0.32f);
      o.AddComponent<engine::Rigidbody>();
      o.AddComponent<engine::BoxCollider>().SetSize(glm::vec3(0.3f));
    }
    scene.DestroyImmediate(root);
  }
}
BENCHMARK(BM_CreateAndDestroy100Pieces)->Unit(benchmark::kMicrosecond);

}  // namespace
