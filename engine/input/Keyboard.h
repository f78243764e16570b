#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace engine {

// The keys the engine reports: the letters, by their position on a US layout as SDL names them.
enum class KeyCode : std::uint8_t {
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
};
inline constexpr std::size_t kKeyCodeCount = 26;

// The letter 'a'..'z' or 'A'..'Z' as a key; none for anything else.
std::optional<KeyCode> KeyCodeFromLetter(char letter);

// The keyboard during one frame.
struct KeyboardState {
  std::bitset<kKeyCodeCount> Down;  // went down this frame
  std::bitset<kKeyCodeCount> Held;  // held this frame (including the frame it went down)
  std::bitset<kKeyCodeCount> Up;    // went up this frame

  static std::size_t Index(KeyCode key) { return static_cast<std::size_t>(key); }
};

// Produces the keyboard state of each frame (SDL's keyboard in a window).
class KeyboardSource {
 public:
  virtual ~KeyboardSource() = default;
  // Called once per frame with the frame's (unscaled) time.
  virtual KeyboardState Poll(double time) = 0;
};

}  // namespace engine
