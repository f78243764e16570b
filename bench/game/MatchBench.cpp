// The match's simulation cost: one frame of a default match (1 player + 9 AI), one frame of a
// crowded one (1 + 99 AI on a 16 x 16 field of containers), and a whole 120 s match headless with
// the autoplay bot. Times are wall time of the simulation only (no rendering).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "apps/borehole/ComponentTypes.h"
#include "apps/borehole/GameApp.h"
#include "engine/app/FrameLoop.h"
#include "engine/core/AssetStore.h"
#include "engine/core/Clock.h"
#include "engine/core/Json.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "foundation/ServiceLocator.h"
#include "game/AutoplayPilot.h"
#include "game/Main.h"
#include "engine/render/gl/NullRenderer.h"

namespace {

// The game's assets in a scratch folder, with a level list of the benchmark's choosing.
class ScratchAssets {
 public:
  ScratchAssets() {
    std::random_device rd;
    root = std::filesystem::temp_directory_path() / ("borehole-bench-" + std::to_string(rd()));
    std::filesystem::copy(BOREHOLE_ASSET_DIR, root, std::filesystem::copy_options::recursive);
  }
  ~ScratchAssets() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  void Write(const std::string& relative, const std::string& text) const {
    std::ofstream(root / relative) << text;
  }
  std::filesystem::path root;
};

// One game: the scene and everything it runs on, played by the bot.
class Game {
 public:
  explicit Game(const std::filesystem::path& assetRoot)
      : assets(assetRoot), store(engine::KeyValueStore::OpenInMemory()), runtime{clock, random, input, assets, *store, registry} {
    borehole::RegisterComponentTypes(registry);
    scene = std::make_unique<engine::Scene>(runtime);
    scene->Instantiate(borehole::kGameScenePath);
    input.SetSource(std::make_unique<::Game::AutoplayPilot>(*scene, input));
    loop = std::make_unique<engine::FrameLoop>(*scene, clock, input);
    loop->RunFrame(0.0);
  }
  ~Game() {
    input.SetSource(nullptr);
    loop.reset();
    scene.reset();
    Utilities::ServiceLocator::Clear();
  }
  void Frame() { loop->RunFrame(1.0 / 60.0); }
  bool Playing() const {
    const auto* main = scene->FindFirstComponent<::Game::Main>();
    return main && main->StateMachine()->EqualsCurrentState(::Game::GameState::Playing);
  }

  engine::LogCapture quiet;
  engine::Clock clock;
  engine::Random random{7};
  engine::Input input{540, 1170};
  engine::AssetStore assets;
  std::unique_ptr<engine::KeyValueStore> store;
  engine::ComponentRegistry registry;
  engine::Runtime runtime;
  std::unique_ptr<engine::Scene> scene;
  std::unique_ptr<engine::FrameLoop> loop;
};

void PlayFrames(benchmark::State& state, const std::filesystem::path& root) {
  Game game(root);
  while (!game.Playing()) game.Frame();
  for (int i = 0; i < 60; ++i) game.Frame();  // into the match, past the opening rush
  for (auto _ : state) {
    game.Frame();
    game.quiet.Clear();
    if (!game.Playing()) {
      state.PauseTiming();
      while (!game.Playing()) game.Frame();
      state.ResumeTiming();
    }
  }
}

// 1 player + 9 AI: the shipped Level4.
void BM_DefaultMatchFrame(benchmark::State& state) {
  ScratchAssets assets;
  assets.Write("Config/LevelList.json", R"({"Levels": ["Level4"]})");
  PlayFrames(state, assets.root);
}
BENCHMARK(BM_DefaultMatchFrame)->Unit(benchmark::kMicrosecond);

// 1 player + 99 AI on a 16 x 16 field of 8 x 8 containers.
void BM_CrowdedMatchFrame(benchmark::State& state) {
  ScratchAssets assets;
  engine::Json mine = engine::ParseJson(engine::AssetStore(assets.root).LoadText("Config/MineBlock"), "MineBlock");
  mine["_containerColNum"] = 16;
  mine["_containerRowNum"] = 16;
  mine["_keepContainerNum"] = 6;
  mine["_limitEdgeContainerNum"] = 4;
  assets.Write("Config/MineBlock.json", mine.dump());
  engine::Json level = engine::ParseJson(engine::AssetStore(assets.root).LoadText("Levels/Level1"), "Level1");
  engine::Json children = engine::Json::array();
  for (const auto& child : level["children"]) {
    if (child.value("template", "").find("EnemyDigger") == std::string::npos) children.push_back(child);
  }
  for (auto& child : children) {
    if (child.value("name", "") == "Player") child["position"] = {64, 64, 0};
  }
  for (int i = 0; i < 99; ++i) {
    children.push_back({{"template", "Prefabs/Diggers/EnemyDigger"}, {"name", "Enemy" + std::to_string(i)},
                        {"position", {8 + (i % 10) * 11.5, 8 + (i / 10) * 11.5, 0}}});
  }
  level["children"] = children;
  level["name"] = "Crowded";
  assets.Write("Levels/Crowded.json", level.dump());
  assets.Write("Config/LevelList.json", R"({"Levels": ["Crowded"]})");
  PlayFrames(state, assets.root);
}
BENCHMARK(BM_CrowdedMatchFrame)->Unit(benchmark::kMicrosecond);

// A whole 120 s match (7200 frames), played by the bot from set-up to the end. Real-time factor:
// 120 s divided by the time reported.
void BM_WholeMatch(benchmark::State& state) {
  ScratchAssets assets;
  assets.Write("Config/LevelList.json", R"({"Levels": ["Level4"]})");
  for (auto _ : state) {
    state.PauseTiming();
    {
      Game game(assets.root);
      state.ResumeTiming();
      for (int i = 0; i < 7200 + 10; ++i) game.Frame();
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WholeMatch)->Unit(benchmark::kMillisecond)->Iterations(3);

// What drawing a frame of the default match costs the GPU, counted by the null renderer (the same
// plan the OpenGL renderer draws): draw calls and texture uploads per frame, averaged over the
// frames of one match's first 20 s. Stable across machines; the time is the planning's only.
void BM_DefaultMatchDrawCounts(benchmark::State& state) {
  ScratchAssets assets;
  assets.Write("Config/LevelList.json", R"({"Levels": ["Level4"]})");
  Game game(assets.root);
  engine::NullRenderer renderer;
  renderer.Resize(540, 1170);
  while (!game.Playing()) game.Frame();
  double draws = 0.0, uploads = 0.0, frames = 0.0;
  int maxDraws = 0;
  for (auto _ : state) {
    game.Frame();
    renderer.BeginFrame();
    renderer.RenderScene(*game.scene);
    renderer.EndFrame();
    draws += renderer.Stats().DrawCalls;
    uploads += renderer.Stats().TextureUploads;
    maxDraws = std::max(maxDraws, renderer.Stats().DrawCalls);
    frames += 1.0;
    game.quiet.Clear();
  }
  state.counters["draw_calls"] = draws / frames;
  state.counters["max_draw_calls"] = maxDraws;
  state.counters["texture_uploads"] = uploads / frames;
}
BENCHMARK(BM_DefaultMatchDrawCounts)->Unit(benchmark::kMicrosecond)->Iterations(1200);

}  // namespace
