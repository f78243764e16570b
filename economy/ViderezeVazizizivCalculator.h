#pragma once

#include <cstdint>

namespace ViderezeVaziziziv {

// The economy's arithmetic. Everything is single precision, as prices and incomes have always
// been computed, so the same level gives the same price on every platform.
namespace ViderezeVazizizivCalculator {

// floor((currentLevel - 1) ^ gainMultiplier) * addingBasePrice + basePrice, truncated towards
// zero to 32 bits. Beyond the 32-bit range a price saturates (2147483647 or -2147483648), and
// a curve that is not a number (a level below 1 with a fractional exponent) gives 2147483647:
// never affordable rather than free.
std::int32_t GetCurrentPrice(std::int32_t basePrice, std::int32_t addingBasePrice, float gainMultiplier,
                             std::int32_t currentLevel);

// incomeValue * incomeCount * multiplier / sec, left to right.
float GetCurrentExpectIncome(std::int32_t incomeValue, std::int32_t incomeCount, float multiplier, float sec);

// income * multiplier for a rare box, else income. The product saturates at the 32-bit range
// instead of wrapping into a negative income.
std::int32_t AdjustIncomeValueConsiderRare(std::int32_t income, std::int32_t multiplier, bool isRare);

// a + b, saturated at the 32-bit range (balances never wrap).
std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b);

}  // namespace ViderezeVazizizivCalculator

}  // namespace ViderezeVaziziziv
