#pragma once

#include "apps/borehole/CommandLine.h"

namespace borehole {

// The match scene, the one the game starts in unless --scene names another.
inline constexpr const char* kGameScenePath = "Scenes/Match";

// Runs the game as the options say; returns the process exit code.
int RunGame(const RunOptions& options);
// `borehole prefs ...`; returns the process exit code.
int RunPrefs(const PrefsOptions& options);
// `borehole events list`: the event journal, one event a line; returns the process exit code.
int RunEvents(const EventsOptions& options);

}  // namespace borehole
