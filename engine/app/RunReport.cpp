/*
 * Turns the statistics of a run into a JSON summary and writes it, indented, over whatever the
 * target file held.
 */
#include "engine/app/RunReport.h"

#include <fstream>
#include <stdexcept>

namespace engine {

Json MakeRunReport(const RunStats& stats, Json matches) {
  Json report = Json::object();
  report["frames"] = stats.Frames;
  report["simulated_seconds"] = stats.SimulatedSeconds;
  report["wall_seconds"] = stats.WallSeconds;
  report["sim_ms_p50"] = stats.QuantileMilliseconds(0.5);
  report["sim_ms_p99"] = stats.QuantileMilliseconds(0.99);
  // Anything but an array, null included, becomes an empty list, so readers of the report can
  // iterate over it without a check.
  report["matches"] = matches.is_array() ? std::move(matches) : Json::array();
  return report;
}

void WriteRunReport(const std::filesystem::path& file, const Json& report) {
  std::ofstream out(file);
  if (!out) throw std::runtime_error("cannot write the report to '" + file.string() + "'");
  out << report.dump(2) << '\n';
  if (!out) throw std::runtime_error("cannot write the report to '" + file.string() + "'");
}

}  // namespace engine
