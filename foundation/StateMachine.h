#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <functional>
#include <map>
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
    for (T value : EnumTraits<T>::Values) CreateState(value);
  }
  StateMachine(const StateMachine&) = delete;
  StateMachine& operator=(const StateMachine&) = delete;

  T CurrentState() const { return _currentState; }
  // 0 when nothing is pending.
  T WillNextState() const { return _willNextState; }

  // Null, with the error "invalid state" logged, for a value that is not one of the enumerators
  // (a cast integer, say). The pointer stays valid for the life of the machine.
  State* GetState(T s) {
    auto it = _states.find(s);
    if (it == _states.end()) {
      engine::Log::Error("invalid state");
      return nullptr;
    }
    return &it->second;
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

  State* CreateState(T s) { return &_states.try_emplace(s, s).first->second; }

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

  // std::map keeps each State at a fixed address, which GetState hands out.
  std::map<T, State> _states;
  T _currentState;
  T _willNextState = kNone;
};

}  // namespace Utilities
