// What reporting costs the frame thread: queuing an event in Analytics and handing it to both
// services (the analytics row and the attribution row with its callback parameters) until it is
// in the journal's queue. The journal's writer thread does the inserts meanwhile; the time it
// needs to catch up is reported apart, and is not the frame's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>

#include "engine/core/AssetStore.h"
#include "engine/core/Clock.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/telemetry/Telemetry.h"
#include "services/AdjustWrapper.h"
#include "services/Analytics.h"
#include "services/FirebaseAnalytics.h"
#include "services/ServiceComponents.h"

namespace {

using Vornel::HyperCasual::Analytics;

constexpr int kEvents = 10000;

// This thread's CPU seconds: on a busy machine the wall clock also counts time the frame thread
// spent descheduled, which is not what reporting costs it.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_QueueAndJournal10000Events(benchmark::State& state) {
  std::random_device rd;
  const auto dir = std::filesystem::temp_directory_path() / ("borehole-bench-" + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  // A generic token, so every event also becomes an attribution row.
  std::ofstream(dir / "AdKeys.json") << R"({"AdjustGenericEventToken": "bench0token0"})";

  double catchUpSeconds = 0.0;
  double frameSeconds = 0.0;
  double frameCpuSeconds = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(engine::JournalFileIn(dir));
    engine::Clock clock;
    engine::Random random(1);
    engine::Input input(540, 1170);
    engine::AssetStore assets(BOREHOLE_ASSET_DIR);
    engine::ComponentRegistry registry;
    Services::RegisterServiceComponents(registry);
    auto store = engine::KeyValueStore::Open(engine::StoreFileIn(dir));
    engine::Telemetry telemetry(dir, *store, {});
    engine::Runtime runtime{clock, random, input, assets, *store, registry};
    runtime.Reporting = &telemetry;
    engine::Scene scene(runtime);
    auto& object = scene.CreateObject("CpiKit");
    auto& adjust = object.AddComponent<Vornel::HyperCasual::AdjustWrapper>();
    auto& firebase = object.AddComponent<Vornel::HyperCasual::FirebaseAnalytics>();
    adjust.ManualStart();
    telemetry.Journal()->WaitUntilWritten();  // the journal is open: the service is ready
    Analytics analytics(&adjust);
    analytics.SetFirebase(&firebase);
    state.ResumeTiming();

    const auto queued = std::chrono::steady_clock::now();
    const double cpuQueued = ThreadCpuSeconds();
    for (int i = 0; i < kEvents; ++i) {
      analytics.AddEvent(Analytics::EventType::LevelEnd,
                         {Analytics::Param("level_index", static_cast<std::int64_t>(i)),
                          Analytics::Param("total_play_time", 12.5 * i)});
    }

    state.PauseTiming();
    const auto start = std::chrono::steady_clock::now();
    frameSeconds += std::chrono::duration<double>(start - queued).count();
    frameCpuSeconds += ThreadCpuSeconds() - cpuQueued;
    telemetry.Journal()->WaitUntilWritten();
    catchUpSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (telemetry.Journal()->EventsWritten() < 2 * kEvents) state.SkipWithError("events were not journaled");
    telemetry.Shutdown();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
  const double events = static_cast<double>(state.iterations()) * kEvents;
  state.counters["us_per_event"] = frameSeconds * 1e6 / events;
  state.counters["cpu_us_per_event"] = frameCpuSeconds * 1e6 / events;
  state.counters["writer_catch_up_ms"] = catchUpSeconds * 1000.0 / static_cast<double>(state.iterations());
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_QueueAndJournal10000Events)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
