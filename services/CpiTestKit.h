#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/scene/Component.h"
#include "services/Analytics.h"

namespace Vornel::HyperCasual {

class AdjustWrapper;
class IFirebaseWrapper;
class FirebaseAnalytics;

// Owns the game's analytics: keeps a small record of its own (levels ended and play time) under
// "Vornel.HyperCasual.CpiTestKit.SaveData", tells a first start from the record's absence, and
// reports level starts and ends to Analytics and the attribution wrapper. It lives for the whole
// run (CpiTestKitLauncher keeps it alive across scene loads) and drives both services each frame
// until ReleaseInnerServices hands them to someone else.
//
// Play time: every frame that is not suspended adds the unscaled frame time, at most
// kMaximumDeltaTime, to the record's totalPlayTime. Unscaled, because time spent in slow motion
// or a time-scale pause is still time played; capped, so a stalled frame (a debugger, a slow
// load) does not count as minutes of play. Frames do not run while the window is away, and
// resuming starts with a zero-length frame, so time in the background never counts.
class CpiTestKit final : public engine::Component {
 public:
  static constexpr const char* kSaveDataKey = "Vornel.HyperCasual.CpiTestKit.SaveData";
  static constexpr double kMaximumDeltaTime = 1.0 / 3.0;

  enum class State { NotStarted = 0, Ready = 1, Released = 2 };

  struct SaveData {
    double totalPlayTime = 0.0;
    std::int32_t levelIndex = 0;

    template <class Self, class Visitor>
    static void Fields(Self& self, Visitor& visit) {
      visit("totalPlayTime", self.totalPlayTime);
      visit("levelIndex", self.levelIndex);
    }
  };

  using WallClock = std::function<std::chrono::system_clock::time_point()>;

  void BindFields(engine::FieldReader& fields) override;
  void Start() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;

  void OnLevelStart();
  void OnLevelEnd(bool justLooped);
  // Hands out both services and stops driving them; the receiver owns the analytics object and
  // observes the wrapper (a component of this kit's object).
  void ReleaseInnerServices(std::unique_ptr<Analytics>& analytics, AdjustWrapper*& adjust);
  void EnsureStarted();
  void Save();

  State GetState() const { return _state; }
  const SaveData& Record() const { return _saveData; }
  bool IsFirstOpen() const { return _isFirstOpen; }
  bool InSuspend() const { return _inSuspend; }
  std::chrono::system_clock::time_point LevelStartTime() const { return _levelStartTime; }
  Analytics* GetAnalytics() const { return _analytics.get(); }
  AdjustWrapper* Adjust() const { return _adjust; }
  // Tests move time by hand.
  void SetWallClock(WallClock clock) { _now = std::move(clock); }

 private:
  void LoadRecord();

  AdjustWrapper* _adjust = nullptr;
  // The analytics service attached to Analytics at start (the host's choice, set in the scene).
  FirebaseAnalytics* _firebase = nullptr;
  SaveData _saveData;
  bool _inSuspend = false;
  std::chrono::system_clock::time_point _levelStartTime;
  std::chrono::system_clock::time_point _suspendStartTime;
  State _state = State::NotStarted;
  std::unique_ptr<Analytics> _analytics;
  bool _isFirstOpen = false;
  WallClock _now = [] { return std::chrono::system_clock::now(); };
};

}  // namespace Vornel::HyperCasual
