/*
 * Puts match state on screen: binding resolves the labels and rows, Awake gathers the three ranked
 * rows into a list, and the update calls push values into them. Awake copies the row pointers, so
 * it has to run after binding and before the first leaderboard update. The time and kill texts may
 * be absent and are rewritten only when their shown value changes, while the leaderboard is
 * refreshed on each call.
 */
#include "match/IOSystemUIManager.h"

#include "engine/scene/FieldReader.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "match/IOSystemHudText.h"
#include "match/IOSystemUILeaderboardParticipant.h"

namespace IOSystem {

// ---- one row ----

void IOSystemUILeaderboardParticipant::BindFields(engine::FieldReader& fields) {
  fields.Ref("_bgImage", _bgImage);
  fields.Ref("_text", _text);
  fields.Field("_defaultBgColor", _defaultBgColor);
  fields.Field("_playerBgColor", _playerBgColor);
  // Only the label is demanded; without a background image the row still shows its text and the
  // two colours go unused.
  if (!_text) fields.Fail("_text", "a row needs its text label");
}

void IOSystemUILeaderboardParticipant::UpdateView(bool isPlayer, int place, const std::string& name, int point) {
  if (_text) _text->SetText(IOSystemHudText::LeaderboardRow(place, point, name));
  if (_bgImage) _bgImage->SetColor(isPlayer ? _playerBgColor : _defaultBgColor);
}

void IOSystemUILeaderboardParticipant::Show() { Object().SetActive(true); }
void IOSystemUILeaderboardParticipant::Hide() { Object().SetActive(false); }
bool IOSystemUILeaderboardParticipant::IsVisible() const { return Object().IsActiveSelf(); }

// ---- the HUD ----

void IOSystemUIManager::BindFields(engine::FieldReader& fields) {
  fields.Ref("_remainTimeText", _remainTimeText);
  fields.Ref("_killCountText", _killCountText);
  fields.Ref("_leaderboardParticipantNo1", _leaderboardParticipantNo1);
  fields.Ref("_leaderboardParticipantNo2", _leaderboardParticipantNo2);
  fields.Ref("_leaderboardParticipantNo3", _leaderboardParticipantNo3);
  fields.Ref("_leaderboardParticipantPlayer", _leaderboardParticipantPlayer);
  const char* required[] = {"_leaderboardParticipantNo1", "_leaderboardParticipantNo2", "_leaderboardParticipantNo3",
                            "_leaderboardParticipantPlayer"};
  // Filled after the Ref calls so that it holds the bound pointers, in the order of `required` so
  // that a failure names the right field.
  IOSystemUILeaderboardParticipant* rows[] = {_leaderboardParticipantNo1, _leaderboardParticipantNo2,
                                              _leaderboardParticipantNo3, _leaderboardParticipantPlayer};
  for (int i = 0; i < 4; ++i) {
    if (!rows[i]) fields.Fail(required[i], "the leaderboard needs all four rows");
  }
}

void IOSystemUIManager::Awake() {
  // The player's extra row stays out of this list, so the ranking loop never touches it.
  _uiLeaderboardParticipants = {_leaderboardParticipantNo1, _leaderboardParticipantNo2, _leaderboardParticipantNo3};
}

void IOSystemUIManager::UpdateRemainTime(float totalSec) {
  if (!_remainTimeText) return;
  // Asked every frame; the text changes once a second.
  const IOSystemHudText::MinutesSeconds shown = IOSystemHudText::RemainTimeShown(totalSec);
  // The stored value starts empty, so the first call writes even 0:00. After that 10.9 and 10.2
  // both give 0:11, and the second sets nothing.
  if (_remainTimeShown == shown) return;
  _remainTimeShown = shown;
  _remainTimeText->SetText(IOSystemHudText::RemainTime(shown));
}

void IOSystemUIManager::UpdateKillCount(int count) {
  if (!_killCountText || _killCountShown == count) return;
  _killCountShown = count;
  _killCountText->SetText(IOSystemHudText::KillCount(count));
}

void IOSystemUIManager::UpdateLeaderboard(const std::vector<IOSystemIParticipant*>& participants,
                                          const IOSystemIParticipant* playerParticipant) {
  bool playerShown = false;
  for (size_t i = 0; i < _uiLeaderboardParticipants.size(); ++i) {
    IOSystemUILeaderboardParticipant* row = _uiLeaderboardParticipants[i];
    if (i < participants.size()) {
      const IOSystemIParticipant* p = participants[i];
      row->SetIsPlayer(p->IsPlayer());
      // The place comes from the participant's own rank, not from `i`, so ranks must be up to date
      // before this call.
      row->UpdateView(p->IsPlayer(), p->CurrentRank(), p->NameLabel(), p->CurrentScore());
      row->Show();
      playerShown = playerShown || p->IsPlayer();
    } else {
      row->Hide();
    }
  }
  // With the player fifth in the list, no row above showed them, so the extra row appears with
  // their rank and score.
  if (playerShown || !playerParticipant) {
    _leaderboardParticipantPlayer->Hide();
  } else {
    _leaderboardParticipantPlayer->SetIsPlayer(true);
    _leaderboardParticipantPlayer->UpdateView(true, playerParticipant->CurrentRank(), playerParticipant->NameLabel(),
                                              playerParticipant->CurrentScore());
    _leaderboardParticipantPlayer->Show();
  }
}

}  // namespace IOSystem
