#pragma once

#include <filesystem>

#include "engine/app/HeadlessRunner.h"
#include "engine/core/Json.h"

namespace engine {

// The summary `--report` writes: frames, simulated_seconds, wall_seconds, sim_ms_p50, sim_ms_p99
// and `matches`, the list the game fills in (one record per match played).
Json MakeRunReport(const RunStats& stats, Json matches);
// Writes the report as JSON text; throws std::runtime_error naming the file when it cannot.
void WriteRunReport(const std::filesystem::path& file, const Json& report);

}  // namespace engine
