/*
 * Formats match numbers as HUD text, with no state kept between calls.
 */
#include "match/IOSystemHudText.h"

#include <cmath>

namespace IOSystem {

std::string IOSystemHudText::RemainTime(float totalSec) {
  // Adding one before the floors carries into the minutes: 59.5 becomes 60.5, giving minute 1 and
  // second 0, "1:00".
  const float t = totalSec > 0.0f ? totalSec + 1.0f : totalSec;
  const int seconds = static_cast<int>(std::floor(std::fmod(t, 60.0f)));
  const int minutes = static_cast<int>(std::floor(t / 60.0f));
  return std::to_string(minutes) + ":" + (seconds < 10 ? "0" : "") + std::to_string(seconds);
}

std::string IOSystemHudText::PlaceWord(int place) {
  switch (place) {
    case 1:
      return "1st";
    case 2:
      return "2nd";
    case 3:
      return "3rd";
    default:
      return std::to_string(place) + "th";
  }
}

}  // namespace IOSystem
