/*
 * Writes small asset trees into temporary folders and checks how AssetStore finds, parses and
 * caches them, and that it refuses paths leading outside its root. Speeds is the record type that
 * LoadRecord fills, and ErrorOf turns a thrown AssetError into text so that a test can search the
 * message.
 */
#include "engine/core/AssetStore.h"

#include <gtest/gtest.h>

#include "tests/support/TestWorld.h"

namespace {

struct Speeds {
  std::vector<float> Values;
  // Self is a template parameter so that one field list can serve const and non-const records.
  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("Values", self.Values);
  }
  // Adds a rule the field list cannot express; the file name passed in lets the message say which
  // asset broke it.
  void OnLoaded(const std::string& file) {
    if (Values.empty()) throw engine::AssetError(file + ": field 'Values': empty");
  }
};

// Catches AssetError only, so an exception of another type escapes and fails the test.
std::string ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const engine::AssetError& e) {
    return e.what();
  }
  return "";
}

TEST(AssetStoreTest, JsonPathsMayLeaveOutTheExtension) {
  testing_support::TempDir dir;
  dir.Write("Config/Speeds.json", R"({"Values":[1,2.5]})");
  engine::AssetStore assets(dir.Path());
  EXPECT_TRUE(assets.Exists("Config/Speeds"));
  EXPECT_EQ(assets.LoadRecord<Speeds>("Config/Speeds").Values, (std::vector<float>{1.0f, 2.5f}));
  // Equal addresses mean the second call returned the stored document.
  EXPECT_EQ(&assets.LoadJson("Config/Speeds"), &assets.LoadJson("Config/Speeds"));  // parsed once
  EXPECT_EQ(assets.DisplayName("Config/Speeds"), "Config/Speeds.json");
}

TEST(AssetStoreTest, ErrorsNameTheAsset) {
  testing_support::TempDir dir;
  dir.Write("Config/Broken.json", "{\"Values\": [1,");
  dir.Write("Config/Empty.json", R"({"Values":[]})");
  dir.Write("Config/Typo.json", R"({"Valuse":[1]})");
  dir.Write("secret.txt", "outside");
  // The root is the Config subfolder, which leaves secret.txt present on disk but one level
  // outside.
  engine::AssetStore assets(dir.Path() / "Config");
  EXPECT_NE(ErrorOf([&] { assets.LoadText("Missing"); }).find("asset 'Missing': no such file"), std::string::npos);
  EXPECT_NE(ErrorOf([&] { assets.LoadJson("Broken"); }).find("Broken.json: not valid JSON"), std::string::npos);
  EXPECT_NE(ErrorOf([&] { assets.LoadRecord<Speeds>("Empty"); }).find("Empty.json: field 'Values': empty"),
            std::string::npos);
  EXPECT_NE(ErrorOf([&] { assets.LoadRecord<Speeds>("Typo"); }).find("Typo.json: field 'Valuse': no such field"),
            std::string::npos);
  // Names come from data files: they must not reach outside the assets folder.
  EXPECT_NE(ErrorOf([&] { assets.LoadText("../secret.txt"); }).find("leaves the assets folder"), std::string::npos);
  // An absolute path contains no "..", so it has to be caught separately from the case above.
  EXPECT_NE(ErrorOf([&] { assets.LoadText((dir.Path() / "secret.txt").string()); }).find("leaves the assets folder"),
            std::string::npos);
}

TEST(AssetStoreTest, SymbolicLinksThatLeadOutOfTheFolderAreRefused) {
  testing_support::TempDir dir;
  dir.Write("outside/secret.json", R"({"Values":[1]})");
  dir.Write("assets/Config/Real.json", R"({"Values":[2]})");
  std::filesystem::create_directories(dir.Path() / "assets" / "Linked");
  std::filesystem::create_symlink(dir.Path() / "outside" / "secret.json", dir.Path() / "assets" / "Config" / "Leak.json");
  // Here a folder in the middle of the path is the link, and the file behind it is an ordinary
  // one.
  std::filesystem::create_directory_symlink(dir.Path() / "outside", dir.Path() / "assets" / "Linked" / "Out");
  // A link that stays inside the folder is as good as the file.
  std::filesystem::create_symlink(dir.Path() / "assets" / "Config" / "Real.json", dir.Path() / "assets" / "Config" / "Alias.json");
  engine::AssetStore assets(dir.Path() / "assets");
  // Each link is tried with and without the extension, so adding .json cannot bypass the check.
  for (const char* path : {"Config/Leak", "Config/Leak.json", "Linked/Out/secret", "Linked/Out/secret.json"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(assets.Exists(path));
    EXPECT_NE(ErrorOf([&] { assets.LoadText(path); }).find("leaves the assets folder"), std::string::npos)
        << ErrorOf([&] { assets.LoadText(path); });
  }
  // Where a link leads decides, not the fact that it is a link.
  EXPECT_EQ(assets.LoadRecord<Speeds>("Config/Alias").Values, std::vector<float>{2.0f});
}

}  // namespace
