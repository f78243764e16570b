/*
 * Turns the program's arguments into one CommandLine value whose Kind tells the caller what to do
 * next. Options are first bound to fields of the result, then CLI11 parses and fills them, and
 * last come the checks that span several options. A subcommand returns before the checks meant for
 * a game run. The first problem found is printed to stderr and ends parsing as Kind::Exit with
 * code 2, while errors CLI11 finds itself carry the code it chooses.
 */
#include "apps/borehole/CommandLine.h"

#include "engine/input/Input.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <iostream>

namespace borehole {

// Writes width and height only once the whole text has passed, so a failed call leaves the
// caller's values as they were.
bool ParseScreenSize(const std::string& text, int& width, int& height) {
  const auto x = text.find('x');
  if (x == std::string::npos) return false;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  int w = 0, h = 0;
  // The number must end exactly at the 'x'. For "540x1170" the 'x' is at index 3, so this reads
  // "540" and the second call reads "1170" from index 4. A missing number, a leading space or a
  // value too big for an int fails.
  auto [p1, e1] = std::from_chars(begin, begin + x, w);
  if (e1 != std::errc() || p1 != begin + x) return false;
  auto [p2, e2] = std::from_chars(begin + x + 1, end, h);
  // Trailing text is refused too: in "540x1170x2" the second number stops at the later 'x', short
  // of the end.
  if (e2 != std::errc() || p2 != end) return false;
  if (w <= 0 || h <= 0 || w > engine::kMaxScreenSide || h > engine::kMaxScreenSide) return false;
  width = w;
  height = h;
  return true;
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine result;
  CLI::App app{"Borehole: steer a spinning digger through an endless mine."};
  app.set_version_flag("--version", "borehole 0.1");

  // CLI11 keeps references to the bound variables and writes them during parse, so they must all
  // live until then. An option left out keeps the default from RunOptions.
  RunOptions& run = result.Run;
  std::string screen;
  std::uint64_t seed = 0;
  app.add_flag("--headless", run.Headless, "Run without a window on the virtual clock (60 frames per second)");
  app.add_option("--frames", run.Frames, "Stop after this many frames")->check(CLI::NonNegativeNumber);
  app.add_option("--seconds", run.Seconds, "Stop after this many simulated seconds")->check(CLI::NonNegativeNumber);
  // Bound to a plain local. The option pointer is kept to tell later whether a seed was given,
  // since 0 is also a seed one may ask for.
  auto* seedOption = app.add_option("--seed", seed, "Seed of the random generator (same seed and input: same run)");
  app.add_option("--input", run.InputFile, "Replay pointer events from FILE (lines: TIME down|move|up X Y)")
      ->check(CLI::ExistingFile);
  app.add_flag("--autoplay", run.Autoplay, "Let a bot steer the player's digger, through the same input path as a finger");
  app.add_option("--screen", screen, "Screen size in pixels, WxH (default 540x1170)");
  app.add_option("--data-dir", run.DataDir, "Folder of the save store");
  app.add_option("--report", run.ReportFile, "Write a JSON summary of the run to FILE");
  app.add_option("--screenshot", run.ScreenshotFile, "Render --frames N frames (default 30) and write the last as PNG");
  app.add_option("--record", run.RecordFile,
                 "Write the window's pointer events, seed and screen to FILE, for --headless --input FILE");
  app.add_option("--preset", run.Preset, "Render preset by name (see assets/Config/RenderPresets.json)");
  app.add_option("--dpi", run.Dpi, "Screen density in pixels per inch (default: the display's)")->check(CLI::PositiveNumber);
  app.add_option("--scene", run.Scene, "The scene to start: match (the default) or another of assets/Scenes/");
  app.add_option("--assets", run.AssetDir, "Folder of the game's assets")->check(CLI::ExistingDirectory);
  app.add_flag("--mute", run.Mute, "No sound for this run (the saved setting is left as it is)");
  app.add_option("--sound-log", run.SoundLogFile, "Write one line per started sound to FILE: frame, channel, clip, dB");

  PrefsOptions& prefs = result.Prefs;
  CLI::App* prefsCommand = app.add_subcommand("prefs", "Read and edit the save store");
  std::string action;
  prefsCommand->add_option("action", action, "get, set, delete or list")
      ->required()
      ->check(CLI::IsMember({"get", "set", "delete", "list"}));
  prefsCommand->add_option("key", prefs.Key, "The key");
  prefsCommand->add_option("value", prefs.Value, "The value to set");
  prefsCommand->add_option("--data-dir", prefs.DataDir, "Folder of the save store");

  CLI::App* eventsCommand = app.add_subcommand("events", "Show the analytics event journal");
  std::string eventsAction;
  eventsCommand->add_option("action", eventsAction, "list")->required()->check(CLI::IsMember({"list"}));
  eventsCommand->add_option("--data-dir", result.Events.DataDir, "Folder of the save store and the journal");

  // CLI11 reports help and version requests as exceptions too. app.exit prints the fitting text
  // and returns the exit code, which is 0 for those two.
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    result.What = CommandLine::Kind::Exit;
    result.ExitCode = app.exit(e);
    return result;
  }

  if (eventsCommand->parsed()) {
    result.What = CommandLine::Kind::Events;
    // The subcommand's own folder wins; the one given before the subcommand is the fallback.
    if (result.Events.DataDir.empty()) result.Events.DataDir = run.DataDir;
    return result;
  }

  if (prefsCommand->parsed()) {
    result.What = CommandLine::Kind::Prefs;
    // IsMember has already refused other words, so the last arm can only be "list".
    prefs.Action = action == "get"      ? PrefsAction::Get
                   : action == "set"    ? PrefsAction::Set
                   : action == "delete" ? PrefsAction::Delete
                                        : PrefsAction::List;
    if (prefs.DataDir.empty()) prefs.DataDir = run.DataDir;  // `borehole --data-dir D prefs ...` too
    // Checked after the fallback, so an empty folder is an error only if neither place named one.
    // The counts separate an empty name from an option left out, which means the default store.
    if ((prefsCommand->count("--data-dir") > 0 || app.count("--data-dir") > 0) && prefs.DataDir.empty()) {
      std::cerr << "borehole prefs: --data-dir names no folder; leave it out for the default one\n";
      result.What = CommandLine::Kind::Exit;
      result.ExitCode = 2;
      return result;
    }
    const bool needsKey = prefs.Action != PrefsAction::List;
    if (needsKey && prefs.Key.empty()) {
      std::cerr << "borehole prefs " << action << ": a KEY is required\n";
      result.What = CommandLine::Kind::Exit;
      // The option's count is asked, not the text, because an empty string may be the value to
      // store.
      result.ExitCode = 2;
    } else if (prefs.Action == PrefsAction::Set && prefsCommand->count("value") == 0) {
      std::cerr << "borehole prefs set: a VALUE is required\n";
      result.What = CommandLine::Kind::Exit;
      result.ExitCode = 2;
    }
    return result;
  }

  // True only if --seed was on the command line; otherwise run.Seed stays unset and the seed is
  // settled later.
  if (*seedOption) run.Seed = seed;
  // An empty folder name would quietly mean the default store, the player's own.
  if (app.count("--data-dir") > 0 && run.DataDir.empty()) {
    std::cerr << "borehole: --data-dir names no folder; leave it out for the default one\n";
    result.What = CommandLine::Kind::Exit;
    result.ExitCode = 2;
    return result;
  }
  if (!run.ScreenshotFile.empty() && run.Headless) {
    std::cerr << "borehole: --screenshot renders, so it cannot be combined with --headless\n";
    result.What = CommandLine::Kind::Exit;
    result.ExitCode = 2;
    return result;
  }
  if (!run.RecordFile.empty() && run.Headless) {
    std::cerr << "borehole: --record records a person playing in the window, so it cannot be combined with --headless\n";
    result.What = CommandLine::Kind::Exit;
    result.ExitCode = 2;
    return result;
  }
  // Frames is negative only when --frames was left out, as the option's check refuses negative
  // numbers. An explicit --frames 0 therefore stays 0.
  if (!run.ScreenshotFile.empty() && run.Frames < 0) run.Frames = 30;
  if (run.Autoplay && !run.InputFile.empty()) {
    std::cerr << "borehole: --autoplay and --input both drive the pointer; give one of them\n";
    result.What = CommandLine::Kind::Exit;
    result.ExitCode = 2;
    return result;
  }
  // An empty --screen counts as not given, so the default size stands and a recording's own screen
  // may still apply.
  run.ScreenGiven = !screen.empty();
  if (!screen.empty() && !ParseScreenSize(screen, run.ScreenWidth, run.ScreenHeight)) {
    std::cerr << "borehole: --screen: expected WIDTHxHEIGHT in pixels, such as 540x1170, found '" << screen << "'\n";
    result.What = CommandLine::Kind::Exit;
    result.ExitCode = 2;
  }
  return result;
}

}  // namespace borehole
