#pragma once

#include <string>

namespace IOSystem {

// The words of the match HUD, kept apart from the components that show them.
struct IOSystemHudText {
  // What the clock shows: whole minutes and seconds.
  struct MinutesSeconds {
    int Minutes = 0;
    int Seconds = 0;
    bool operator==(const MinutesSeconds&) const = default;
  };
  // Minutes and seconds, the seconds rounded up while time is left: 119.3 → "2:00", 0.4 → "0:01",
  // 0 → "0:00".
  static std::string RemainTime(float totalSec) { return RemainTime(RemainTimeShown(totalSec)); }
  static MinutesSeconds RemainTimeShown(float totalSec);
  static std::string RemainTime(MinutesSeconds shown);
  // "1st", "2nd", "3rd", and "{n}th" for every other place (so 11th, 21th, 22th).
  static std::string PlaceWord(int place);
  static std::string KillCount(int count) { return std::to_string(count) + " kill"; }
  // "1st 25Pts Player".
  static std::string LeaderboardRow(int place, int point, const std::string& name) {
    return PlaceWord(place) + " " + std::to_string(point) + "Pts " + name;
  }
};

}  // namespace IOSystem
