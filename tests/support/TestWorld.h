#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "engine/app/FrameLoop.h"
#include "engine/core/AssetStore.h"
#include "engine/core/Clock.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"

namespace testing_support {

// A folder under the system's temp folder, removed with everything in it when the object dies.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    _path = std::filesystem::temp_directory_path() / ("borehole-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(_path);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return _path; }
  std::filesystem::path Write(const std::string& relative, const std::string& text) const {
    const auto file = _path / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

 private:
  std::filesystem::path _path;
};

// Everything a headless scene needs, owned in one place: a virtual clock, the seeded generator,
// scripted-or-direct input, assets (the game's own by default, or a test folder), an in-memory
// store and a registry the test fills. Step frames with Frame().
class TestWorld {
 public:
  explicit TestWorld(std::filesystem::path assetRoot = engine::DefaultAssetRoot())
      : assets(std::move(assetRoot)),
        store(engine::KeyValueStore::OpenInMemory()),
        runtime{clock, random, input, assets, *store, registry} {}

  // The scene is made on first use, so a test can fill the registry first.
  engine::Scene& GetScene() {
    if (!scene) {
      scene = std::make_unique<engine::Scene>(runtime);
      loop = std::make_unique<engine::FrameLoop>(*scene, clock, input);
    }
    return *scene;
  }
  // Runs `count` frames of 1/60 s; the first frame of a world happens at time 0.
  void Frames(int count, double frameLength = 1.0 / 60.0) {
    GetScene();
    for (int i = 0; i < count; ++i) loop->RunFrame(framesRun++ == 0 ? 0.0 : frameLength);
  }

  engine::Clock clock;
  engine::Random random{1};
  engine::Input input{1080, 1920};
  engine::AssetStore assets;
  std::unique_ptr<engine::KeyValueStore> store;
  engine::ComponentRegistry registry;
  engine::Runtime runtime;
  std::unique_ptr<engine::Scene> scene;
  std::unique_ptr<engine::FrameLoop> loop;
  int framesRun = 0;
};

}  // namespace testing_support
