/*
 * Keeps a round's fighters in parallel lists, where one index means the same fighter in each, and
 * works out the standing sides from them on demand. Deaths only clear a flag, so indices given out
 * by AddFighter stay valid.
 */
#include "apps/borehole/ArenaRound.h"

namespace borehole {

ArenaRound::ArenaRound(int number, std::vector<std::string> sideNames, float timeLimit)
    : _sideNames(std::move(sideNames)), _timeLimit(timeLimit) {
  _record.Round = number;
}

int ArenaRound::AddFighter(int side, bool isPlayer) {
  _sides.push_back(side);
  _alive.push_back(true);
  _isPlayer.push_back(isPlayer);
  return static_cast<int>(_sides.size()) - 1;
}

void ArenaRound::MarkDead(int fighter) {
  // An unknown index is ignored, and marking the same fighter twice changes nothing.
  if (fighter < 0 || fighter >= FighterCount()) return;
  _alive[static_cast<size_t>(fighter)] = false;
}

bool ArenaRound::HasStanding(int side) const {
  for (size_t i = 0; i < _sides.size(); ++i) {
    if (_alive[i] && _sides[i] == side) return true;
  }
  return false;
}

int ArenaRound::StandingSides() const {
  int standing = 0;
  for (int side = 0; side < SideCount(); ++side) standing += HasStanding(side) ? 1 : 0;
  return standing;
}

std::optional<int> ArenaRound::LastSideStanding() const {
  std::optional<int> last;
  for (int side = 0; side < SideCount(); ++side) {
    if (!HasStanding(side)) continue;
    // A second standing side settles the answer, so the search stops here.
    if (last) return std::nullopt;
    last = side;
  }
  return last;
}

// Survivors are counted from the flags at this moment, so deaths must be marked before the step
// that ends the round.
void ArenaRound::End(const char* endedBy, std::optional<int> winner) {
  _ended = true;
  _record.EndedBy = endedBy;
  _record.Winner = winner ? _sideNames[static_cast<size_t>(*winner)] : std::string();
  _record.Survivors = 0;
  _record.PlayerAlive = 0;
  for (size_t i = 0; i < _sides.size(); ++i) {
    if (!_alive[i]) continue;
    ++_record.Survivors;
    if (_isPlayer[i]) _record.PlayerAlive = 1;
  }
}

}  // namespace borehole
