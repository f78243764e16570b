// The bare loop: the headless runner's frames per wall second with the game scene on an empty
// level, i.e. the engine's and the spine's own cost per frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "apps/borehole/ComponentTypes.h"
#include "apps/borehole/GameApp.h"
#include "engine/app/FrameLoop.h"
#include "engine/core/AssetStore.h"
#include "engine/core/Clock.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "foundation/ServiceLocator.h"

namespace {

void BM_HeadlessFrameEmptyLevel(benchmark::State& state) {
  // The game's assets in a scratch folder whose level list holds only the sample level.
  std::random_device rd;
  const std::filesystem::path root = std::filesystem::temp_directory_path() / ("borehole-loop-" + std::to_string(rd()));
  std::filesystem::copy(BOREHOLE_ASSET_DIR, root, std::filesystem::copy_options::recursive);
  std::ofstream(root / "Config" / "LevelList.json") << R"({"Levels": ["SampleLevel1"]})";

  engine::LogCapture quiet;  // keep the log out of the figures
  engine::Clock clock;
  engine::Random random(1);
  engine::Input input(540, 1170);
  engine::AssetStore assets(root);
  auto store = engine::KeyValueStore::OpenInMemory();
  engine::ComponentRegistry registry;
  borehole::RegisterComponentTypes(registry);
  engine::Runtime runtime{clock, random, input, assets, *store, registry};
  engine::Scene scene(runtime);
  scene.Instantiate(borehole::kGameScenePath);
  engine::FrameLoop loop(scene, clock, input);
  loop.RunFrame(0.0);
  for (int i = 0; i < 10; ++i) loop.RunFrame(1.0 / 60.0);  // through Loading into Playing
  for (auto _ : state) {
    loop.RunFrame(1.0 / 60.0);
    quiet.Clear();
  }
  state.SetItemsProcessed(state.iterations());  // items per second = frames per wall second
  Utilities::ServiceLocator::Clear();
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}
BENCHMARK(BM_HeadlessFrameEmptyLevel);

}  // namespace
