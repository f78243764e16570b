#include "economy/DollarUnitAdjustment.h"

#include <charconv>
#include <cmath>

namespace ViderezeVaziziziv::DollarUnitAdjustment {

namespace {
constexpr const char* kUnitNames[] = {"", "K", "M", "B", "T"};
}

std::string ConvertToLabelWithUnit(float currentValue, std::int32_t decimalPoints) {
  float value = currentValue;
  int unit = 0;
  while (value >= 1000.0f && unit < 4) {
    value /= 1000.0f;
    ++unit;
  }
  const float p = std::pow(10.0f, static_cast<float>(decimalPoints));
  value = std::floor(value * p) / p;
  // Shortest fixed notation that reads back as the same float: 1.99f is "1.99", not
  // "1.99000001", and 3000 stays "3000" rather than "3e+03".
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  std::string text = result.ec == std::errc() ? std::string(buffer, result.ptr) : std::to_string(value);
  if (text == "-0") text = "0";
  return text + kUnitNames[unit];
}

std::string DollarLabel(float value) { return "$" + ConvertToLabelWithUnit(value, 2); }

}  // namespace ViderezeVaziziziv::DollarUnitAdjustment
