#pragma once

#include <cstdint>
#include <string>

namespace ViderezeVaziziziv {

// Money as the player reads it: thousands, millions, billions and trillions as K, M, B and T.
namespace DollarUnitAdjustment {

// The value divided down by 1000 while it is 1000 or more (at most to T), cut (not rounded) to
// `decimalPoints` decimals and written in its shortest form without trailing zeros, followed by
// the unit letter: 1500 gives "1.5K", 1999.999 gives "1.99K", 3e15 gives "3000T". Single
// precision throughout. Callers put the "$" in front.
std::string ConvertToLabelWithUnit(float currentValue, std::int32_t decimalPoints);

// "$" + ConvertToLabelWithUnit(value, 2): what every money label shows.
std::string DollarLabel(float value);

}  // namespace DollarUnitAdjustment

}  // namespace ViderezeVaziziziv
