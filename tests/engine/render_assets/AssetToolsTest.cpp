/*
 * Runs the asset generator as a child process and compares the files it writes, byte for byte,
 * with a second run and with the assets in the default root. Folders are read into maps from
 * relative path to contents, and the process reports through its exit code: 0 for success, 1 when
 * a check finds differences, 2 for an unknown generator. The last test calls the atlas planning
 * and painting functions directly, since it needs no files.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/core/AssetStore.h"
#include "tests/support/TestWorld.h"
#include "tools/MineTextures.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
  // Binary mode keeps the bytes untouched. A file that cannot be opened reads as an empty string,
  // so callers that care about a missing file must test for it first.
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Every file under a folder, by its path relative to it.
std::map<std::string, std::string> Tree(const fs::path& root) {
  // Sorted by path, so two trees compare equal whatever order the file system lists them in.
  // Folders themselves are not recorded.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), root).generic_string()] = ReadAll(entry.path());
  }
  return files;
}

int RunTools(const std::string& arguments) {
  const std::string command = std::string("'") + ASSET_TOOLS_EXE + "' " + arguments + " > /dev/null 2>&1";
  const int status = std::system(command.c_str());
  // The status packs more than the exit code (on Linux, exit code 2 arrives as 512), so it has to
  // be unpacked. A child killed by a signal gives -1, which matches none of the codes the tests
  // expect.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quoted(const fs::path& p) {
  return "'" + p.string() + "'";
}

TEST(AssetToolsTest, TwoRunsWriteTheSameBytesAndTheCommittedAssetsAreAFreshRun) {
  const fs::path assets = engine::DefaultAssetRoot();
  // Separate folders, so the second run cannot pick up anything the first one left.
  testing_support::TempDir first, second;
  ASSERT_EQ(RunTools("--assets " + Quoted(assets) + " --out " + Quoted(first.Path())), 0);
  ASSERT_EQ(RunTools("--assets " + Quoted(assets) + " --out " + Quoted(second.Path())), 0);

  const auto a = Tree(first.Path());
  const auto b = Tree(second.Path());
  ASSERT_GE(a.size(), 28u) << "atlas, back wall, four bodies with pieces, six interface pictures, twelve sounds";
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print the contents of binary files on
  // failure.
  EXPECT_TRUE(a == b) << "a generator is not deterministic";

  // Goes from generated files to committed ones, so assets from other sources may share the
  // folder. A missing file ends the test, while differing ones are each reported.
  for (const auto& [path, bytes] : a) {
    const fs::path committed = assets / path;
    ASSERT_TRUE(fs::exists(committed)) << path << " is not committed: run asset_tools";
    EXPECT_TRUE(ReadAll(committed) == bytes) << path << " differs from a fresh run: run asset_tools";
  }
}

TEST(AssetToolsTest, CheckReportsStaleAndMissingFilesAndWritesNothing) {
  const fs::path assets = engine::DefaultAssetRoot();
  testing_support::TempDir out;
  ASSERT_EQ(RunTools("--assets " + Quoted(assets) + " --out " + Quoted(out.Path()) + " ui"), 0);
  EXPECT_EQ(RunTools("--check --assets " + Quoted(assets) + " --out " + Quoted(out.Path()) + " ui"), 0);

  std::string panel = ReadAll(out.Path() / "Textures/UI/Panel.png");
  // Flips the lowest bit of the middle byte. The file keeps its size, so the check can only notice
  // by looking at the contents.
  panel[panel.size() / 2] = static_cast<char>(panel[panel.size() / 2] ^ 1);
  out.Write("Textures/UI/Panel.png", panel);
  EXPECT_EQ(RunTools("--check --assets " + Quoted(assets) + " --out " + Quoted(out.Path()) + " ui"), 1);
  EXPECT_EQ(ReadAll(out.Path() / "Textures/UI/Panel.png"), panel) << "--check must not write";

  fs::remove(out.Path() / "Textures/UI/RetryIcon.png");
  // The altered panel goes too, so this time missing files alone must produce the 1.
  fs::remove(out.Path() / "Textures/UI/Panel.png");
  EXPECT_EQ(RunTools("--check --assets " + Quoted(assets) + " --out " + Quoted(out.Path()) + " ui"), 1);
  EXPECT_EQ(RunTools("--out " + Quoted(out.Path()) + " no-such-generator"), 2);
}

TEST(AssetToolsTest, AtlasPlanFollowsTheBlockConfiguration) {
  // Five levels, kinds out of order, one level without a kind: bands follow the levels, and each
  // kind gets the look of what it gives.
  const std::string config = R"({
    "_mineBlockMaxLevel": 5,
    "_mineBlockDataOrder": [
      {"ResourceType": 1, "Level": 3, "PrimaryColor": [0.2, 0.8, 0.9, 1], "_appearanceMaxRate": 0.05},
      {"ResourceType": 2, "Level": 1, "PrimaryColor": [0.5, 0.4, 0.3, 1], "_appearanceMaxRate": 1.0},
      {"ResourceType": 2, "Level": 2, "PrimaryColor": [0.9, 0.7, 0.2, 1], "_appearanceMaxRate": 0.1},
      {"ResourceType": 2, "Level": 5, "PrimaryColor": [0.8, 0.2, 0.8, 1], "_appearanceMaxRate": 0.01}
    ]})";
  const tools::BlockAtlasPlan plan = tools::PlanBlockAtlas(config, "test");
  ASSERT_EQ(plan.Bands.size(), 5u);
  // In level order: level 4 has no entry in the configuration and still gets a band, painted as
  // plain rock.
  const tools::BlockLook expected[] = {tools::BlockLook::Rock, tools::BlockLook::Nugget,
                                       tools::BlockLook::Crystal, tools::BlockLook::Rock,
                                       tools::BlockLook::Gem};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(plan.Bands[i].Level, static_cast<int>(i) + 1);
    EXPECT_EQ(plan.Bands[i].Look, expected[i]) << "level " << i + 1;
  }
  // Band 2 is level 3, the first entry listed, so its green of 0.8 shows that colours are matched
  // by level and not by position in the list.
  EXPECT_FLOAT_EQ(plan.Bands[2].Color.g, 0.8f);
  EXPECT_FLOAT_EQ(plan.RockColor.r, 0.5f) << "ores sit in the filler's rock";
  EXPECT_TRUE(plan.FromConfig);

  const tools::BlockAtlasPlan stock = tools::PlanBlockAtlas("", "none");
  EXPECT_EQ(stock.Bands.size(), 4u);
  EXPECT_FALSE(stock.FromConfig);
  // Broken JSON and a maximum level of zero both throw instead of falling back to the stock plan,
  // which would hide the mistake.
  EXPECT_THROW(tools::PlanBlockAtlas("{not json", "broken.json"), std::runtime_error);
  EXPECT_THROW(tools::PlanBlockAtlas(R"({"_mineBlockMaxLevel": 0})", "zero.json"), std::runtime_error);

  const tools::Image atlas = tools::PaintBlockAtlas(plan, 32);
  // One square tile per band, side by side in a single row: 160 by 32 here.
  EXPECT_EQ(atlas.Width(), 5 * 32);
  EXPECT_EQ(atlas.Height(), 32);
}

}  // namespace
