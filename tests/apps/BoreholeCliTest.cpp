// Runs the built executable as a user would and checks what it prints, stores and writes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>
#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "apps/borehole/CommandLine.h"
#include "engine/core/Json.h"
#include "tests/support/TestWorld.h"

namespace {

// What one child process left behind. exitCode is -1 when the shell did not end normally, so such
// a run matches none of the exit codes the tests expect.
struct Result {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Binary mode hands over the bytes unchanged, which the picture and log comparisons need. A file
// that cannot be opened reads as an empty string, so a test that needs the file to exist must
// check that separately.
std::string Slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// gtest builds a new fixture for each test, so every test has its own temporary folder for stores,
// input files and captured output. Runs inside one test share that folder and can build on each
// other's stores.
class BoreholeCliTest : public ::testing::Test {
 protected:
  // The command goes through the shell: paths in `args` need single quotes, and `prefix` may hold
  // environment assignments or a wrapper program to put before the executable. Each call
  // overwrites stdout.txt and stderr.txt, so both are read into the Result before returning.
  Result Run(const std::string& args, const std::string& prefix = "") {
    const auto out = dir.Path() / "stdout.txt";
    const auto err = dir.Path() / "stderr.txt";
    const std::string command = prefix + "'" + BOREHOLE_EXE + "' " + args + " >'" + out.string() + "' 2>'" +
                                err.string() + "' </dev/null";
    const int status = std::system(command.c_str());
    Result r;
    // std::system returns a wait status, not the exit code. On Linux an exit with 2 comes back as
    // 512, and WEXITSTATUS takes the 2 out again.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(out);
    r.err = Slurp(err);
    return r;
  }
  // Runs given the same name share a store; a different name starts from a folder of its own.
  std::string DataDir(const std::string& name = "data") const { return "--data-dir '" + (dir.Path() / name).string() + "'"; }

  testing_support::TempDir dir;
};

TEST_F(BoreholeCliTest, HeadlessRunOnAFreshStoreReachesPlayingAndSavesTheRecord) {
  const Result run = Run("--headless --frames 600 --seed 5 " + DataDir());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("info: [Main] on before change state - current state: None, next state: Loading\n"),
            std::string::npos);
  EXPECT_NE(run.out.find("info: [Main] change state - on enter: playing state\n"), std::string::npos);
  EXPECT_EQ(run.out.find("error"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, run.out);  // every line on stderr, and on stdout too when headless

  // A second process reads the record, so the value must have reached the disk and not just the
  // game's memory.
  const Result get = Run("prefs get SAVE_DATA_KEY " + DataDir());
  EXPECT_EQ(get.exitCode, 0) << get.err;
  EXPECT_EQ(get.out, "{\"LevelIndex\":0}\n");
}

TEST_F(BoreholeCliTest, SameSeedAndInputPrintTheSameLines) {
  dir.Write("drag.txt", "0.5 down 270 300\n0.6 move 300 400\n1.0 up 300 400\n");
  const std::string args = "--headless --frames 300 --seed 77 --input '" + (dir.Path() / "drag.txt").string() + "' ";
  // Each run has its own data folder. On a shared one the second run would start from what the
  // first had saved, and the outputs could differ for that reason alone.
  const Result a = Run(args + DataDir("a"));
  const Result b = Run(args + DataDir("b"));
  ASSERT_EQ(a.exitCode, 0) << a.err;
  EXPECT_FALSE(a.out.empty());
  EXPECT_EQ(a.out, b.out);
}

TEST_F(BoreholeCliTest, MalformedInputNamesTheLine) {
  dir.Write("bad.txt", "0.5 down 1 2\n\n0.7 swipe 3 4\n");
  const Result r = Run("--headless --frames 10 --input '" + (dir.Path() / "bad.txt").string() + "' " + DataDir());
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("bad.txt:3: unknown action 'swipe'"), std::string::npos) << r.err;
}

TEST_F(BoreholeCliTest, InputFileDirectivesChooseSeedAndScreenAndAClashingSeedIsRefused) {
  const auto file = dir.Path() / "session.txt";
  dir.Write("session.txt", "seed 4242\nscreen 300x600\npointer mouse\n0.5 down 150 300\n0.6 move 200 400\n1.0 up 200 400\n");
  const std::string args = "--headless --frames 120 --input '" + file.string() + "' ";
  // Every run here gets a fresh store, which leaves the seed and the screen as the differences
  // between them.
  const Result fromFile = Run(args + DataDir("a"));
  ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
  EXPECT_NE(fromFile.out.find("info: [borehole] seed: 4242\n"), std::string::npos) << fromFile.out;
  // The same seed given again changes nothing; the file's screen is what the run used.
  const Result sameSeed = Run(args + "--seed 4242 " + DataDir("b"));
  EXPECT_EQ(sameSeed.out, fromFile.out);
  // A screen on the command line overrides the file's without complaint, unlike a seed. The
  // pointer positions stay the same, so the drag means something else on the larger screen and the
  // output must change.
  const Result otherScreen = Run(args + "--screen 540x1170 " + DataDir("c"));
  ASSERT_EQ(otherScreen.exitCode, 0) << otherScreen.err;
  EXPECT_NE(otherScreen.out, fromFile.out);

  // A clash ends with code 2, the code these tests also expect for --record without a window and
  // for an empty --data-dir. A run that fails on bad assets ends with 1.
  const Result clash = Run(args + "--seed 5 " + DataDir("d"));
  EXPECT_EQ(clash.exitCode, 2);
  EXPECT_NE(clash.err.find("was recorded with seed 4242 but --seed is 5"), std::string::npos) << clash.err;
}

TEST_F(BoreholeCliTest, RecordWritesTheSessionHeaderAndNeedsTheWindow) {
  const auto file = dir.Path() / "rec.txt";
  const Result headless = Run("--headless --frames 5 --record '" + file.string() + "' " + DataDir());
  EXPECT_EQ(headless.exitCode, 2);
  EXPECT_NE(headless.err.find("--record"), std::string::npos) << headless.err;
  // The refusal has to come before the recording is opened, or an empty file would be left behind.
  EXPECT_FALSE(std::filesystem::exists(file));

  // GTEST_SKIP leaves the test at this point. The headless refusal above needs no display, so it
  // has already been checked on machines without xvfb-run.
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  const Result r = Run("--record '" + file.string() + "' --frames 10 --seed 31 --screen 270x585 " + DataDir(),
                       "ASAN_OPTIONS=detect_leaks=0 '" + std::string(BOREHOLE_WITH_DISPLAY) + "' ");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string text = Slurp(file);
  // The leading newline in the fragment means something must stand before the seed line. The three
  // directives must then follow one another directly, in the form an input file uses.
  EXPECT_NE(text.find("\nseed 31\nscreen 270x585\npointer mouse\n"), std::string::npos) << text;
}

TEST_F(BoreholeCliTest, ScreenshotWritesThePictureOfTheLastFrameAndTheReportOfItsRun) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  const auto png = dir.Path() / "shot.png";
  const auto report = dir.Path() / "report.json";
  // Leak checking is off for this one child: the system's GL and D-Bus libraries keep buffers to
  // the end of the process, and the game's own code is leak-checked by every other test.
  const Result r = Run("--screenshot '" + png.string() + "' --frames 20 --seed 4 --report '" + report.string() + "' " +
                           DataDir(),
                       "ASAN_OPTIONS=detect_leaks=0 '" + std::string(BOREHOLE_WITH_DISPLAY) + "' ");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The windowed run's own figures: 20 frames of 1/60 s, the first at time 0.
  const engine::Json json = engine::ParseJson(Slurp(report), "report.json");
  EXPECT_EQ(json["frames"].get<int>(), 20);
  // Twenty frames have 19 steps between them, hence 19/60 s and not 20/60 s.
  EXPECT_NEAR(json["simulated_seconds"].get<double>(), 19.0 / 60.0, 1e-9);
  // Real time depends on the machine, so these figures are only required to be above zero.
  EXPECT_GT(json["wall_seconds"].get<double>(), 0.0);
  EXPECT_GT(json["sim_ms_p99"].get<double>(), 0.0);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string bytes = Slurp(png);
  // The reads below go up to byte 23: 8 bytes of signature, 4 of chunk length, 4 of chunk type,
  // then 4 each for width and height. This must stop the test on a short file before they index
  // past its end.
  ASSERT_GT(bytes.size(), 24u);
  // The signature's first byte is not a letter, so the comparison starts at the second.
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  // Width and height from the IHDR chunk, big-endian.
  auto be32 = [&](size_t at) {
    // Without the casts, a byte of 0x80 or more would turn negative where char is signed and set
    // all the higher bits. Height 1170 is such a case: it is stored as 00 00 04 92, that is 4 *
    // 256 + 146.
    return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
           (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
  };
  // No --screen was given, so the picture has the default size.
  EXPECT_EQ(be32(16), 540u);
  EXPECT_EQ(be32(20), 1170u);
}

TEST_F(BoreholeCliTest, ReportHoldsTheRunSummary) {
  const auto report = dir.Path() / "report.json";
  const Result r = Run("--headless --seconds 2 --seed 1 --report '" + report.string() + "' " + DataDir());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const engine::Json json = engine::ParseJson(Slurp(report), "report.json");
  EXPECT_EQ(json["frames"].get<int>(), 121);  // frames at 0, 1/60, ... 2 s
  EXPECT_NEAR(json["simulated_seconds"].get<double>(), 2.0, 1e-9);
  EXPECT_GE(json["wall_seconds"].get<double>(), 0.0);
  // The timings themselves vary from run to run, but a median above the 99th percentile would mean
  // that the summary is wrong.
  EXPECT_LE(json["sim_ms_p50"].get<double>(), json["sim_ms_p99"].get<double>());
  EXPECT_TRUE(json["matches"].is_array());
}

TEST_F(BoreholeCliTest, PrefsEditTheStore) {
  EXPECT_EQ(Run("prefs set Volume 0.5 " + DataDir()).exitCode, 0);
  // The single quotes bring the space through the shell, so the value arrives as one argument.
  EXPECT_EQ(Run("prefs set Name 'a b' " + DataDir()).exitCode, 0);
  EXPECT_EQ(Run("prefs get Volume " + DataDir()).out, "0.5\n");
  // Volume was set first but Name is listed first: the order is that of the keys, not of the
  // writes. Numbers come back as strings.
  EXPECT_EQ(Run("prefs list " + DataDir()).out,
            "{\"key\":\"Name\",\"value\":\"a b\"}\n{\"key\":\"Volume\",\"value\":\"0.5\"}\n");
  EXPECT_EQ(Run("prefs delete Volume " + DataDir()).exitCode, 0);
  const Result missing = Run("prefs get Volume " + DataDir());
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("no key 'Volume'"), std::string::npos);
  // A get without a key and an unknown action must both fail; which code they use is left open.
  EXPECT_NE(Run("prefs get " + DataDir()).exitCode, 0);
  EXPECT_NE(Run("prefs rename a b " + DataDir()).exitCode, 0);
}

TEST_F(BoreholeCliTest, BrokenStoreFileIsKeptAsideAndTheGameStillStarts) {
  dir.Write("data/prefs.sqlite3", "not a database");
  const Result r = Run("--headless --frames 60 " + DataDir());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("warning: [KeyValueStore.Open]"), std::string::npos) << r.out;
  // The end of the kept file's name differs between runs, so it is found by its beginning: rfind
  // with position 0 matches at the start or not at all. The count then shows that one copy was
  // made, with the bytes unchanged.
  int kept = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / "data")) {
    if (entry.path().filename().string().rfind("prefs.sqlite3.corrupt-", 0) == 0) {
      ++kept;
      EXPECT_EQ(Slurp(entry.path()), "not a database");
    }
  }
  EXPECT_EQ(kept, 1);
  // The replacement store has to work as well: the same run saved its record there.
  EXPECT_EQ(Run("prefs get SAVE_DATA_KEY " + DataDir()).out, "{\"LevelIndex\":0}\n");
}

TEST_F(BoreholeCliTest, DepotProgressAndTheMatchShareTheRecordWithoutErasingEachOther) {
  // A minute of the depot with the bot buying: money and upgrades in the record, in their order.
  const Result depot = Run("--scene depot --headless --seconds 60 --autoplay --seed 9 " + DataDir());
  ASSERT_EQ(depot.exitCode, 0) << depot.err;
  EXPECT_EQ(depot.out.find("error"), std::string::npos) << depot.out;
  const Result afterDepot = Run("prefs get SAVE_DATA_KEY " + DataDir());
  ASSERT_EQ(afterDepot.exitCode, 0) << afterDepot.err;
  const engine::Json record = engine::ParseJson(afterDepot.out, "SAVE_DATA_KEY");
  std::vector<std::string> names;
  // Names are gathered in the order the parsed object holds them and compared as a list, so a
  // reordered record fails just like a missing field. The expected order is not alphabetical, so
  // this also relies on engine::Json keeping members as written.
  for (auto it = record.begin(); it != record.end(); ++it) names.push_back(it.key());
  EXPECT_EQ(names, (std::vector<std::string>{"LevelIndex", "MoneyBalance", "AddCharacterCurrentLevel",
                                             "RareBoxRateCurrentLevel", "IncreaseIncomeCurrentLevel",
                                             "MergeCharacterCurrentLevel"}));
  EXPECT_GT(record["MoneyBalance"].get<int>(), 0);
  EXPECT_GT(record["AddCharacterCurrentLevel"].get<int>(), 1);
  EXPECT_GT(record["RareBoxRateCurrentLevel"].get<int>(), 1);

  // A match on the same store keeps every field of the depot.
  const Result match = Run("--scene match --headless --seconds 5 --autoplay --seed 9 " + DataDir());
  ASSERT_EQ(match.exitCode, 0) << match.err;
  const Result afterMatch = Run("prefs get SAVE_DATA_KEY " + DataDir());
  // The whole text is compared, so LevelIndex is covered too: five seconds of a match must leave
  // it as it was.
  EXPECT_EQ(afterMatch.out, afterDepot.out);
}

TEST_F(BoreholeCliTest, PrefsListIsUnambiguousAndReadingMakesNoStore) {
  // One JSON object a line: "=" in a key and a newline in a value cannot be misread.
  ASSERT_EQ(Run("prefs set 'a=b' \"$(printf 'x\\ny')\" " + DataDir()).exitCode, 0);
  const Result list = Run("prefs list " + DataDir());
  ASSERT_EQ(list.exitCode, 0) << list.err;
  // The newline is expected as a backslash and an n, which keeps the entry on one line of the
  // listing. The parse below turns it back into a real newline.
  EXPECT_EQ(list.out, "{\"key\":\"a=b\",\"value\":\"x\\ny\"}\n");
  const engine::Json line = engine::Json::parse(list.out);
  EXPECT_EQ(line["value"], "x\ny");

  // Reading a store that is not there finds nothing and leaves no store (nor folder) behind.
  for (const char* action : {"get SAVE_DATA_KEY", "delete SAVE_DATA_KEY", "list"}) {
    // Names the loop's current action in a failure message, which the line number alone would not
    // tell.
    SCOPED_TRACE(action);
    const Result r = Run(std::string("prefs ") + action + " " + DataDir("none"));
    // An empty list is a valid answer and ends with 0, while getting or deleting an absent key
    // ends with 1. The std::string matters: comparing two const char* with == would compare
    // addresses.
    EXPECT_EQ(r.exitCode, std::string(action) == "list" ? 0 : 1) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "none"));
  }
  // An empty folder name is a mistake, not a way to say the player's own store.
  for (const char* args : {"prefs get k --data-dir ''", "--data-dir '' prefs list", "--headless --frames 1 --data-dir ''"}) {
    SCOPED_TRACE(args);
    // HOME points into the temporary folder and XDG_DATA_HOME is empty, so a fallback to the
    // default store would land here instead of in the real home of whoever runs the tests. The
    // check for .local after the loop would then catch it.
    const Result r = Run(args, "HOME='" + dir.Path().string() + "' XDG_DATA_HOME= ");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--data-dir names no folder"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / ".local"));
}

TEST_F(BoreholeCliTest, GamesAndPrefsWritingOneStoreAtOnceLoseNothing) {
  // Every writer waits for the others' locks: none takes a busy store for a damaged one.
  std::string script = "'" + std::string(BOREHOLE_EXE) + "' --headless --frames 400 --seed 3 " + DataDir() + " >/dev/null 2>&1 & ";
  script += "'" + std::string(BOREHOLE_EXE) + "' --headless --frames 400 --seed 4 " + DataDir() + " >/dev/null 2>&1 & ";
  for (int i = 0; i < 12; ++i) {
    // Each writer has a key of its own, key0=v0 up to key11=v11. No write can replace another, so
    // a missing pair is a lost write.
    script += "'" + std::string(BOREHOLE_EXE) + "' prefs set key" + std::to_string(i) + " v" + std::to_string(i) + " " +
              DataDir() + " & ";
  }
  // Holds the shell until the two games and twelve writers in the background have ended. Without
  // it the listing below could be taken while some were still writing.
  script += "wait";
  // The script is passed in double quotes, so double quotes inside it have to be escaped. A bare
  // `wait` returns 0 whatever its children returned, so the writers are judged by the store's
  // contents below.
  ASSERT_EQ(std::system(("bash -c \"" + std::regex_replace(script, std::regex("\""), "\\\"") + "\"").c_str()), 0);
  const Result list = Run("prefs list " + DataDir());
  ASSERT_EQ(list.exitCode, 0) << list.err;
  for (int i = 0; i < 12; ++i) {
    // The quote that closes the key is part of the fragment, so key1 is not found by way of key10
    // or key11.
    EXPECT_NE(list.out.find("{\"key\":\"key" + std::to_string(i) + "\",\"value\":\"v" + std::to_string(i) + "\"}"),
              std::string::npos)
        << list.out;
  }
  EXPECT_NE(list.out.find("SAVE_DATA_KEY"), std::string::npos);
  // A store taken for damaged is set aside under a name containing "corrupt", so such a file would
  // mean that a locked store had been misjudged.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path() / "data")) {
    EXPECT_EQ(entry.path().filename().string().find("corrupt"), std::string::npos) << entry.path();
  }
}

TEST_F(BoreholeCliTest, BadAssetsAndAbsurdInputEndAHeadlessRunWithTheErrorNotACrashOrAnIdleExit) {
  // One damaged copy of the assets: the first `from` in `file` becomes `to`, and the run must fail
  // with `fragment` on stderr.
  struct Case {
    const char* name;
    const char* file;        // under the assets copy
    const char* from;        // text replaced in it
    const char* to;
    const char* fragment;    // what stderr must say
  };
  // The edits break different rules. "}{" makes the file begin with a closing brace; 1e39 fits a
  // double but not a float, whose limit is about 3.4e38; the last two are valid numbers far above
  // the limits of 1024 and 128 named in their messages.
  const Case cases[] = {
      {"level that is not JSON", "Levels/Level1.json", "{", "}{", "cannot load the level template 'Levels/Level1'"},
      {"float beyond the float range", "Prefabs/Diggers/Digger.json", "\"_moveSpeedDeltaMultiplier\": 0.2",
       "\"_moveSpeedDeltaMultiplier\": 1e39", "_moveSpeedDeltaMultiplier"},
      {"pool of a billion", "Prefabs/Diggers/Digger.json", "\"_getScoreTextBubbleTooltipPoolNum\": 4",
       "\"_getScoreTextBubbleTooltipPoolNum\": 1000000000", "_getScoreTextBubbleTooltipPoolNum': must lie in [0, 1024]"},
      {"field of a billion cells", "Config/MineBlock.json", "\"_containerInsideColNum\": 8",
       "\"_containerInsideColNum\": 100000", "_containerInsideColNum: must be at most 128"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto assets = dir.Path() / "assets";
    // Each case starts from an unedited copy, or the damage of the case before would still be
    // there. The old folder has to go first because copy, without an overwrite option, fails on
    // files that exist.
    std::filesystem::remove_all(assets);
    std::filesystem::copy(BOREHOLE_ASSET_DIR, assets, std::filesystem::copy_options::recursive);
    std::string text = Slurp(assets / c.file);
    const auto at = text.find(c.from);
    // If an asset is edited so that this text no longer occurs, the case would change nothing, so
    // it stops here and names the file.
    ASSERT_NE(at, std::string::npos) << c.file;
    text.replace(at, std::strlen(c.from), c.to);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the game opens it.
    std::ofstream(assets / c.file, std::ios::binary | std::ios::trunc) << text;
    const Result r = Run("--headless --frames 600 --assets '" + assets.string() + "' " + DataDir());
    // Exactly 1, not just any failure: a process ended by a signal would give another value.
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(c.fragment), std::string::npos) << r.err;
  }

  // Pointer positions near the float limits are clamped to the screen: the match plays on.
  dir.Write("far.txt", "0.1 down 2e38 -2e38\n0.2 move -3e38 3e38\n5 move 1e-45 2e38\n9 up 270 600\n");
  // Each coordinate fits a float on its own, but the step from 2e38 to -3e38 measures 5e38, which
  // does not. Unclamped positions would bring infinity into the drag.
  const Result far = Run("--headless --frames 600 --seed 2 --input '" + (dir.Path() / "far.txt").string() + "' " + DataDir());
  EXPECT_EQ(far.exitCode, 0) << far.err;
  EXPECT_EQ(far.err.find("error"), std::string::npos) << far.err;
}

TEST_F(BoreholeCliTest, AnUnreadableStoreDoesNotStopTheGame) {
  // A LevelIndex beyond 32 bits is a bad record like any other: kept aside, the game starts afresh.
  ASSERT_EQ(Run("prefs set SAVE_DATA_KEY '{\"LevelIndex\":4294967298}' " + DataDir()).exitCode, 0);
  const Result r = Run("--headless --frames 120 " + DataDir());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // 4294967298 is 2^32 + 2, so cutting it to 32 bits would give a believable level 2. The field's
  // name in the output shows that the value was refused instead.
  EXPECT_NE(r.out.find("LevelIndex"), std::string::npos);
  const Result list = Run("prefs list " + DataDir());
  // The record is JSON text held as a string inside another JSON object, so its own quotes are
  // escaped in the listing.
  EXPECT_NE(list.out.find("{\"key\":\"SAVE_DATA_KEY\",\"value\":\"{\\\"LevelIndex\\\":0}\"}"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("4294967298"), std::string::npos) << list.out;  // kept under another key
}

TEST(CommandLineTest, ScreenSizes) {
  int w = 0, h = 0;
  EXPECT_TRUE(borehole::ParseScreenSize("540x1170", w, h));
  EXPECT_EQ(w, 540);
  EXPECT_EQ(h, 1170);
  // "0x10" is a width of zero here, not a hexadecimal number. The others lack a side, have a
  // negative one, carry text after the height, hold no digits or use a capital X.
  for (const char* bad : {"540", "x1170", "540x", "0x10", "-5x10", "10x10x", "axb", "540X1170"}) {
    EXPECT_FALSE(borehole::ParseScreenSize(bad, w, h)) << bad;
  }
}

}  // namespace

namespace {

// One line of the sound log: frame, channel, clip and volume, parted by white space.
struct SoundLine {
  long Frame = 0;
  std::string Channel, Clip;
  float Volume = 0.0f;
};

// Returns the entries in file order. A missing file gives an empty list, just as an empty one
// does, so callers who expect sound must check for that.
std::vector<SoundLine> ReadSoundLog(const std::filesystem::path& file) {
  std::vector<SoundLine> lines;
  std::istringstream in(Slurp(file));
  std::string text;
  while (std::getline(in, text)) {
    std::istringstream fields(text);
    SoundLine line;
    fields >> line.Frame >> line.Channel >> line.Clip >> line.Volume;
    // A missing or non-numeric field sets the stream's fail state, and it stays set, so one check
    // after the four reads is enough. ASSERT_ macros return without a value and cannot be used in
    // a function that returns a vector.
    EXPECT_FALSE(fields.fail()) << "malformed sound log line: " << text;
    lines.push_back(line);
  }
  return lines;
}

TEST_F(BoreholeCliTest, SoundLogHoldsTheMatchInOrderAndMuteSilencesIt) {
  const auto logFile = dir.Path() / "sound.log";
  const Result run = Run("--headless --autoplay --seconds 130 --seed 1 --sound-log '" + logFile.string() + "' " + DataDir());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<SoundLine> lines = ReadSoundLog(logFile);
  ASSERT_FALSE(lines.empty());
  // Frame of the first entry whose clip name contains the fragment, or -1 if there is none. The L
  // matters: both returns must have the same type, and Frame is a long.
  auto first = [&](const std::string& fragment) {
    for (const SoundLine& line : lines) {
      if (line.Clip.find(fragment) != std::string::npos) return line.Frame;
    }
    return -1L;
  };
  // Equal frames are allowed, since several sounds can start in one frame.
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_LE(lines[i - 1].Frame, lines[i].Frame) << "line " << i;
  const long crunch = first("Se/Crunch");
  const long hit = first("Se/Hit");
  const long levelUp = first("Se/LevelUp");
  // Either ending will do. The stinger that was not played gives -1, so the larger value is the
  // one that was: -1 and 7000 give 7000.
  const long stinger = std::max(first("Se/Clear"), first("Se/Fail"));
  ASSERT_GE(crunch, 0);
  ASSERT_GE(hit, 0);
  ASSERT_GE(levelUp, 0);
  ASSERT_GE(stinger, 0);
  EXPECT_LT(crunch, stinger);
  EXPECT_LT(hit, stinger);
  EXPECT_LT(levelUp, stinger);
  EXPECT_EQ(lines.front().Clip, "Bgm/Match");
  EXPECT_EQ(lines.front().Channel, "BgmChannel0");

  // The same run writes the same log.
  const auto again = dir.Path() / "again.log";
  // A fresh folder again, as the first run has left its record in the default one.
  ASSERT_EQ(Run("--headless --autoplay --seconds 130 --seed 1 --sound-log '" + again.string() + "' " + DataDir("b")).exitCode, 0);
  EXPECT_EQ(Slurp(again), Slurp(logFile));

  // The settings are in the store under their own key; --mute leaves them as they are.
  const auto muted = dir.Path() / "muted.log";
  ASSERT_EQ(Run("--headless --autoplay --seconds 20 --seed 1 --mute --sound-log '" + muted.string() + "' " + DataDir()).exitCode, 0);
  EXPECT_EQ(Slurp(muted), "");
  const Result settings = Run("prefs get SOUND_SETTINGS_KEY " + DataDir());
  // --mute silenced the run before this, yet the stored flag must still be false: the option holds
  // for one run and is not saved.
  EXPECT_EQ(settings.out, "{\"MusicVolume\":-6.0,\"EffectVolume\":0.0,\"Muted\":false}\n");
  ASSERT_EQ(Run("prefs set SOUND_SETTINGS_KEY '{\"Muted\":true}' " + DataDir()).exitCode, 0);
  // No --mute this time, so the silence has to come from the stored flag.
  ASSERT_EQ(Run("--headless --autoplay --seconds 20 --seed 1 --sound-log '" + muted.string() + "' " + DataDir()).exitCode, 0);
  EXPECT_EQ(Slurp(muted), "");
}

}  // namespace

namespace {

// The analytics rows of `borehole events list`: "name params" per line, in journal order.
std::vector<std::string> AnalyticsLines(const std::string& listing) {
  std::vector<std::string> lines;
  std::istringstream in(listing);
  std::string id, time, service, name, params, sent;
  // Splits each row into six columns at white space, so it relies on params being printed without
  // spaces.
  while (in >> id >> time >> service >> name >> params >> sent) {
    // Cuts the play time off, as its value is not part of the comparison:
    // {"level_index":0,"total_play_time":... becomes {"level_index":0 without a closing brace.
    // Where the member is absent, find returns npos and substr keeps the whole text, brace
    // included.
    if (service == "analytics") lines.push_back(name + " " + params.substr(0, params.find(",\"total_play_time\"")));
  }
  return lines;
}

TEST_F(BoreholeCliTest, ThreeMatchesJournalTheirLevelsAndOnlyTheFirstRunIsAFirstOpen) {
  // 3 matches of at most 120 s with 2.5 s between them; a fourth has just begun when it stops.
  const Result first = Run("--headless --autoplay --seed 3 --seconds 370 " + DataDir());
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const Result listing = Run("events list " + DataDir());
  ASSERT_EQ(listing.exitCode, 0) << listing.err;
  const std::vector<std::string> expected{
      "vn_first_open {\"version\":\"0.1\"}", "vn_session_start {\"version\":\"0.1\"}",
      "level_start {\"level_index\":0",      "level_end {\"level_index\":0",
      "level_start {\"level_index\":1",      "level_end {\"level_index\":1",
      "level_start {\"level_index\":2",      "level_end {\"level_index\":2"};
  std::vector<std::string> lines = AnalyticsLines(listing.out);
  // More rows than expected are fine. Three matches of 120 s and three pauses of 2.5 s make 367.5
  // s, so a fourth match can start before 370 s, and only the first eight rows are compared.
  ASSERT_GE(lines.size(), expected.size()) << listing.out;
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(expected.size())), expected)
      << listing.out;
  EXPECT_EQ(first.out.find("error"), std::string::npos) << first.out;

  const Result second = Run("--headless --autoplay --seed 3 --seconds 5 " + DataDir());
  ASSERT_EQ(second.exitCode, 0) << second.err;
  lines = AnalyticsLines(Run("events list " + DataDir()).out);
  // The listing now covers both runs, so a count of 1 means the second did not report a first
  // open.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "vn_first_open {\"version\":\"0.1\"}"), 1);
  // The search begins after the first run's eight rows, which already hold a session start that
  // would satisfy it.
  EXPECT_NE(std::find(lines.begin() + static_cast<long>(expected.size()), lines.end(),
                      "vn_session_start {\"version\":\"0.1\"}"),
            lines.end());
  // The kit's record counts the levels ended across both runs' start.
  EXPECT_NE(Run("prefs get Vornel.HyperCasual.CpiTestKit.SaveData " + DataDir()).out.find("\"levelIndex\":3"),
            std::string::npos);
}

TEST_F(BoreholeCliTest, AMalformedKeysFileIsAnErrorAndTheGameRunsOn) {
  // Valid JSON with the wrong type, an array where a string belongs, so the error must come from
  // reading the field and not from parsing.
  dir.Write("data/AdKeys.json", "{\"AdjustAppToken\": [1]}");
  const Result r = Run("--headless --frames 120 --seed 2 " + DataDir());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("error: [AdKeysPrototype] " + (dir.Path() / "data" / "AdKeys.json").string() +
                       ": field 'AdjustAppToken': expected a string"),
            std::string::npos)
      << r.out;
  // Exit code 0 alone would not show that the game got past loading, so the playing state is
  // checked as well.
  EXPECT_NE(r.out.find("change state - on enter: playing state"), std::string::npos);
}

TEST_F(BoreholeCliTest, EventsListOfAFolderWithNoJournalPrintsNothing) {
  // An absent journal is an empty answer and not a failure, as with `prefs list` on an absent
  // store.
  const Result r = Run("events list " + DataDir("empty"));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
}

}  // namespace
