#pragma once

#include <coroutine>
#include <exception>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Clock.h"

namespace engine {

class SequenceRunner;

// A timed sequence: a coroutine that waits on seconds of frame time and is resumed by the loop
// between frames (after the per-frame callbacks, before the after-frame ones).
//
//   Sequence Main::CompletedLevelSequence() {
//     co_await _uiManager->CompletedLevel();   // runs another sequence to its end
//     co_await WaitForSeconds(0.5f);
//     ...
//   }
//
// A Sequence does nothing until it is given to SequenceRunner::Start or awaited by another
// sequence. It owns its coroutine frame; destroying it (or stopping it in the runner) ends it
// where it stands, destroying the sequences it was awaiting.
class Sequence {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct promise_type {
    // The promise of the outermost sequence; the runner's bookkeeping lives there.
    promise_type* Root = this;
    // The sequence that is waiting right now, somewhere down the chain of awaits.
    Handle Leaf{};
    double WakeTime = 0.0;
    const engine::Clock* FrameClock = nullptr;
    std::coroutine_handle<> Continuation{};
    std::exception_ptr Error;

    Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(Handle h) noexcept {
        auto next = h.promise().Continuation;
        return next ? next : std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { Root->Error = std::current_exception(); }
  };

  Sequence() = default;
  explicit Sequence(Handle handle) : _handle(handle) {}
  Sequence(Sequence&& other) noexcept : _handle(std::exchange(other._handle, {})) {}
  Sequence& operator=(Sequence&& other) noexcept {
    if (this != &other) {
      if (_handle) _handle.destroy();
      _handle = std::exchange(other._handle, {});
    }
    return *this;
  }
  Sequence(const Sequence&) = delete;
  Sequence& operator=(const Sequence&) = delete;
  ~Sequence() {
    if (_handle) _handle.destroy();
  }

  bool IsValid() const { return static_cast<bool>(_handle); }
  bool IsDone() const { return !_handle || _handle.done(); }

  // Awaiting a sequence from another runs it inline until it finishes.
  struct Awaiter {
    Handle Child;
    bool await_ready() const noexcept { return !Child || Child.done(); }
    template <class ParentPromise>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<ParentPromise> parent) noexcept {
      promise_type& child = Child.promise();
      child.Root = parent.promise().Root;
      child.Continuation = parent;
      return Child;
    }
    void await_resume() const noexcept {}
  };
  Awaiter operator co_await() & noexcept { return Awaiter{_handle}; }
  Awaiter operator co_await() && noexcept { return Awaiter{_handle}; }

 private:
  friend class SequenceRunner;
  Handle _handle{};
};

// Suspends the sequence until `seconds` of frame time (scaled) have passed; it resumes on the
// first frame at or after that point. Zero or less waits for the next frame.
struct WaitForSeconds {
  float Seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept {
    Sequence::promise_type* root = h.promise().Root;
    root->Leaf = h;
    const double now = root->FrameClock ? root->FrameClock->TimeExact() : 0.0;
    root->WakeTime = Seconds > 0.0f ? now + Seconds : -std::numeric_limits<double>::infinity();
  }
  void await_resume() const noexcept {}
};

// Suspends until the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) const noexcept { WaitForSeconds{0.0f}.await_suspend(h); }
  void await_resume() const noexcept {}
};

// Runs sequences. Each belongs to an owner (any address, typically a component); when the owner
// goes away it calls StopAll(owner), so no sequence outlives what it works on.
class SequenceRunner {
 public:
  explicit SequenceRunner(const Clock& clock) : _clock(clock) {}
  SequenceRunner(const SequenceRunner&) = delete;
  SequenceRunner& operator=(const SequenceRunner&) = delete;

  // Starts the sequence at once: it runs until its first wait. Returns an id for Stop.
  int Start(Sequence sequence, const void* owner);
  void Stop(int id);
  void StopAll(const void* owner);
  // Resumes every sequence whose wait is over, each at most once, in the order they were started.
  void ResumeDue();
  int RunningCount() const { return static_cast<int>(_running.size()); }

 private:
  struct Running {
    int Id;
    const void* Owner;
    Sequence Seq;
  };
  // Resumes one step; returns false once the sequence has finished (or failed).
  static bool Advance(Sequence& seq);

  const Clock& _clock;
  std::vector<Running> _running;
  int _nextId = 1;
  // Set while ResumeDue walks the list, so stops during it only mark.
  bool _resuming = false;
  std::vector<int> _stopped;
};

}  // namespace engine
