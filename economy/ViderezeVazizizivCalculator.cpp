/*
 * Computes prices and incomes in float and brings the integer results back into 32 bits without
 * overflow. Integer sums and products are widened to 64 bits first, so Saturate sees the exact
 * value before limiting it.
 */
#include "economy/ViderezeVazizizivCalculator.h"

#include <cmath>
#include <limits>

namespace ViderezeVaziziziv::ViderezeVazizizivCalculator {

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

std::int32_t Saturate(std::int64_t v) {
  if (v > kMax) return kMax;
  if (v < kMin) return kMin;
  return static_cast<std::int32_t>(v);
}

}  // namespace

std::int32_t GetCurrentPrice(std::int32_t basePrice, std::int32_t addingBasePrice, float gainMultiplier,
                             std::int32_t currentLevel) {
  // With base 10, adding 5, multiplier 1.5 and level 5, the power is 4^1.5 = 8 and the price is 8
  // * 5 + 10 = 50.
  const float x = std::pow(static_cast<float>(currentLevel - 1), gainMultiplier);
  const float price = std::floor(x) * static_cast<float>(addingBasePrice) + static_cast<float>(basePrice);
  // NaN fails both range comparisons below, so it has to be caught before them or it would reach
  // the cast.
  if (std::isnan(price)) return kMax;
  // 2147483648 is the first float past the range; the cast of anything beyond is undefined.
  if (price >= 2147483648.0f) return kMax;
  // The lower limit is exactly representable as a float, so this comparison loses nothing.
  if (price <= -2147483648.0f) return kMin;
  return static_cast<std::int32_t>(price);
}

float GetCurrentExpectIncome(std::int32_t incomeValue, std::int32_t incomeCount, float multiplier, float sec) {
  return static_cast<float>(incomeValue) * static_cast<float>(incomeCount) * multiplier / sec;
}

std::int32_t AdjustIncomeValueConsiderRare(std::int32_t income, std::int32_t multiplier, bool isRare) {
  if (!isRare) return income;
  return Saturate(static_cast<std::int64_t>(income) * multiplier);
}

std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) { return Saturate(static_cast<std::int64_t>(a) + b); }

}  // namespace ViderezeVaziziziv::ViderezeVazizizivCalculator
