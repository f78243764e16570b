#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>

#include "engine/core/Event.h"
#include "engine/core/Log.h"

namespace Utilities {

// What a state machine needs to know about its enumeration, which C++ cannot tell it: every value
// in declaration order and a printable name for each. Specialise it next to the enumeration:
//
//   template <> struct Utilities::EnumTraits<GameState> {
//     static constexpr std::array Values{GameState::None, GameState::Loading, ...};
//     static std::string_view Name(GameState s);
//   };
template <class T>
struct EnumTraits;

template <class T>
concept StateEnum = std::is_enum_v<T> && requires(T value) {
  { EnumTraits<T>::Values.size() } -> std::convertible_to<std::size_t>;
  { EnumTraits<T>::Values[0] } -> std::convertible_to<T>;
  { EnumTraits<T>::Name(value) } -> std::convertible_to<std::string_view>;
};

// A state machine over an enumeration. Every enumerator is a state with optional enter, leave,
// update and fixed-update actions. The value 0 (by convention the enumerator `None`) means "no change
// pending", so it can be the initial state but is never applied by Step.
//
// Changes are requested with ChangeState and take effect when the owner calls Step (or at once when
// asked), so the owner decides the one point of its loop where leave and enter actions run.
//
// Actions and callbacks may request further changes: the pending value is cleared before the new
// state is entered, so a request made from an enter action survives until the next Step.
// Main thread only. Not copyable: callers hold pointers to its states.
template <StateEnum T>
class StateMachine {
 public:
  // The part of a state the owner's loop drives.
  class IState {
   public:
    virtual ~IState() = default;
    virtual void Enter() = 0;
    virtual void Update() = 0;
    virtual void FixedUpdate() = 0;
  };

  // One state and its actions. The owner fetches it with GetState and assigns the actions it needs;
  // unset actions do nothing. Owned by the machine and lives as long as it.
  class State final : public IState {
   public:
    explicit State(T state) : _state(state) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    T Value() const { return _state; }

    void Enter() override { Run(OnEnter); }
    void Leave() { Run(OnLeave); }
    void Update() override { Run(OnUpdate); }
    void FixedUpdate() override { Run(OnFixedUpdate); }

    std::function<void()> OnEnter;
    std::function<void()> OnLeave;
    std::function<void()> OnUpdate;
    std::function<void()> OnFixedUpdate;

   private:
    static void Run(const std::function<void()>& action) {
      if (action) action();
    }

    T _state;
  };

  // The initial state's enter action does not run: the first real state is entered by a request.
  explicit StateMachine(T initialState) : _currentState(initialState) {
    for (std::size_t i = 0; i < kCount; ++i) _states[i].emplace(EnumTraits<T>::Values[i]);
  }
  StateMachine(const StateMachine&) = delete;
  StateMachine& operator=(const StateMachine&) = delete;

  T CurrentState() const { return _currentState; }
  // 0 when nothing is pending.
  T WillNextState() const { return _willNextState; }

  // Null, with the error "invalid state" logged, for a value that is not one of the enumerators
  // (a cast integer, say). The pointer stays valid for the life of the machine.
  State* GetState(T s) {
    const std::size_t i = IndexOf(s);
    if (i >= kCount) {
      engine::Log::Error("invalid state");
      return nullptr;
    }
    return &*_states[i];
  }

  // A later request overwrites one not yet applied. Requesting the current state leaves and
  // re-enters it. With isImmediately the switch runs now, even for the value 0.
  void ChangeState(T s, bool isImmediately = false) {
    _willNextState = s;
    if (isImmediately) SwitchState();
  }

  void Update() {
    if (State* state = GetState(_currentState)) state->Update();
  }
  void FixedUpdate() {
    if (State* state = GetState(_currentState)) state->FixedUpdate();
  }
  // Applies the pending change, if any.
  void Step() { SwitchStateIfNeeded(); }

  bool EqualsCurrentState(T s) const { return _currentState == s; }

  // (from, to), before the old state is left.
  engine::Event<T, T> OnBeforeChangeState;
  // After the new state has been entered.
  engine::Event<> OnAfterChangeState;
  // (previous, current), once the new state is current and before it is entered.
  engine::Event<T, T> OnSwitchedState;

 private:
  static constexpr T kNone = static_cast<T>(0);

  static constexpr std::size_t kCount = EnumTraits<T>::Values.size();
  using Underlying = std::underlying_type_t<T>;

  // Whether the enumerators are 0, 1, 2, … in declaration order, as they usually are: then a
  // state's place is its value, found without a search (the machine is asked every step).
  static constexpr bool IsDense() {
    for (std::size_t i = 0; i < kCount; ++i) {
      if (static_cast<Underlying>(EnumTraits<T>::Values[i]) != static_cast<Underlying>(i)) return false;
    }
    return true;
  }

  // The place of `s` among the enumerators, or kCount for a value that is none of them.
  static constexpr std::size_t IndexOf(T s) {
    const auto v = static_cast<Underlying>(s);
    if constexpr (IsDense()) {
      if constexpr (std::is_signed_v<Underlying>) {
        if (v < 0) return kCount;
      }
      return static_cast<std::size_t>(v) < kCount ? static_cast<std::size_t>(v) : kCount;
    } else {
      for (std::size_t i = 0; i < kCount; ++i) {
        if (EnumTraits<T>::Values[i] == s) return i;
      }
      return kCount;
    }
  }

  void SwitchState() {
    const T previous = _currentState;
    OnBeforeChangeState.Invoke(previous, _willNextState);
    if (State* state = GetState(previous)) state->Leave();
    _currentState = _willNextState;
    _willNextState = kNone;
    OnSwitchedState.Invoke(previous, _currentState);
    if (State* state = GetState(_currentState)) state->Enter();
    OnAfterChangeState.Invoke();
  }

  void SwitchStateIfNeeded() {
    if (_willNextState != kNone) SwitchState();
  }

  // One per enumerator, in declaration order, built in place: each State keeps its address, which
  // GetState hands out.
  std::array<std::optional<State>, kCount> _states;
  T _currentState;
  T _willNextState = kNone;
};

}  // namespace Utilities
