#include "engine/audio/AssetLoader.h"

#include <fstream>
#include <sstream>

#include "engine/core/AssetStore.h"

namespace engine {

struct AssetLoadRequest::Job {
  std::string Path;
  // Written by the worker before Finished is set; read by the frame thread only after.
  std::unique_ptr<LoadedAsset> Result;
  std::string Error;
  std::atomic<bool> Finished{false};
  // Frame thread only.
  bool Published = false;
};

AssetLoadRequest::~AssetLoadRequest() = default;
const std::string& AssetLoadRequest::Path() const { return _job->Path; }
bool AssetLoadRequest::IsDone() const { return _job->Published; }
LoadedAsset* AssetLoadRequest::Asset() const { return _job->Published ? _job->Result.get() : nullptr; }
const std::string& AssetLoadRequest::Error() const {
  static const std::string none;
  return _job->Published ? _job->Error : none;
}

AssetLoader::AssetLoader(const AssetStore& assets) : _assets(assets), _worker([this] { WorkerMain(); }) {}

AssetLoader::~AssetLoader() {
  {
    std::lock_guard lock(_mutex);
    _stopping = true;
  }
  _wake.notify_all();
  _worker.join();
}

std::unique_ptr<AssetLoadRequest> AssetLoader::Load(std::string path) {
  auto job = std::make_shared<AssetLoadRequest::Job>();
  job->Path = std::move(path);
  _unpublished.push_back(job);
  {
    std::lock_guard lock(_mutex);
    _queue.push_back(job);
  }
  _wake.notify_one();
  return std::unique_ptr<AssetLoadRequest>(new AssetLoadRequest(std::move(job)));
}

void AssetLoader::Publish(bool waitForAll) {
  if (_unpublished.empty()) return;
  if (waitForAll) {
    std::unique_lock lock(_mutex);
    _idle.wait(lock, [this] { return _queue.empty() && _busy == 0; });
  }
  std::erase_if(_unpublished, [](const std::shared_ptr<AssetLoadRequest::Job>& job) {
    if (!job->Finished.load(std::memory_order_acquire)) return false;
    job->Published = true;
    return true;
  });
}

std::filesystem::path AssetLoader::FindFile(const AssetStore& assets, const std::string& path) {
  // Names usually leave the extension out; a sound file wins over another file of the same name.
  for (const char* extension : {".ogg", ".wav", ".flac"}) {
    const std::string candidate = path + extension;
    if (assets.Exists(candidate)) return assets.Resolve(candidate);
  }
  if (assets.Exists(path)) return assets.Resolve(path);
  return {};
}

void AssetLoader::WorkerMain() {
  for (;;) {
    // Observed, not owned: the frame thread's unpublished list keeps the job alive until it is
    // published, which happens only after Finished is set, the worker's last touch of it. So what
    // a load produced is always destroyed on the frame thread (a clip's buffer belongs to OpenAL's
    // context there), however a request is dropped.
    AssetLoadRequest::Job* job = nullptr;
    {
      std::unique_lock lock(_mutex);
      _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
      if (_stopping) return;
      job = _queue.front().get();
      _queue.pop_front();
      ++_busy;
    }
    std::filesystem::path file;
    try {
      file = FindFile(_assets, job->Path);
    } catch (const AssetError& e) {
      job->Error = e.what();
    }
    if (file.empty()) {
      if (job->Error.empty()) job->Error = "no file for '" + job->Path + "' under " + _assets.Root().string();
    } else {
      const std::string extension = file.extension().string();
      if (extension == ".ogg" || extension == ".wav" || extension == ".flac") {
        std::string error;
        job->Result = AudioClip::Decode(file, job->Path, error);
        if (!job->Result) job->Error = file.string() + ": " + error;
      } else {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        job->Result = std::make_unique<TextAsset>(text.str());
      }
    }
    job->Finished.store(true, std::memory_order_release);
    {
      std::lock_guard lock(_mutex);
      --_busy;
    }
    _idle.notify_all();
  }
}

}  // namespace engine
