/*
 * Keeps the play record and runs the analytics services around it. EnsureStarted loads the record,
 * builds Analytics and starts the attribution wrapper, once; the level methods call it themselves,
 * so they also work before Start has run. Update adds play time and drives both services. After
 * ReleaseInnerServices the level methods still count and save, but report nothing.
 */
#include "services/CpiTestKit.h"

#include <algorithm>

#include "engine/core/Clock.h"
#include "engine/core/Json.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/Log.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "services/AdjustWrapper.h"
#include "services/FirebaseAnalytics.h"

namespace Vornel::HyperCasual {

void CpiTestKit::BindFields(engine::FieldReader& fields) {
  fields.Ref("adjust", _adjust);
  fields.Ref("firebase", _firebase);
}

void CpiTestKit::Start() { EnsureStarted(); }

void CpiTestKit::LoadRecord() {
  engine::KeyValueStore& store = GetRuntime().Store;
  const std::string text = store.GetString(kSaveDataKey, "");
  engine::Log::Info(text);
  bool hasRecord = false;
  if (!text.empty()) {
    try {
      SaveData loaded;
      // A record from a newer build may carry more members: they are not this build's to judge.
      engine::ReadRecord(engine::ParseJson(text, kSaveDataKey), loaded, kSaveDataKey, engine::UnknownMembers::Ignore);
      // Assigned only once the whole record has been read, so a failure halfway leaves no mixed
      // values behind.
      _saveData = loaded;
      hasRecord = true;
    } catch (const engine::JsonRecordError& e) {
      // Kept, not lost: the unreadable text moves to a key of its own, as the game's save record.
      const std::string base = std::string(kSaveDataKey) + ".unreadable-" + engine::TimestampForFileName();
      std::string aside = base;
      // Keeps text set aside earlier under the same timestamp from being overwritten: the names
      // tried are base, base-2, base-3 and so on.
      for (int n = 2; store.HasKey(aside); ++n) aside = base + "-" + std::to_string(n);
      // Written before the old key is deleted, so the text is under at least one key at each step.
      store.SetString(aside, text);
      store.DeleteKey(kSaveDataKey);
      store.Flush();
      engine::Log::Warning(std::string("[CpiTestKit.Start] ") + e.what() + "; kept the stored text under '" + aside +
                           "' and started a fresh record");
    }
  }
  if (!hasRecord) _saveData = SaveData{};
  // A record that could not be read also counts as a first open, so "vn_first_open" is queued
  // again.
  _isFirstOpen = !hasRecord;
}

void CpiTestKit::EnsureStarted() {
  // Released returns here too, so services that were handed out are not built a second time.
  if (_state != State::NotStarted) return;
  LoadRecord();
  _state = State::Ready;
  _levelStartTime = _now();
  _analytics = std::make_unique<Analytics>(_adjust);
  if (_firebase) _analytics->SetFirebase(_firebase);
  _analytics->Initialize(_isFirstOpen);
  if (_adjust) _adjust->ManualStart();
}

void CpiTestKit::Update() {
  if (_state == State::Ready && !_inSuspend) {
    // A stall of 5 seconds adds only a third of a second, while a frame of 1/60 counts in full.
    _saveData.totalPlayTime += std::min<double>(GetRuntime().Time.UnscaledDeltaTime(), kMaximumDeltaTime);
  }
  if (_adjust) _adjust->ManualUpdate();
  if (_analytics) _analytics->TrySend();
}

void CpiTestKit::OnLevelStart() {
  EnsureStarted();
  _levelStartTime = _now();
  if (_adjust) _adjust->OnLevelStart();
  if (_analytics) {
    _analytics->AddEvent(Analytics::EventType::LevelStart,
                         {Analytics::Param("level_index", static_cast<std::int64_t>(_saveData.levelIndex)),
                          Analytics::Param("total_play_time", _saveData.totalPlayTime)});
  }
  // Within this class only the two level methods save, so play time gathered since the last one is
  // held in memory alone.
  Save();
}

void CpiTestKit::OnLevelEnd(bool justLooped) {
  EnsureStarted();
  if (_adjust) _adjust->OnLevelEnd(justLooped);
  if (_analytics) {
    _analytics->AddEvent(Analytics::EventType::LevelEnd,
                         {Analytics::Param("level_index", static_cast<std::int64_t>(_saveData.levelIndex)),
                          Analytics::Param("total_play_time", _saveData.totalPlayTime)});
  }
  // Raised after the event is built, so a level's end carries the same index as its start: the
  // first level reports 0 both times, then 1 is stored.
  ++_saveData.levelIndex;
  Save();
}

void CpiTestKit::Save() {
  engine::KeyValueStore& store = GetRuntime().Store;
  store.SetString(kSaveDataKey, engine::DumpJson(engine::WriteRecord(_saveData)));
  store.Flush();
}

void CpiTestKit::OnApplicationPause(bool paused) {
  if (paused) {
    // A repeated pause keeps the first start time, so the whole absence is measured.
    if (!_inSuspend) {
      _inSuspend = true;
      _suspendStartTime = _now();
    }
  } else if (_inSuspend) {
    _inSuspend = false;
    // Moves the start forward by the absence: a level begun at 10:00 and paused from 10:05 to
    // 10:15 now starts at 10:10.
    _levelStartTime += _now() - _suspendStartTime;
  }
}

void CpiTestKit::ReleaseInnerServices(std::unique_ptr<Analytics>& analytics, AdjustWrapper*& adjust) {
  // Makes sure there is something to hand out. A second call gives two nulls.
  EnsureStarted();
  analytics = std::move(_analytics);
  adjust = _adjust;
  _adjust = nullptr;
  _state = State::Released;
}

}  // namespace Vornel::HyperCasual
