/*
 * Keeps the match roster, countdown and ranking, and pushes them to the HUD. Awake makes the timer
 * and has to run before Begin, which uses it without a null test; Initialize attaches the HUD and
 * shuffles the names. During play, UpdateUIPlaying reorders the shared participant list, writes
 * the ranks into the participants and then passes that same list to the leaderboard.
 */
#include "match/IOSystemManager.h"

#include <algorithm>
#include <numeric>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "match/CSVReader.h"
#include "match/IOSystemUIManager.h"

namespace IOSystem {

void IOSystemManager::BindFields(engine::FieldReader& fields) {
  fields.Asset("_ioSystemGameScriptableObject", _ioSystemGameScriptableObject);
  fields.TextAsset("_dummyParticipantNamesAsset", _dummyParticipantNamesAsset);
  if (!_dummyParticipantNamesAsset.IsSet()) fields.Fail("_dummyParticipantNamesAsset", "a names file is required");
  const auto rows = CSVReader::ParseCsvText(_dummyParticipantNamesAsset.Text);
  // Names come from the first column. Blank ones are tolerated as long as at least one row has a
  // name.
  const bool anyName = std::any_of(rows.begin(), rows.end(), [](const auto& row) { return !row[0].empty(); });
  if (!anyName) {
    fields.Fail("_dummyParticipantNamesAsset", "'" + _dummyParticipantNamesAsset.Path + "' holds no names");
  }
}

void IOSystemManager::Awake() { _ioSystemTimer = std::make_unique<IOSystemTimer>(GetRuntime().Time); }

void IOSystemManager::Initialize(IOSystemUIManager* ioSystemUIManager) {
  _ioSystemUIManager = ioSystemUIManager;
  SetNamesText(_dummyParticipantNamesAsset.Text);
}

void IOSystemManager::SetNamesText(const std::string& text) {
  _dummyParticipantNames.clear();
  for (const auto& row : CSVReader::ParseCsvText(text)) _dummyParticipantNames.push_back(row[0]);
  ShuffleNames();
}

void IOSystemManager::ShuffleNames() {
  // Each name gets a random key and the names are ordered by key. The keys come from a generator
  // of the manager's own, seeded from the run's generator, so a seeded run names its diggers the
  // same way every time.
  engine::Random keys(GetRuntime().Rng.NextUInt());
  std::vector<std::pair<std::uint32_t, std::string>> keyed;
  keyed.reserve(_dummyParticipantNames.size());
  for (auto& name : _dummyParticipantNames) keyed.emplace_back(keys.NextUInt(), std::move(name));
  // Only the keys are compared, so names that drew equal keys keep their order from the file.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  _dummyParticipantNames.clear();
  for (auto& [key, name] : keyed) _dummyParticipantNames.push_back(std::move(name));
}

// There is no duplicate test, so a participant must join once: a second entry would count in the
// roster size and take a rank of its own.
void IOSystemManager::Join(IOSystemIParticipant* participant) {
  _participants.push_back(participant);
  engine::Log::Info("[IOSystemManager.Join] join participant: " + participant->NameLabel() +
                    ", participants count: " + std::to_string(_participants.size()));
  participant->Join();
  if (participant->IsPlayer()) _playerParticipant = participant;
}

// The participant must still be alive, as it is used after the removal. One that is not on the
// roster leaves the list unchanged but still gets its Leave call.
void IOSystemManager::Leave(IOSystemIParticipant* participant) {
  _participants.erase(std::remove(_participants.begin(), _participants.end(), participant), _participants.end());
  engine::Log::Info("[IOSystemManager.Leave] leave participant: " + participant->NameLabel() +
                    ", participants count: " + std::to_string(_participants.size()));
  participant->Leave();
}

// Hands out names in turn and starts over at the end: with three names the index runs 0, 1, 2, 0.
// An empty list gives an empty string.
std::string IOSystemManager::GetParticipantName() {
  if (_dummyParticipantNames.empty()) return "";
  const std::string name = _dummyParticipantNames[static_cast<size_t>(_pickedDummyParticipantNameIndex)];
  _pickedDummyParticipantNameIndex =
      (_pickedDummyParticipantNameIndex + 1) % static_cast<int>(_dummyParticipantNames.size());
  return name;
}

std::vector<std::string> IOSystemManager::GetParticipantNames(int num) const {
  // Clamped at both ends: -1 gives no names, and 10 asked of a list of 4 gives 4. The turn kept by
  // GetParticipantName is not advanced.
  const size_t count = std::min(_dummyParticipantNames.size(), static_cast<size_t>(std::max(num, 0)));
  return {_dummyParticipantNames.begin(), _dummyParticipantNames.begin() + static_cast<std::ptrdiff_t>(count)};
}

void IOSystemManager::Begin() { _ioSystemTimer->StartTimer(_ioSystemGameScriptableObject.TotalGameDuration()); }

void IOSystemManager::ManualUpdate() { _endedFlagWatcher.Watch(IsEnded()); }

void IOSystemManager::UpdateUIPlaying() {
  const float now = GetRuntime().Time.Time();
  // The last refresh starts at minus infinity, so the first call refreshes at once. After a
  // refresh at 10.0 with an interval of 0.5, the next needs a time above 10.5.
  if (_ioSystemGameScriptableObject.UpdateLeaderboardInterval() < now - _lastUpdatedLeaderboardTime) {
    _lastUpdatedLeaderboardTime = now;
    // Ascending by score, then reversed: the highest score comes first. Equal scores keep no
    // particular order; they still get distinct consecutive ranks.
    std::stable_sort(_participants.begin(), _participants.end(),
                     [](IOSystemIParticipant* a, IOSystemIParticipant* b) { return a->CurrentScore() < b->CurrentScore(); });
    std::reverse(_participants.begin(), _participants.end());
    // Ranks are written before the HUD call below, because the leaderboard rows read CurrentRank.
    for (size_t i = 0; i < _participants.size(); ++i) _participants[i]->SetRank(static_cast<int>(i) + 1);
    if (_ioSystemUIManager) _ioSystemUIManager->UpdateLeaderboard(_participants, _playerParticipant);
  }
  // Outside the interval test, so the kill count is updated on every call.
  if (_ioSystemUIManager && _playerParticipant) {
    _ioSystemUIManager->UpdateKillCount(_playerParticipant->KillParticipantCount());
  }
}

void IOSystemManager::UpdateUICommon() {
  if (_ioSystemUIManager) _ioSystemUIManager->UpdateRemainTime(RemainSeconds());
}

bool IOSystemManager::IsPlayerFirstRank() const {
  return _playerParticipant && _playerParticipant->IsPlayer() && _playerParticipant->CurrentRank() == 1;
}

bool IOSystemManager::IsOnlyAlivePlayer() const { return IsPlayerFirstRank() && _participants.size() == 1; }

}  // namespace IOSystem
