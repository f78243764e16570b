/*
 * Compares each watched flag with the one before it and signals either on every change or only on
 * a rise; one variant signals a single time and then stays quiet.
 */
#include "foundation/FlagWatcher.h"

namespace Utilities {

FlagWatcher::FlagWatcher(bool initialFlag, bool isOnlyTrue)
    : _prevFlag(initialFlag), _currentFlag(initialFlag), _isOnlyTrue(isOnlyTrue), _initialFlag(initialFlag) {}

void FlagWatcher::Watch(bool newFlag) {
  _prevFlag = _currentFlag;
  _currentFlag = newFlag;
  // Starting from false, the inputs true, true, false, true signal at the first and fourth when
  // only rises count, otherwise at the third as well.
  _flagged = _isOnlyTrue ? (newFlag && !_prevFlag) : (newFlag != _prevFlag);
}

void FlagWatcher::SetValue(bool flag) {
  _prevFlag = flag;
  _currentFlag = flag;
  _flagged = false;
}

void FlagWatcher::Init() {
  _flagged = false;
  _prevFlag = _initialFlag;
  _currentFlag = _initialFlag;
}

OnceFlagWatcher::OnceFlagWatcher() : FlagWatcher(false, true) {}

void OnceFlagWatcher::Watch(bool newFlag) {
  if (_onceFlagged) {
    // Spent: keep every flag false so readers of CurrentFlag see no signal either.
    SetValue(false);
    return;
  }
  FlagWatcher::Watch(newFlag);
  if (IsFlagged()) _onceFlagged = true;
}

TrueFlagWatcher::TrueFlagWatcher() : FlagWatcher(false, true) {}

}  // namespace Utilities
