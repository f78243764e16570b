#include "engine/render/HalfFloat.h"

#include <bit>

namespace engine {

std::uint16_t FloatToHalf(float value) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000u);
  const std::uint32_t magnitude = bits & 0x7fffffffu;
  if (magnitude >= 0x7f800000u) {
    // Infinity stays infinity; a NaN keeps its top payload bits and is made quiet so that it
    // cannot turn into infinity when those bits are all zero.
    if (magnitude == 0x7f800000u) return static_cast<std::uint16_t>(sign | 0x7c00u);
    return static_cast<std::uint16_t>(sign | 0x7e00u | ((magnitude >> 13) & 0x03ffu));
  }
  // 65520 and above round to infinity (65504 is the largest half; halfway to the next step rounds
  // to even, which is infinity).
  if (magnitude >= 0x477ff000u) return static_cast<std::uint16_t>(sign | 0x7c00u);
  const int exponent = static_cast<int>(magnitude >> 23) - 127;
  if (exponent >= -14) {
    // Normal: drop 13 mantissa bits, rounding to nearest even. A carry out of the mantissa moves
    // into the exponent, which is exactly the next binade.
    const std::uint32_t rebased = magnitude - (112u << 23);
    const std::uint32_t round = 0x0fffu + ((rebased >> 13) & 1u);
    return static_cast<std::uint16_t>(sign | ((rebased + round) >> 13));
  }
  // Subnormal (or zero): the value in units of 2^-24, rounded to nearest even.
  if (exponent < -25) return sign;  // below half the smallest subnormal
  const std::uint32_t mantissa = (magnitude & 0x007fffffu) | 0x00800000u;
  const int shift = -exponent - 14 + 13;  // 14..24 for exponents -15..-25
  const std::uint32_t truncated = mantissa >> shift;
  const std::uint32_t rest = mantissa & ((1u << shift) - 1u);
  const std::uint32_t half = 1u << (shift - 1);
  const bool up = rest > half || (rest == half && (truncated & 1u));
  return static_cast<std::uint16_t>(sign | (truncated + (up ? 1u : 0u)));
}

float HalfToFloat(std::uint16_t half) {
  const std::uint32_t sign = static_cast<std::uint32_t>(half & 0x8000u) << 16;
  const std::uint32_t exponent = (half >> 10) & 0x1fu;
  std::uint32_t mantissa = half & 0x03ffu;
  if (exponent == 0x1fu) return std::bit_cast<float>(sign | 0x7f800000u | (mantissa << 13));
  if (exponent != 0) return std::bit_cast<float>(sign | ((exponent + 112u) << 23) | (mantissa << 13));
  if (mantissa == 0) return std::bit_cast<float>(sign);
  // Subnormal: normalise into a float's wider exponent range.
  std::uint32_t e = 113;
  while ((mantissa & 0x0400u) == 0) {
    mantissa <<= 1;
    --e;
  }
  return std::bit_cast<float>(sign | (e << 23) | ((mantissa & 0x03ffu) << 13));
}

}  // namespace engine
