#include "apps/borehole/GameApp.h"

#include <chrono>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>

#include <fmt/format.h>

#include "apps/borehole/ComponentTypes.h"
#include "apps/borehole/SceneAutoplay.h"
#include "apps/borehole/VoxelArena.h"
#include "engine/app/FrameLoop.h"
#include "engine/audio/AudioDevice.h"
#include "engine/app/HeadlessRunner.h"
#include "engine/app/RunReport.h"
#include "engine/core/AssetStore.h"
#include "engine/core/Clock.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedPointerSource.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneCatalog.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/telemetry/JournalDatabase.h"
#include "engine/telemetry/Telemetry.h"
#include "engine/ui/SceneMenu.h"
#include "engine/window/WindowedRunner.h"
#include "game/Main.h"
#include "services/AdKeysSettings.h"
#include "services/ResolutionOptimizer.h"
#include "sound/SoundManager.h"

namespace borehole {

namespace {

std::filesystem::path DataDirOf(const std::filesystem::path& given) {
  return given.empty() ? engine::DefaultDataDir() : given;
}

// Keeps a sink registered for exactly the scope of a run.
class ScopedSink {
 public:
  explicit ScopedSink(engine::LogSink& sink) : _sink(sink) { engine::Log::AddSink(&_sink); }
  ~ScopedSink() { engine::Log::RemoveSink(&_sink); }
  ScopedSink(const ScopedSink&) = delete;
  ScopedSink& operator=(const ScopedSink&) = delete;

 private:
  engine::LogSink& _sink;
};

// Gives the scene's content the corner menu of scenes; again after every load, since a load
// replaces every root object, the menu's too.
void AddSceneMenu(engine::Scene& scene, const engine::SceneCatalog& catalog) {
  std::vector<engine::SceneMenu::Entry> entries;
  for (const std::string& name : catalog.Names()) entries.push_back({name, *catalog.PathOf(name)});
  auto menu = std::make_unique<engine::SceneMenu>();
  // The list is set before the menu wakes and builds its buttons.
  menu->SetScenes(std::move(entries), scene.LoadedPath());
  scene.CreateObject("SceneMenu").Attach(std::move(menu), /*awake=*/true);
}

// ---- the steps of a run ----

// The save store of the data folder; null (the reason printed) when it cannot be opened. The game
// starts whatever state the store is in: a store it cannot write is said once in the log and play
// goes on without saving.
std::unique_ptr<engine::KeyValueStore> OpenStore(const RunOptions& options) {
  engine::KeyValueStoreOptions storeOptions;
  storeOptions.KeepRunningWithoutSaving = true;
  try {
    return engine::KeyValueStore::Open(engine::StoreFileIn(DataDirOf(options.DataDir)), storeOptions);
  } catch (const engine::KeyValueStoreError& e) {
    std::cerr << "borehole: " << e.what() << '\n';
    return nullptr;
  }
}

// Reads --input into the pointer and settles the run's seed: --seed, else the recording's own,
// else a fresh one (logged, so the run can be repeated). Returns the process's exit code on an
// error, nothing otherwise.
std::optional<int> ReadInputAndSeed(const RunOptions& options, engine::Input& input, std::uint64_t& seed) {
  std::optional<std::uint64_t> givenSeed = options.Seed;
  if (!options.InputFile.empty()) {
    engine::PointerScript script;
    try {
      script = engine::ReadPointerScriptFile(options.InputFile);
    } catch (const engine::InputScriptError& e) {
      std::cerr << "borehole: --input " << e.what() << '\n';
      return 2;
    }
    // A recorded session carries the run it belongs to. Another seed would replay the same hand
    // over a different mine, which is never what a replay means, so that is refused; another
    // screen is the caller's explicit choice and wins.
    if (script.Seed && givenSeed && *script.Seed != *givenSeed) {
      std::cerr << "borehole: --input " << options.InputFile << " was recorded with seed " << *script.Seed
                << " but --seed is " << *givenSeed << "; leave out --seed to replay it\n";
      return 2;
    }
    if (script.Seed) givenSeed = script.Seed;
    if (script.Screen && !options.ScreenGiven) input.SetScreenSize(script.Screen->x, script.Screen->y);
    input.SetMouseDesktop(script.Pointer == engine::ScriptPointer::Mouse);
    input.SetSource(std::make_unique<engine::ScriptedPointerSource>(std::move(script.Events), script.Pointer));
  }
  seed = givenSeed ? *givenSeed : std::random_device{}();
  engine::Log::Info("[borehole] seed: " + std::to_string(seed));
  return std::nullopt;
}

// The engine services a scene runs on, owned together for the length of the run.
struct GameRuntime {
  GameRuntime(std::uint64_t seed, engine::AssetStore& assets, engine::Input& input, engine::KeyValueStore& store)
      : random(seed), runtime{clock, random, input, assets, store, registry} {
    RegisterComponentTypes(registry);
  }
  engine::Clock clock;
  engine::Random random;
  engine::ComponentRegistry registry;
  engine::Runtime runtime;
};

// The run's sound: the audio output and what --mute and --sound-log ask of every scene it loads.
// Headless runs mix on the loopback device, frame by frame with the virtual clock; a window plays
// on the default device; without either the game runs silent (one warning says so). It must
// outlive the scene: every source and clip of the scene dies before the device.
class RunSound {
 public:
  // False, with the reason printed, when the sound log cannot be written.
  bool Open(const RunOptions& options, const engine::Clock& clock) {
    _mute = options.Mute;
    _clock = &clock;
    _device = engine::OpenAudioOutput(options.Headless);
    if (options.SoundLogFile.empty()) return true;
    _log.open(options.SoundLogFile, std::ios::trunc);
    if (!_log) std::cerr << "borehole: cannot write --sound-log " << options.SoundLogFile.string() << '\n';
    return static_cast<bool>(_log);
  }
  // Follows the scene's loads: after each, the new content's sound manager is muted or logged.
  void Follow(engine::Scene& scene) {
    _afterLoads = scene.OnLoaded.Subscribe([this, &scene](engine::SceneObject&) { Hook(scene); });
  }

 private:
  void Hook(engine::Scene& scene) {
    _started.Reset();
    auto* sound = scene.FindFirstComponent<Sound::SoundManager>();
    if (!sound) return;
    if (_mute) sound->SetMuted(true);
    if (!_log.is_open()) return;
    _started = sound->OnSoundStarted.Subscribe([this](const Sound::StartedSound& started) {
      _log << _clock->FrameCount() << ' ' << started.ChannelName << ' ' << started.ClipName << ' '
           << fmt::format("{:.1f}", started.Volume) << '\n';
    });
  }

  bool _mute = false;
  const engine::Clock* _clock = nullptr;
  std::unique_ptr<engine::AudioDevice> _device;
  std::ofstream _log;
  engine::EventSubscription _afterLoads;
  engine::EventSubscription _started;
};

// The reporting services, for the whole run, from the deployment settings (the keys file; a
// malformed one is reported by the keys class, and means no collector).
std::unique_ptr<engine::Telemetry> StartTelemetry(const RunOptions& options, const engine::AssetStore& assets,
                                                  engine::KeyValueStore& store, std::uint64_t seed) {
  std::string settingsError;
  const auto adSettings = Vornel::HyperCasual::ReadAdKeysSettings(assets, DataDirOf(options.DataDir), settingsError);
  engine::TelemetrySettings settings;
  if (adSettings) {
    settings.CollectorUrl = adSettings->CollectorUrl;
    settings.OptOut = adSettings->AnalyticsOptOut;
  }
  // A seeded run repeats line for line, the attribution's device id included.
  settings.DeviceIdSeed = seed;
  return std::make_unique<engine::Telemetry>(DataDirOf(options.DataDir), store, settings);
}

// The scene the run plays, as --scene named it.
struct ChosenScene {
  const engine::SceneCatalog& Catalog;
  std::string Path;
  std::string Name;
};

// What playing the scene gave: the exit code, the run's figures and one record per match.
struct PlayedRun {
  int ExitCode = 0;
  engine::RunStats Stats;
  engine::Json Matches = engine::Json::array();
  // The arena fight's rounds, winners and breaks; null for every other scene.
  engine::Json Arena;
};

engine::RunStats RunHeadless(const RunOptions& options, const ChosenScene& chosen, engine::Scene& scene,
                             GameRuntime& game, engine::Input& input) {
  if (options.Autoplay) input.SetSource(MakeSceneAutoplay(chosen.Name, scene, input));
  engine::VirtualTimeSource virtualTime;
  engine::FrameLoop loop(scene, game.clock, input);
  engine::HeadlessRunner runner(loop, virtualTime);
  // A level that cannot load leaves the game in Loading for good: stop, and PlayScene says why.
  // Once a simulated second is often enough to look, and the look walks the scene.
  std::int64_t frames = 0;
  return runner.Run({options.Frames, options.Seconds, 60.0}, [&scene, &frames] {
    if (++frames % 60 != 1) return false;
    const auto* main = scene.FindFirstComponent<Game::Main>();
    return main && !main->LevelLoadError().empty();
  });
}

int RunInWindow(const RunOptions& options, const ChosenScene& chosen, engine::Scene& scene, GameRuntime& game,
                engine::Input& input, std::uint64_t seed, std::chrono::steady_clock::time_point processStart,
                engine::RunStats& stats) {
  auto* optimizer = scene.FindFirstComponent<Services::ResolutionOptimizer>();
  engine::WindowedOptions window;
  window.Window.Width = options.ScreenWidth;
  window.Window.Height = options.ScreenHeight;
  window.Window.Hidden = !options.ScreenshotFile.empty();
  window.Frames = options.Frames;
  window.ScreenshotFile = options.ScreenshotFile;
  window.Preset = options.Preset;
  window.StartTime = processStart;
  window.RecordFile = options.RecordFile;
  window.RecordSeed = seed;
  if (options.Autoplay) {
    // The bot replaces the window's pointer once the runner has installed it.
    window.PointerOverride = [&scene, &input, &chosen]() -> std::unique_ptr<engine::PointerSource> {
      return MakeSceneAutoplay(chosen.Name, scene, input);
    };
  } else if (!options.InputFile.empty()) {
    // A replayed recording drives the window as it drives a headless run: the window's own pointer
    // must not replace it.
    window.PointerOverride = [&input]() -> std::unique_ptr<engine::PointerSource> { return input.ReleaseSource(); };
  }
  // In the window every scene carries the corner menu that switches to the others.
  const engine::SceneCatalog& scenes = chosen.Catalog;
  AddSceneMenu(scene, scenes);
  engine::EventSubscription menuAfterLoads =
      scene.OnLoaded.Subscribe([&scene, &scenes](engine::SceneObject&) { AddSceneMenu(scene, scenes); });
  window.OnRenderer = [&](engine::WindowedRunner* runner) {
    if (!optimizer) return;
    if (!runner) {
      optimizer->SetRenderer(nullptr);
      return;
    }
    const float dpi = options.Dpi > 0.0f ? options.Dpi : runner->Window().DisplayDpi();
    if (dpi > 0.0f) optimizer->SetScreen(input.ScreenWidth(), input.ScreenHeight(), dpi);
    optimizer->SetRenderer(&runner->Renderer());
  };
  const int code = engine::RunWindowed(scene, game.clock, input, window, &stats);
  input.SetSource(nullptr);
  return code;
}

// Loads the scene, plays it headless or in a window, and collects the match records.
PlayedRun PlayScene(const RunOptions& options, const ChosenScene& chosen, GameRuntime& game, RunSound& sound,
                    engine::Input& input, std::uint64_t seed, std::chrono::steady_clock::time_point processStart) {
  PlayedRun played;
  engine::Scene scene(game.runtime);
  sound.Follow(scene);
  try {
    scene.Load(chosen.Path);
  } catch (const engine::AssetError& e) {
    std::cerr << "borehole: cannot start the " << chosen.Name << " scene: " << e.what() << '\n';
    played.ExitCode = 1;
    return played;
  }
  auto* optimizer = scene.FindFirstComponent<Services::ResolutionOptimizer>();
  if (optimizer && options.Dpi > 0.0f) optimizer->SetScreen(input.ScreenWidth(), input.ScreenHeight(), options.Dpi);
  if (options.Headless) {
    played.Stats = RunHeadless(options, chosen, scene, game, input);
    const auto* main = scene.FindFirstComponent<Game::Main>();
    if (main && !main->LevelLoadError().empty()) {
      input.SetSource(nullptr);
      std::cerr << "borehole: " << main->LevelLoadError() << '\n';
      played.ExitCode = 1;
      return played;
    }
  } else {
    played.ExitCode = RunInWindow(options, chosen, scene, game, input, seed, processStart, played.Stats);
    if (played.ExitCode != 0) return played;
  }
  if (const auto* main = scene.FindFirstComponent<Game::Main>()) {
    for (const Game::MatchRecord& record : main->MatchResults()) played.Matches.push_back(engine::WriteRecord(record));
  }
  if (const auto* arena = scene.FindFirstComponent<VoxelArena>(); arena && arena->HasFight()) {
    played.Arena = arena->Report();
  }
  // The bot observes the scene: it goes before the scene does.
  input.SetSource(nullptr);
  return played;
}

int WriteReport(const RunOptions& options, PlayedRun& played) {
  if (options.ReportFile.empty()) return 0;
  try {
    engine::Json report = engine::MakeRunReport(played.Stats, std::move(played.Matches));
    if (!played.Arena.is_null()) report["arena"] = std::move(played.Arena);
    engine::WriteRunReport(options.ReportFile, report);
  } catch (const std::exception& e) {
    std::cerr << "borehole: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace

int RunGame(const RunOptions& options) {
  const auto processStart = std::chrono::steady_clock::now();
  // Headless runs print their log on stdout too, so two runs can be compared line for line.
  engine::StreamLogSink sink(/*alsoStdout=*/options.Headless);
  ScopedSink scopedSink(sink);

  const std::filesystem::path assetRoot = options.AssetDir.empty() ? engine::DefaultAssetRoot() : options.AssetDir;
  if (!std::filesystem::is_directory(assetRoot)) {
    std::cerr << "borehole: no assets folder at '" << assetRoot.string() << "' (set --assets or BOREHOLE_ASSET_DIR)\n";
    return 1;
  }
  engine::AssetStore assets(assetRoot);
  const engine::SceneCatalog scenes(assets);
  const std::optional<std::string> scenePath = scenes.PathOf(options.Scene);
  if (!scenePath) {
    std::cerr << "borehole: --scene: no scene '" << options.Scene << "' in " << (assetRoot / "Scenes").string()
              << "; the scenes are: " << scenes.Listing() << '\n';
    return 2;
  }
  const ChosenScene chosen{scenes, *scenePath, scenes.NameOf(*scenePath)};

  std::unique_ptr<engine::KeyValueStore> store = OpenStore(options);
  if (!store) return 1;

  engine::Input input(options.ScreenWidth, options.ScreenHeight);
  std::uint64_t seed = 0;
  if (const std::optional<int> failed = ReadInputAndSeed(options, input, seed)) return *failed;

  GameRuntime game(seed, assets, input, *store);
  RunSound sound;
  if (!sound.Open(options, game.clock)) return 1;
  const std::unique_ptr<engine::Telemetry> telemetry = StartTelemetry(options, assets, *store, seed);
  game.runtime.Reporting = telemetry.get();
  PlayedRun played = PlayScene(options, chosen, game, sound, input, seed, processStart);
  if (played.ExitCode != 0) return played.ExitCode;
  store->Flush();
  // What is queued reaches the journal before the run ends; trouble on the way is logged here.
  telemetry->Shutdown();
  return WriteReport(options, played);
}

int RunPrefs(const PrefsOptions& options) {
  std::unique_ptr<engine::KeyValueStore> store;
  engine::StreamLogSink sink(/*alsoStdout=*/false);
  ScopedSink scopedSink(sink);
  const std::filesystem::path file = engine::StoreFileIn(DataDirOf(options.DataDir));
  // Reading a store that is not there finds nothing; it does not make one (nor its folder).
  if (options.Action != PrefsAction::Set) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec) && !ec) {
      if (options.Action == PrefsAction::List) return 0;
      std::cerr << "borehole prefs " << (options.Action == PrefsAction::Get ? "get" : "delete") << ": no key '"
                << options.Key << "' in " << file.string() << " (there is no store)\n";
      return 1;
    }
  }
  try {
    // A tool that says nothing after a write must have made it: no going on without saving here.
    store = engine::KeyValueStore::Open(file);
    switch (options.Action) {
      case PrefsAction::Get: {
        auto value = store->Find(options.Key);
        if (!value) {
          std::cerr << "borehole prefs get: no key '" << options.Key << "' in " << store->File().string() << '\n';
          return 1;
        }
        std::cout << *value << '\n';
        return 0;
      }
      case PrefsAction::Set:
        store->SetString(options.Key, options.Value);
        store->Flush();
        return 0;
      case PrefsAction::Delete:
        if (!store->HasKey(options.Key)) {
          std::cerr << "borehole prefs delete: no key '" << options.Key << "' in " << store->File().string() << '\n';
          return 1;
        }
        store->DeleteKey(options.Key);
        store->Flush();
        return 0;
      case PrefsAction::List:
        // One JSON object a line: keys and values may hold "=", newlines or anything else.
        for (const std::string& key : store->Keys()) {
          engine::Json line = engine::Json::object();
          line["key"] = key;
          line["value"] = store->GetString(key);
          std::cout << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        }
        return 0;
    }
  } catch (const engine::KeyValueStoreError& e) {
    std::cerr << "borehole prefs: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

int RunEvents(const EventsOptions& options) {
  engine::StreamLogSink sink(/*alsoStdout=*/false);
  ScopedSink scopedSink(sink);
  const std::filesystem::path file = engine::JournalFileIn(DataDirOf(options.DataDir));
  // Listing never makes a journal that is not there.
  if (!std::filesystem::exists(file)) return 0;
  try {
    engine::JournalDatabase journal(file);
    for (const engine::JournalRow& row : journal.All()) {
      std::cout << row.Id << ' ' << row.Time << ' ' << row.Service << ' ' << (row.Name.empty() ? "\"\"" : row.Name)
                << ' ' << row.Params << ' ' << (row.Sent ? "sent" : "unsent") << '\n';
    }
  } catch (const engine::JournalError& e) {
    std::cerr << "borehole events: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace borehole
