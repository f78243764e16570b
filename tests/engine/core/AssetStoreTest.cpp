#include <gtest/gtest.h>

#include "engine/core/AssetStore.h"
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
  engine::AssetStore assets(dir.Path() / "Config");
  EXPECT_NE(ErrorOf([&] { assets.LoadText("Missing"); }).find("asset 'Missing': no such file"),
            std::string::npos);
  EXPECT_NE(ErrorOf([&] { assets.LoadJson("Broken"); }).find("Broken.json: not valid JSON"),
            std::string::npos);
  EXPECT_NE(ErrorOf([&] { assets.LoadRecord<Speeds>("Empty"); }).find("Empty.json: field 'Values': empty"),
            std::string::npos);
  EXPECT_NE(
      ErrorOf([&] { assets.LoadRecord<Speeds>("Typo"); }).find("Typo.json: field 'Valuse': no such field"),
      std::string::npos);
  // Names come from data files: they must not reach outside the assets folder.
  EXPECT_NE(ErrorOf([&] { assets.LoadText("../secret.txt"); }).find("leaves the assets folder"),
            std::string::npos);
  EXPECT_NE(ErrorOf([&] {
              assets.LoadText((dir.Path() / "secret.txt").string());
            }).find("leaves the assets folder"),
            std::string::npos);
}

TEST(AssetStoreTest, SymbolicLinksThatLeadOutOfTheFolderAreRefused) {
  testing_support::TempDir dir;
  dir.Write("outside/secret.json", R"({"Values":[1]})");
  dir.Write("assets/Config/Real.json", R"({"Values":[2]})");
  std::filesystem::create_directories(dir.Path() / "assets" / "Linked");
  std::filesystem::create_symlink(dir.Path() / "outside" / "secret.json",
                                  dir.Path() / "assets" / "Config" / "Leak.json");
  std::filesystem::create_directory_symlink(dir.Path() / "outside", dir.Path() / "assets" / "Linked" / "Out");
  // A link that stays inside the folder is as good as the file.
  std::filesystem::create_symlink(dir.Path() / "assets" / "Config" / "Real.json",
                                  dir.Path() / "assets" / "Config" / "Alias.json");
  engine::AssetStore assets(dir.Path() / "assets");
  for (const char* path :
       {"Config/Leak", "Config/Leak.json", "Linked/Out/secret", "Linked/Out/secret.json"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(assets.Exists(path));
    EXPECT_NE(ErrorOf([&] { assets.LoadText(path); }).find("leaves the assets folder"), std::string::npos)
        << ErrorOf([&] { assets.LoadText(path); });
  }
  EXPECT_EQ(assets.LoadRecord<Speeds>("Config/Alias").Values, std::vector<float>{2.0f});
}

// The root is resolved once; the checks must stay as strict whatever path names the root (a link
// to it, a path that goes round about) and when the folder only appears after the store is made.
TEST(AssetStoreTest, ChecksHoldWhateverPathNamesTheRootAndForARootMadeLater) {
  testing_support::TempDir dir;
  dir.Write("real/assets/Config/Real.json", R"({"Values":[2]})");
  // A sibling whose name starts with the root's: inside by the letters, outside by the folders.
  dir.Write("real/assets-extra/secret.json", R"({"Values":[1]})");
  dir.Write("real/secret.json", R"({"Values":[1]})");
  const std::filesystem::path real = dir.Path() / "real" / "assets";
  std::filesystem::create_symlink(dir.Path() / "real" / "assets-extra" / "secret.json",
                                  real / "Config" / "Sibling.json");
  std::filesystem::create_symlink(dir.Path() / "real" / "secret.json", real / "Config" / "Up.json");
  std::filesystem::create_symlink(real / "Config" / "Real.json", real / "Config" / "Alias.json");
  std::filesystem::create_directory_symlink(real, dir.Path() / "linked-root");
  std::filesystem::create_directories(dir.Path() / "real" / "other");

  for (const std::filesystem::path& root :
       {real, dir.Path() / "linked-root", dir.Path() / "real" / "other" / ".." / "assets"}) {
    SCOPED_TRACE(root.string());
    engine::AssetStore assets(root);
    // Twice each: the first check resolves the root, the second uses what it kept.
    for (int pass = 0; pass < 2; ++pass) {
      EXPECT_EQ(assets.LoadRecord<Speeds>("Config/Real").Values, std::vector<float>{2.0f});
      // Names are the file's under the root, links followed: an alias shows (and keys caches) as
      // the file it leads to.
      EXPECT_EQ(assets.DisplayName("Config/Real"), "Config/Real.json");
      EXPECT_EQ(assets.DisplayName("Config/Alias"), "Config/Real.json");
      for (const char* path : {"Config/Sibling", "Config/Up", "../secret", "../assets-extra/secret"}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(assets.Exists(path));
        EXPECT_NE(ErrorOf([&] { assets.LoadText(path); }).find("leaves the assets folder"), std::string::npos)
            << ErrorOf([&] { assets.LoadText(path); });
      }
    }
  }

  // A store opened on a folder not made yet finds nothing, then finds the files once it is made,
  // and still refuses a link that leads out.
  const std::filesystem::path later = dir.Path() / "later";
  engine::AssetStore assets(later);
  EXPECT_FALSE(assets.Exists("Config/Real"));
  dir.Write("later/Config/Real.json", R"({"Values":[3]})");
  std::filesystem::create_symlink(dir.Path() / "real" / "secret.json", later / "Config" / "Up.json");
  EXPECT_EQ(assets.LoadRecord<Speeds>("Config/Real").Values, std::vector<float>{3.0f});
  EXPECT_FALSE(assets.Exists("Config/Up"));
  EXPECT_NE(ErrorOf([&] { assets.LoadText("Config/Up"); }).find("leaves the assets folder"),
            std::string::npos);
}

}  // namespace
