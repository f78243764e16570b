#pragma once

namespace Utilities {

// Turns a level signal that the owner feeds once per step into a one-step event: IsFlagged is true
// only for the step in which the flag changed (or, for a rising-edge watcher, became true).
class FlagWatcher {
 public:
  // isOnlyTrue makes the watcher report rising edges only; otherwise every change is an event.
  explicit FlagWatcher(bool initialFlag = false, bool isOnlyTrue = false);
  virtual ~FlagWatcher() = default;

  // Feeds this step's flag.
  virtual void Watch(bool newFlag);
  // Jumps to a flag without an event.
  void SetValue(bool flag);
  // Back to the constructor's flag, without an event.
  void Init();

  // The event of the last Watch.
  bool IsFlagged() const { return _flagged; }
  bool CurrentFlag() const { return _currentFlag; }

 private:
  bool _prevFlag;
  bool _currentFlag;
  bool _flagged = false;
  bool _isOnlyTrue;
  bool _initialFlag;
};

// A rising-edge watcher that reports its first event and never another in its life; once spent it
// reads false for every flag. Init does not re-arm it.
class OnceFlagWatcher : public FlagWatcher {
 public:
  OnceFlagWatcher();

  void Watch(bool newFlag) override;

 private:
  bool _onceFlagged = false;
};

// A watcher for rising edges, starting from false.
class TrueFlagWatcher : public FlagWatcher {
 public:
  TrueFlagWatcher();
};

}  // namespace Utilities
