#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/app/FrameLoop.h"
#include "engine/core/AssetStore.h"
#include "engine/core/Clock.h"
#include "engine/core/Json.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/telemetry/Telemetry.h"
#include "services/ServiceComponents.h"
#include "tests/support/TestWorld.h"

namespace testing_support {

// A headless scene whose runtime has the reporting services, on a save store and journal in a
// temporary data folder. Run() starts a run of the program (a fresh scene and telemetry over the
// same folder); a second Run() is the next start of the game on that device.
class ReportingWorld {
 public:
  explicit ReportingWorld(std::filesystem::path assetRoot = engine::DefaultAssetRoot()) : assets(std::move(assetRoot)) {
    Services::RegisterServiceComponents(registry);
  }
  ~ReportingWorld() { Stop(); }

  // The data folder's AdKeys.json, read by the next run's keys.
  void WriteKeys(const std::string& json) { dir.Write("AdKeys.json", json); }

  engine::Scene& Run(engine::TelemetrySettings settings = {}) {
    Stop();
    store = engine::KeyValueStore::Open(engine::StoreFileIn(dir.Path()));
    settings.DeviceIdSeed = 7;
    telemetry = std::make_unique<engine::Telemetry>(dir.Path(), *store, settings);
    runtime = std::make_unique<engine::Runtime>(engine::Runtime{clock, random, input, assets, *store, registry});
    runtime->Reporting = telemetry.get();
    // The journal opens on its own thread; tests start from an open one, as a game does a few
    // frames in.
    if (telemetry->Journal()) telemetry->Journal()->WaitUntilWritten();
    scene = std::make_unique<engine::Scene>(*runtime);
    loop = std::make_unique<engine::FrameLoop>(*scene, clock, input);
    framesRun = 0;
    return *scene;
  }
  void Stop() {
    loop.reset();
    scene.reset();
    if (telemetry) telemetry->Shutdown();
    telemetry.reset();
    runtime.reset();
    store.reset();
  }
  void Frames(int count, double frameLength = 1.0 / 60.0) {
    for (int i = 0; i < count; ++i) loop->RunFrame(framesRun++ == 0 ? 0.0 : frameLength);
  }

  // The journal's rows of one service (every row with an empty service), once all is written.
  std::vector<engine::JournalRow> Journal(const std::string& service = "") {
    if (telemetry && telemetry->Journal()) telemetry->Journal()->WaitUntilWritten();
    std::vector<engine::JournalRow> rows;
    for (engine::JournalRow& row : engine::JournalDatabase(engine::JournalFileIn(dir.Path())).All()) {
      if (service.empty() || row.Service == service) rows.push_back(std::move(row));
    }
    return rows;
  }
  std::vector<std::string> Names(const std::string& service) {
    std::vector<std::string> names;
    for (const auto& row : Journal(service)) names.push_back(row.Name);
    return names;
  }
  // "event_name" of each attribution row that has one, in order.
  std::vector<std::string> AttributionEventNames() {
    std::vector<std::string> names;
    for (const auto& row : Journal("attribution")) {
      const engine::Json params = engine::Json::parse(row.Params);
      if (params.contains("event_name")) names.push_back(params["event_name"].get<std::string>());
    }
    return names;
  }

  TempDir dir;
  engine::Clock clock;
  engine::Random random{1};
  engine::Input input{1080, 1920};
  engine::AssetStore assets;
  engine::ComponentRegistry registry;
  std::unique_ptr<engine::KeyValueStore> store;
  std::unique_ptr<engine::Telemetry> telemetry;
  std::unique_ptr<engine::Runtime> runtime;
  std::unique_ptr<engine::Scene> scene;
  std::unique_ptr<engine::FrameLoop> loop;
  int framesRun = 0;
};

}  // namespace testing_support
