// The depot's cost per frame with 50 miners on the field: their walk and boxes, the income of
// every box that lands (saved at once, to an in-memory store here), the bubbles, the buy buttons'
// presenters and the balance and income views. Target: under 1 % of a 16.7 ms frame (167 µs).
// The second benchmark adds the null renderer's frame plan, what a window would draw.
#include <benchmark/benchmark.h>

#include "bench/support/GameRuntime.h"
#include "depot/DepotMain.h"
#include "engine/app/FrameLoop.h"
#include "engine/core/AssetStore.h"
#include "engine/core/Clock.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/render/gl/NullRenderer.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"

namespace {

class DepotWithMiners : public bench_support::GameRuntime {
 public:
  explicit DepotWithMiners(int miners) : GameRuntime(BOREHOLE_ASSET_DIR) {
    store->SetString("SAVE_DATA_KEY", "{\"LevelIndex\":0,\"MoneyBalance\":0,\"AddCharacterCurrentLevel\":" +
                                          std::to_string(miners) + "}");
    scene = std::make_unique<engine::Scene>(runtime);
    scene->Load("Scenes/Depot");
    loop = std::make_unique<engine::FrameLoop>(*scene, clock, input);
    // A few seconds in, so every miner is walking and bubbles are in the air.
    for (int i = 0; i < 240; ++i) loop->RunFrame(i == 0 ? 0.0 : 1.0 / 60.0);
  }
  ~DepotWithMiners() {
    loop.reset();
    scene.reset();
  }
  void Frame() { loop->RunFrame(1.0 / 60.0); }
};

void BM_DepotFrame50Miners(benchmark::State& state) {
  DepotWithMiners depot(50);
  const auto* main = depot.scene->FindFirstComponent<Depot::DepotMain>();
  if (!main || main->Miners().size() != 50) {
    state.SkipWithError("the depot did not put 50 miners on the field");
    return;
  }
  const std::int64_t earnedBefore = main->Earned();
  for (auto _ : state) depot.Frame();
  state.counters["boxes_income"] = static_cast<double>(main->Earned() - earnedBefore);
}
BENCHMARK(BM_DepotFrame50Miners)->Unit(benchmark::kMicrosecond);

void BM_DepotFrame50MinersWithFramePlan(benchmark::State& state) {
  DepotWithMiners depot(50);
  engine::NullRenderer renderer;
  renderer.Resize(540, 1170);
  for (auto _ : state) {
    depot.Frame();
    renderer.BeginFrame();
    renderer.RenderScene(*depot.scene);
    renderer.EndFrame();
  }
  state.counters["draw_calls"] = static_cast<double>(renderer.Stats().DrawCalls);
}
BENCHMARK(BM_DepotFrame50MinersWithFramePlan)->Unit(benchmark::kMicrosecond);

}  // namespace
