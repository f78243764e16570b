/*
 * Turns match numbers into HUD wording, with the clock split into comparable whole numbers before
 * any string is built.
 */
#include "match/IOSystemHudText.h"

#include <cmath>

namespace IOSystem {

IOSystemHudText::MinutesSeconds IOSystemHudText::RemainTimeShown(float totalSec) {
  // Added before the split so that it carries into the minutes: 59.5 becomes 60.5, shown as 1:00.
  const float t = totalSec > 0.0f ? totalSec + 1.0f : totalSec;
  return {static_cast<int>(std::floor(t / 60.0f)), static_cast<int>(std::floor(std::fmod(t, 60.0f)))};
}

std::string IOSystemHudText::RemainTime(MinutesSeconds shown) {
  return std::to_string(shown.Minutes) + ":" + (shown.Seconds < 10 ? "0" : "") +
         std::to_string(shown.Seconds);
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
