#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

class AssetStore;
class AssetLoader;

// One asynchronous load of an asset by path, owned by whoever asked for it. The file is read
// and decoded on the loader's worker thread; the result becomes visible on the frame thread when
// the loader publishes it (AssetLoader::Publish), so IsDone and Asset are frame-thread reads and
// never race the worker. Destroying the request unloads what it produced; a request dropped while
// its file is still being read is simply forgotten when the worker finishes.
class AssetLoadRequest {
 public:
  ~AssetLoadRequest();
  AssetLoadRequest(const AssetLoadRequest&) = delete;
  AssetLoadRequest& operator=(const AssetLoadRequest&) = delete;

  const std::string& Path() const;
  bool IsDone() const;
  // What the file held once done: an AudioClip for a sound, a TextAsset for anything else, null
  // for a missing or undecodable file (Error says why).
  LoadedAsset* Asset() const;
  const std::string& Error() const;

 private:
  friend class AssetLoader;
  struct Job;
  explicit AssetLoadRequest(std::shared_ptr<Job> job) : _job(std::move(job)) {}
  // Shared with the loader until the result is published: the one thing both threads reach.
  std::shared_ptr<Job> _job;
};

// Loads assets by path under an AssetStore's root on one worker thread. Sound files (.ogg, .wav,
// .flac, or a path without extension that names one of them) are decoded by libsndfile; any
// other existing file is read as a TextAsset. Paths that leave the asset root are refused (the
// request finishes with no asset).
//
// Publishing: results reach requests in Publish, called once per frame by the frame thread.
// With `waitForAll` the call first waits for every queued read, so that a request made in one
// frame is done at the end of that frame whatever the worker's speed: this is what keeps a
// headless run repeatable. Without it, only reads that have finished are published.
class AssetLoader {
 public:
  explicit AssetLoader(const AssetStore& assets);
  ~AssetLoader();
  AssetLoader(const AssetLoader&) = delete;
  AssetLoader& operator=(const AssetLoader&) = delete;

  std::unique_ptr<AssetLoadRequest> Load(std::string path);
  void Publish(bool waitForAll);
  // Requests queued or being read and not yet published.
  size_t Pending() const { return _unpublished.size(); }

  // The file a sound path names under the root: itself, or with a sound extension added.
  static std::filesystem::path FindFile(const AssetStore& assets, const std::string& path);

 private:
  void WorkerMain();

  const AssetStore& _assets;
  std::mutex _mutex;
  std::condition_variable _wake;
  std::condition_variable _idle;
  std::deque<std::shared_ptr<AssetLoadRequest::Job>> _queue;
  int _busy = 0;
  bool _stopping = false;
  // Frame-thread list of jobs whose result has not been published yet; it keeps them alive while
  // the worker reads them.
  std::vector<std::shared_ptr<AssetLoadRequest::Job>> _unpublished;
  std::thread _worker;
};

}  // namespace engine
