#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace borehole {

struct RunOptions {
  bool Headless = false;
  std::int64_t Frames = -1;
  double Seconds = -1.0;
  std::optional<std::uint64_t> Seed;
  std::string InputFile;
  bool Autoplay = false;
  int ScreenWidth = 540;
  int ScreenHeight = 1170;
  bool ScreenGiven = false;  // --screen was given: it wins over an input file's "screen" line
  std::filesystem::path DataDir;  // empty: the default data folder
  std::filesystem::path ReportFile;
  std::filesystem::path ScreenshotFile;
  std::filesystem::path RecordFile;  // the windowed session's pointer, replayable with --input
  std::string Preset;  // render preset by name; empty: the file's default
  float Dpi = 0.0f;    // screen density override; 0: the display's own (160 headless)
  std::filesystem::path AssetDir;  // empty: the default assets folder
  std::string Scene = "match";     // the scene to start, by name (a template under assets/Scenes/)
  bool Mute = false;               // no sound for this run, whatever the saved setting says
  std::filesystem::path SoundLogFile;  // one line per started sound
};

enum class PrefsAction { Get, Set, Delete, List };

struct PrefsOptions {
  PrefsAction Action = PrefsAction::List;
  std::string Key;
  std::string Value;
  std::filesystem::path DataDir;
};

struct EventsOptions {
  std::filesystem::path DataDir;
};

struct CommandLine {
  enum class Kind { Run, Prefs, Events, Exit } What = Kind::Run;
  RunOptions Run;
  PrefsOptions Prefs;
  EventsOptions Events;
  int ExitCode = 0;  // for Kind::Exit (help shown, or a usage error already printed)
};

// Parses the arguments; usage errors and --help are printed here and come back as Kind::Exit.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// "540x1170" → width and height; false for anything else (both must be positive).
bool ParseScreenSize(const std::string& text, int& width, int& height);

}  // namespace borehole
