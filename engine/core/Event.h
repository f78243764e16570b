#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

class EventSubscription;

namespace detail {
// The part of an event a subscription needs to take itself off again.
class EventCore {
 public:
  virtual ~EventCore() = default;
  virtual void Unsubscribe(std::uint64_t id) = 0;
};
}  // namespace detail

// Unsubscribes when destroyed, so a subscriber that holds its subscription as a member can never
// be called after it is gone. Movable, not copyable. Safe to outlive the event.
class EventSubscription {
 public:
  EventSubscription() = default;
  EventSubscription(std::weak_ptr<detail::EventCore*> core, std::uint64_t id) : _core(std::move(core)), _id(id) {}
  EventSubscription(EventSubscription&& other) noexcept : _core(std::move(other._core)), _id(other._id) {
    other._id = 0;
  }
  EventSubscription& operator=(EventSubscription&& other) noexcept {
    if (this != &other) {
      Reset();
      _core = std::move(other._core);
      _id = other._id;
      other._id = 0;
    }
    return *this;
  }
  EventSubscription(const EventSubscription&) = delete;
  EventSubscription& operator=(const EventSubscription&) = delete;
  ~EventSubscription() { Reset(); }

  void Reset() {
    if (_id == 0) return;
    if (auto core = _core.lock()) (*core)->Unsubscribe(_id);
    _id = 0;
    _core.reset();
  }

 private:
  std::weak_ptr<detail::EventCore*> _core;
  std::uint64_t _id = 0;
};

// A multicast callback. Handlers run in the order they were added. A handler may add or remove
// handlers while the event runs: removed ones are not called again, added ones wait for the next
// Invoke. Not copyable: subscriptions point at this event.
template <class... Args>
class Event final : private detail::EventCore {
 public:
  using Handler = std::function<void(Args...)>;

  // The self pointer is shared only so subscriptions can tell whether the event still lives.
  Event() : _self(std::make_shared<detail::EventCore*>(static_cast<detail::EventCore*>(this))) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  ~Event() override = default;

  // Adds a handler for the life of the event; for handlers owned by the event's owner.
  void Add(Handler handler) { _handlers.push_back({_nextId++, std::move(handler)}); }

  // Adds a handler that is removed when the returned subscription is destroyed.
  [[nodiscard]] EventSubscription Subscribe(Handler handler) {
    const std::uint64_t id = _nextId++;
    _handlers.push_back({id, std::move(handler)});
    return EventSubscription(_self, id);
  }

  void Clear() { _handlers.clear(); }
  bool IsSet() const { return !_handlers.empty(); }
  explicit operator bool() const { return IsSet(); }

  void Invoke(Args... args) {
    if (_handlers.empty()) return;
    if (_handlers.size() == 1) {
      Handler handler = _handlers.front().Fn;  // copy: it may remove itself while running
      handler(args...);
      return;
    }
    // Walk a snapshot of ids so handlers may add or remove handlers while the event runs.
    std::vector<std::uint64_t> ids;
    ids.reserve(_handlers.size());
    for (const Entry& e : _handlers) ids.push_back(e.Id);
    for (std::uint64_t id : ids) {
      auto it = std::find_if(_handlers.begin(), _handlers.end(), [&](const Entry& e) { return e.Id == id; });
      if (it == _handlers.end()) continue;
      Handler handler = it->Fn;
      handler(args...);
    }
  }

 private:
  struct Entry {
    std::uint64_t Id;
    Handler Fn;
  };

  void Unsubscribe(std::uint64_t id) override {
    _handlers.erase(std::remove_if(_handlers.begin(), _handlers.end(), [&](const Entry& e) { return e.Id == id; }),
                    _handlers.end());
  }

  std::shared_ptr<detail::EventCore*> _self;
  std::vector<Entry> _handlers;
  std::uint64_t _nextId = 1;
};

}  // namespace engine
