#include "engine/telemetry/EventJournal.h"

#include <chrono>
#include <ctime>
#include <system_error>

namespace engine {

namespace {

std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string AsideSuffix() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y%m%dT%H%M%SZ", &utc);
  return buffer;
}

// How long a refused batch waits before the next try, and how long the last batch is retried
// once the journal is closing.
constexpr auto kRetryPause = std::chrono::milliseconds(200);
constexpr auto kClosingPatience = std::chrono::seconds(3);
constexpr auto kGatherPause = std::chrono::milliseconds(5);

}  // namespace

EventJournal::EventJournal(std::filesystem::path file, int busyTimeoutMs)
    : _file(std::move(file)), _busyTimeoutMs(busyTimeoutMs) {
  _writer = std::thread([this] { Run(); });
}

EventJournal::~EventJournal() { Close(); }

void EventJournal::Close() {
  {
    std::lock_guard lock(_mutex);
    _stopping = true;
  }
  _wake.notify_all();
  if (_writer.joinable()) _writer.join();
  std::lock_guard lock(_mutex);
  // Nothing writes any more: what comes now is lost, and a waiter must not wait for it.
  _state = State::Failed;
  if (_lastError.empty()) _lastError = "the journal is closed";
  _written.notify_all();
}

void EventJournal::Append(std::string service, std::string name, std::string params) {
  JournalEvent event{std::move(service), std::move(name), std::move(params), NowMs()};
  bool wasEmpty = false;
  {
    std::lock_guard lock(_mutex);
    if (_state == State::Failed) {
      ++_lostCount;
      return;
    }
    wasEmpty = _queue.empty();
    _queue.push_back(std::move(event));
    ++_appendedCount;
  }
  // Only an empty queue can have the writer asleep on it; waking it costs a system call, which
  // the frame pays once a batch rather than once an event.
  if (wasEmpty) _wake.notify_one();
}

EventJournal::State EventJournal::GetState() const {
  std::lock_guard lock(_mutex);
  return _state;
}

void EventJournal::WaitUntilWritten() {
  std::unique_lock lock(_mutex);
  const std::int64_t target = _appendedCount;
  _written.wait(lock, [&] {
    return _state == State::Failed || (_state == State::Open && _writtenCount + _lostCount >= target);
  });
}

void EventJournal::SetOnWritten(std::function<void()> onWritten) {
  std::lock_guard lock(_mutex);
  _onWritten = std::move(onWritten);
}

std::int64_t EventJournal::EventsWritten() const {
  std::lock_guard lock(_mutex);
  return _writtenCount;
}

std::int64_t EventJournal::EventsLost() const {
  std::lock_guard lock(_mutex);
  return _lostCount;
}

std::string EventJournal::LastError() const {
  std::lock_guard lock(_mutex);
  return _lastError;
}

std::filesystem::path EventJournal::KeptAside() const {
  std::lock_guard lock(_mutex);
  return _keptAside;
}

void EventJournal::Open(std::unique_ptr<JournalDatabase>& db) {
  std::error_code ec;
  if (_file.has_parent_path()) std::filesystem::create_directories(_file.parent_path(), ec);
  try {
    db = std::make_unique<JournalDatabase>(_file, _busyTimeoutMs);
    return;
  } catch (const JournalError& first) {
    // Not a database (or damaged): keep it for whoever wants to look, start a fresh one. A file
    // that cannot even be made is a failure, not a reason to move anything.
    if (!std::filesystem::exists(_file)) {
      std::lock_guard lock(_mutex);
      _lastError = first.what();
      return;
    }
    const std::filesystem::path aside = _file.string() + ".corrupt-" + AsideSuffix();
    std::filesystem::rename(_file, aside, ec);
    if (ec) {
      std::lock_guard lock(_mutex);
      _lastError = std::string(first.what()) + "; cannot move it aside: " + ec.message();
      return;
    }
    std::filesystem::rename(_file.string() + "-journal", aside.string() + "-journal", ec);
    {
      std::lock_guard lock(_mutex);
      _keptAside = aside;
      _lastError = first.what();
    }
  }
  try {
    db = std::make_unique<JournalDatabase>(_file, _busyTimeoutMs);
  } catch (const JournalError& e) {
    std::lock_guard lock(_mutex);
    _lastError = e.what();
  }
}

void EventJournal::Run() {
  std::unique_ptr<JournalDatabase> db;
  Open(db);
  {
    std::lock_guard lock(_mutex);
    _state = db ? State::Open : State::Failed;
    if (!db) {
      _lostCount += static_cast<std::int64_t>(_queue.size());
      _queue.clear();
    }
  }
  _written.notify_all();
  if (!db) return;

  std::vector<JournalEvent> batch;
  std::vector<JournalEvent> incoming;
  std::chrono::steady_clock::time_point closingSince{};
  for (;;) {
    std::function<void()> onWritten;
    {
      std::unique_lock lock(_mutex);
      _wake.wait(lock, [&] { return _stopping || !_queue.empty() || !batch.empty(); });
      if (!_stopping && batch.empty()) {
        // Let a burst gather into one batch (one transaction) rather than wake per event.
        lock.unlock();
        std::this_thread::sleep_for(kGatherPause);
        lock.lock();
      }
      // The queue is taken whole, so the frame thread waits on the lock for a swap, never a copy.
      incoming.swap(_queue);
      if (batch.empty() && incoming.empty() && _stopping) return;
      onWritten = _onWritten;
    }
    // New events join the end of a batch that is still waiting for the file: order is kept.
    if (batch.empty()) {
      batch.swap(incoming);
    } else {
      for (JournalEvent& event : incoming) batch.push_back(std::move(event));
      incoming.clear();
    }
    try {
      db->Append(batch);
      {
        std::lock_guard lock(_mutex);
        _writtenCount += static_cast<std::int64_t>(batch.size());
      }
      batch.clear();
      _written.notify_all();
      if (onWritten) onWritten();
    } catch (const JournalError& e) {
      bool giveUp = false;
      {
        std::lock_guard lock(_mutex);
        _lastError = e.what();
        if (_stopping) {
          const auto now = std::chrono::steady_clock::now();
          if (closingSince == std::chrono::steady_clock::time_point{}) closingSince = now;
          giveUp = now - closingSince > kClosingPatience;
        }
        if (giveUp) {
          _lostCount += static_cast<std::int64_t>(batch.size());
          batch.clear();
        }
      }
      if (giveUp) {
        _written.notify_all();
        continue;
      }
      std::this_thread::sleep_for(kRetryPause);
    }
  }
}

}  // namespace engine
