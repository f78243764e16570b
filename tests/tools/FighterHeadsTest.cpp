#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tools/AssetGenerators.h"
#include "tools/FighterHeads.h"

namespace {

namespace fs = std::filesystem;

const fs::path kAssets(BOREHOLE_ASSET_DIR);

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The faces, head blocks and dust the game loads are what the generator writes now: a change to
// the generator that was not run again (or a hand edit of its files) shows here.
TEST(FighterHeads, AFreshRunWritesTheCommittedFiles) {
  const tools::AssetGenerator* generator = tools::FindAssetGenerator("fighters");
  ASSERT_NE(generator, nullptr);
  tools::GeneratorInputs inputs;
  inputs.AssetRoot = kAssets;
  std::vector<std::string> notes;
  const std::vector<tools::GeneratedFile> files = generator->Generate(inputs, notes);
  ASSERT_EQ(files.size(), 13u) << "three faces, and a head block and a dust per colouring";
  for (const tools::GeneratedFile& file : files) {
    const fs::path committed = kAssets / file.Path;
    ASSERT_TRUE(fs::exists(committed)) << file.Path << " is not committed: run asset_tools fighters";
    EXPECT_TRUE(ReadAll(committed) == file.Bytes)
        << file.Path << " differs from a fresh run: run asset_tools fighters";
  }
}

// The three expressions read apart from one another, and a face sized off the 16-cell grid is
// refused rather than drawn with uneven cells.
TEST(FighterHeads, TheThreeFacesDifferAndAFaceOffTheGridIsRefused) {
  std::set<std::string> pictures;
  for (tools::FighterFace face :
       {tools::FighterFace::Default, tools::FighterFace::Damaged, tools::FighterFace::Dead}) {
    pictures.insert(tools::PaintFighterFace(face, 32).EncodePng(4));
  }
  EXPECT_EQ(pictures.size(), 3u);
  EXPECT_THROW(tools::PaintFighterFace(tools::FighterFace::Default, 24), std::invalid_argument);
  EXPECT_THROW(tools::PaintFighterFace(tools::FighterFace::Default, 8), std::invalid_argument);
}

}  // namespace
