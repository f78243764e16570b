#pragma once

// What a benchmark runs the game on: the run-time services of a phone-sized screen over an asset
// folder, with the game's component types registered and an in-memory save store. A benchmark
// derives from it, builds its scene and its frame loop, and drops them (loop first) before these
// go. Log lines are captured, so a long run prints nothing.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "apps/borehole/ComponentTypes.h"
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

namespace bench_support {

class GameRuntime {
 public:
  // A fixed seed by default: every run of a benchmark plays the same game. A benchmark that plays
  // several games gives each its own.
  explicit GameRuntime(const std::filesystem::path& assetRoot, std::uint64_t seed = 7)
      : random(seed), assets(assetRoot), store(engine::KeyValueStore::OpenInMemory()), runtime{clock,
                                                                                               random,
                                                                                               input,
                                                                                               assets,
                                                                                               *store,
                                                                                               registry} {
    borehole::RegisterComponentTypes(registry);
  }
  GameRuntime(const GameRuntime&) = delete;
  GameRuntime& operator=(const GameRuntime&) = delete;

  engine::LogCapture quiet;
  engine::Clock clock;
  engine::Random random;
  engine::Input input{540, 1170};
  engine::AssetStore assets;
  std::unique_ptr<engine::KeyValueStore> store;
  engine::ComponentRegistry registry;
  engine::Runtime runtime;
  std::unique_ptr<engine::Scene> scene;
  std::unique_ptr<engine::FrameLoop> loop;
};

}  // namespace bench_support
