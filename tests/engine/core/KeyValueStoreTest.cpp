#include "engine/core/KeyValueStore.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "tests/support/TestWorld.h"

namespace {

using testing_support::TempDir;

TEST(KeyValueStoreTest, FlushedWritesSurviveReopeningAndCloseCommits) {
  TempDir dir;
  const auto file = dir.Path() / "data" / "prefs.sqlite3";
  {
    auto store = engine::KeyValueStore::Open(file);
    store->SetString("a", "1");
    store->SetString("b", "2");
    store->Flush();
    store->SetString("a", "3");  // not flushed: committed when the store closes
    store->DeleteKey("b");
  }
  auto store = engine::KeyValueStore::Open(file);
  EXPECT_EQ(store->GetString("a"), "3");
  EXPECT_FALSE(store->HasKey("b"));
  EXPECT_EQ(store->GetString("b", "fallback"), "fallback");
  EXPECT_EQ(store->Keys(), std::vector<std::string>{"a"});
}

TEST(KeyValueStoreTest, KeysAndValuesAreStoredVerbatim) {
  auto store = engine::KeyValueStore::OpenInMemory();
  const std::string awkward = "it's \"quoted\"; DROP TABLE prefs; --\n\xE3\x81\x82";
  store->SetString(awkward, awkward);
  EXPECT_EQ(store->GetString(awkward), awkward);
  EXPECT_EQ(store->Keys().size(), 1u);
}

TEST(KeyValueStoreTest, FileThatIsNotADatabaseIsKeptAsideAndAFreshStoreStarts) {
  TempDir dir;
  const std::string garbage = "this is not an SQLite file, but somebody's data all the same";
  const auto file = dir.Write("prefs.sqlite3", garbage);
  engine::LogCapture log;
  auto store = engine::KeyValueStore::Open(file);
  store->SetString("k", "v");
  store->Flush();
  EXPECT_EQ(store->GetString("k"), "v");

  std::filesystem::path aside;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    if (entry.path().filename().string().rfind("prefs.sqlite3.corrupt-", 0) == 0) aside = entry.path();
  }
  ASSERT_FALSE(aside.empty());
  std::ifstream in(aside);
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(kept, garbage);
  ASSERT_EQ(log.Count(engine::LogLevel::Warning), 1);
  EXPECT_NE(log.Entries()[0].Message.find(aside.string()), std::string::npos);
}

}  // namespace
