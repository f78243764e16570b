/*
 * Expands a 64-bit seed into four 32-bit state words and derives each draw from them. The float
 * and integer draws go through NextUInt, which advances the state, so the order and number of
 * calls decide what later callers get.
 */
#include "engine/core/Random.h"

#include <utility>

namespace engine {

namespace {
std::uint64_t SplitMix64(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
std::uint32_t Rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }
}  // namespace

void Random::Seed(std::uint64_t seed) {
  std::uint64_t x = seed;
  const std::uint64_t a = SplitMix64(x);
  const std::uint64_t b = SplitMix64(x);
  _state[0] = static_cast<std::uint32_t>(a);
  _state[1] = static_cast<std::uint32_t>(a >> 32);
  _state[2] = static_cast<std::uint32_t>(b);
  _state[3] = static_cast<std::uint32_t>(b >> 32);
  // The step only xors, shifts and rotates, so an all-zero state would yield zero forever.
  if ((_state[0] | _state[1] | _state[2] | _state[3]) == 0) _state[0] = 1;
}

std::uint32_t Random::NextUInt() {
  const std::uint32_t result = Rotl(_state[1] * 5, 7) * 9;
  const std::uint32_t t = _state[1] << 9;
  _state[2] ^= _state[0];
  _state[3] ^= _state[1];
  _state[1] ^= _state[2];
  _state[0] ^= _state[3];
  _state[2] ^= t;
  _state[3] = Rotl(_state[3], 11);
  return result;
}

float Random::Value() {
  // 24 random bits over 2^24 - 1: both 0 and 1 are reachable, as an inclusive range needs.
  const std::uint32_t bits = NextUInt() >> 8;
  return static_cast<float>(static_cast<double>(bits) / 16777215.0);
}

float Random::Range(float min, float max) {
  if (min > max) std::swap(min, max);
  const float v = min + (max - min) * Value();
  // Float rounding can carry the sum just past max.
  return v > max ? max : v;
}

int Random::Range(int min, int max) {
  // No number is drawn here, so later draws are unaffected.
  if (max <= min) return min;
  // Widened first, because max - min can overflow an int.
  const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
  // Rejection sampling avoids the bias of a plain modulo.
  const std::uint64_t limit = (0x100000000ull / span) * span;
  std::uint64_t r;
  // With span 6 the limit is 4294967292, so the top four values are redrawn.
  do {
    r = NextUInt();
  } while (r >= limit);
  return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(r % span));
}

}  // namespace engine
