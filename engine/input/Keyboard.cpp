/*
 * Maps a letter to its key by alphabet offset: 'c' and 'C' both give 2, KeyCode::C.
 */
#include "engine/input/Keyboard.h"

namespace engine {

std::optional<KeyCode> KeyCodeFromLetter(char letter) {
  if (letter >= 'a' && letter <= 'z') return static_cast<KeyCode>(letter - 'a');
  if (letter >= 'A' && letter <= 'Z') return static_cast<KeyCode>(letter - 'A');
  return std::nullopt;
}

}  // namespace engine
