#pragma once

#include "apps/borehole/CommandLine.h"

namespace borehole {

// The scene the game starts in.
inline constexpr const char* kGameScenePath = "Scenes/Game";

// Runs the game as the options say; returns the process exit code.
int RunGame(const RunOptions& options);
// `borehole prefs ...`; returns the process exit code.
int RunPrefs(const PrefsOptions& options);

}  // namespace borehole
