#include "engine/core/Sequence.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"

namespace engine {

bool SequenceRunner::Advance(Sequence& seq) {
  Sequence::promise_type& root = seq._handle.promise();
  Sequence::Handle leaf = root.Leaf ? root.Leaf : seq._handle;
  root.Leaf = {};
  leaf.resume();
  if (root.Error) {
    try {
      std::rethrow_exception(root.Error);
    } catch (const std::exception& e) {
      Log::Error(std::string("[SequenceRunner] a sequence failed: ") + e.what());
    } catch (...) {
      Log::Error("[SequenceRunner] a sequence failed");
    }
    return false;
  }
  return !seq._handle.done();
}

int SequenceRunner::Start(Sequence sequence, const void* owner) {
  if (!sequence.IsValid() || sequence.IsDone()) return 0;
  sequence._handle.promise().FrameClock = &_clock;
  const int id = _nextId++;
  if (!Advance(sequence)) return id;
  _running.push_back({id, owner, std::move(sequence)});
  return id;
}

void SequenceRunner::Stop(int id) {
  if (_resuming) {
    _stopped.push_back(id);
    return;
  }
  std::erase_if(_running, [&](const Running& r) { return r.Id == id; });
}

void SequenceRunner::StopAll(const void* owner) {
  for (const Running& r : _running) {
    if (r.Owner == owner) Stop(r.Id);
  }
}

void SequenceRunner::ResumeDue() {
  const double now = _clock.TimeExact();
  // Sequences started while resuming wait for the next pass: they already ran to their first wait.
  const size_t count = _running.size();
  _resuming = true;
  std::vector<int> finished;
  for (size_t i = 0; i < count; ++i) {
    Running& r = _running[i];
    if (std::find(_stopped.begin(), _stopped.end(), r.Id) != _stopped.end()) continue;
    // Waits are given in float seconds; a small tolerance keeps 0.1f from missing the frame at 0.1.
    if (r.Seq._handle.promise().WakeTime > now + 1e-6) continue;
    // Advance may start new sequences (push_back), so re-index rather than hold the reference.
    const int id = r.Id;
    Sequence* seq = &_running[i].Seq;
    Sequence moved = std::move(*seq);
    const bool alive = Advance(moved);
    _running[i].Seq = std::move(moved);
    if (!alive) finished.push_back(id);
  }
  _resuming = false;
  finished.insert(finished.end(), _stopped.begin(), _stopped.end());
  _stopped.clear();
  std::erase_if(_running, [&](const Running& r) {
    return std::find(finished.begin(), finished.end(), r.Id) != finished.end();
  });
}

}  // namespace engine
