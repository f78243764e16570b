#pragma once

// The real default match for the rendering benchmarks: the game's own scene on a scratch copy of
// the assets whose level list holds Level4 only (1 player + 9 AI), played by the autoplay bot
// through the same input path as a finger. The same set-up as bench/game's match benchmarks.
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "apps/borehole/ComponentTypes.h"
#include "apps/borehole/GameApp.h"
#include "bench/support/GameRuntime.h"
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
#include "game/AutoplayPilot.h"
#include "game/Main.h"

namespace render_bench {

class BotMatch : public bench_support::GameRuntime {
 public:
  BotMatch() : BotMatch(ScratchRoot()) {}
  ~BotMatch() {
    input.SetSource(nullptr);
    loop.reset();
    scene.reset();
    Utilities::ServiceLocator::Clear();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  BotMatch(const BotMatch&) = delete;
  BotMatch& operator=(const BotMatch&) = delete;

  // One frame of 1/60 s; log lines are dropped.
  void Frame() {
    loop->RunFrame(1.0 / 60.0);
    quiet.Clear();
  }
  bool Playing() const {
    const auto* main = scene->FindFirstComponent<::Game::Main>();
    return main && main->StateMachine()->EqualsCurrentState(::Game::GameState::Playing);
  }
  // Into the match: through loading and the countdown, then `frames` more.
  void Start(int frames) {
    while (!Playing()) Frame();
    for (int i = 0; i < frames; ++i) Frame();
  }

  std::filesystem::path root;

 private:
  // The runtime is built first, over the scratch copy this match then owns and removes.
  explicit BotMatch(const std::filesystem::path& scratch) : GameRuntime(scratch), root(scratch) {
    scene = std::make_unique<engine::Scene>(runtime);
    scene->Instantiate(borehole::kGameScenePath);
    input.SetSource(std::make_unique<::Game::AutoplayPilot>(*scene, input));
    loop = std::make_unique<engine::FrameLoop>(*scene, clock, input);
    loop->RunFrame(0.0);
  }
  static std::filesystem::path ScratchRoot() {
    std::random_device rd;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("borehole-render-bench-" + std::to_string(rd()));
    std::filesystem::copy(engine::DefaultAssetRoot(), dir, std::filesystem::copy_options::recursive);
    std::ofstream(dir / "Config/LevelList.json") << R"({"Levels": ["Level4"]})";
    return dir;
  }
};

}  // namespace render_bench
