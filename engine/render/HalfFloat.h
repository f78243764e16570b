#pragma once

#include <cstdint>

namespace engine {

// IEEE 754 binary16, the texel format of half-precision textures, as GPUs convert it: rounded to
// the nearest representable value with ties to even, overflow to infinity, small values to
// subnormals, NaN kept as a quiet NaN with its sign.
std::uint16_t FloatToHalf(float value);
// Exact: every half is a float.
float HalfToFloat(std::uint16_t half);

}  // namespace engine
