/*
 * Defines the states of the game flow, plus the traits that list them and turn them into text for
 * generic code.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "foundation/StateMachine.h"

namespace Game {

// The game's states; None is also the state machine's "no change pending".
enum class GameState : std::int32_t { None = 0, Loading = 1, Playing = 2, Completed = 3, Failed = 4 };

}  // namespace Game

template <>
struct Utilities::EnumTraits<Game::GameState> {
  // Kept by hand: a new state has to be added here and in the switch below.
  static constexpr std::array Values{Game::GameState::None, Game::GameState::Loading, Game::GameState::Playing,
                                     Game::GameState::Completed, Game::GameState::Failed};
  static std::string_view Name(Game::GameState state) {
    switch (state) {
      case Game::GameState::None:
        return "None";
      case Game::GameState::Loading:
        return "Loading";
      case Game::GameState::Playing:
        return "Playing";
      case Game::GameState::Completed:
        return "Completed";
      case Game::GameState::Failed:
        return "Failed";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "?";
  }
};
