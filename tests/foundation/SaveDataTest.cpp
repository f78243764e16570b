/*
 * Checks SaveData, which keeps a model as a JSON object under one key of a key-value store. Load
 * reads members by name and writes a fresh record if there is none; Save merges the model's
 * members into whatever text the store holds at that moment. Two models use the same key here, so
 * the tests compare the stored text exactly, including the order of members. Text that can't be
 * read as a record is moved to a second key with a warning.
 */
#include "foundation/SaveData.h"

#include <gtest/gtest.h>

#include "foundation/SaveDataModelBase.h"

namespace {

using GameSave = Utilities::SaveData<Game::SaveDataModel>;

// Another model sharing the store, as the economy's does.
struct WalletModel : Game::SaveDataModelBase {
  // This default is what a record without the member yields on loading.
  double Money = 5.0;
  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    // The base members are visited first, which puts LevelIndex before Money in a fresh record.
    SaveDataModelBase::Fields(self, visit);
    visit("Money", self.Money);
  }
};

class SaveDataTest : public ::testing::Test {
 protected:
  std::unique_ptr<engine::KeyValueStore> store = engine::KeyValueStore::OpenInMemory();
  engine::LogCapture log;
};

TEST_F(SaveDataTest, FirstLoadCreatesAndStoresFreshRecord) {
  auto save = GameSave::Load(*store);
  EXPECT_EQ(save->SaveDataModel().LevelIndex, 0);
  // Loading alone has to write the record; Save is not called here.
  EXPECT_EQ(store->GetString("SAVE_DATA_KEY"), R"({"LevelIndex":0})");
}

TEST_F(SaveDataTest, MembersAreReadByNameWithDefaultsForMissingOnes) {
  store->SetString("SAVE_DATA_KEY", R"({"Extra":"x","LevelIndex":3})");
  EXPECT_EQ(GameSave::Load(*store)->SaveDataModel().LevelIndex, 3);

  // Saving one model and loading another reads the shared member from the same record.
  auto wallet = Utilities::SaveData<WalletModel>::Load(*store);
  EXPECT_EQ(wallet->SaveDataModel().LevelIndex, 3);
  EXPECT_EQ(wallet->SaveDataModel().Money, 5.0);
  wallet->SaveDataModel().LevelIndex = 4;
  wallet->SaveDataModel().Money = 7.5;
  wallet->Save();
  // The member the wallet does not know stays where it was.
  EXPECT_EQ(store->GetString("SAVE_DATA_KEY"), R"({"Extra":"x","LevelIndex":4,"Money":7.5})");
  EXPECT_EQ(GameSave::Load(*store)->SaveDataModel().LevelIndex, 4);
  // Unknown and missing members are both normal in a shared record, so neither may log anything.
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(SaveDataTest, SavingOneModelKeepsTheOtherModelsMembersInPlace) {
  // The wallet's progress, then a game that moves the shared level on: the money survives.
  auto wallet = Utilities::SaveData<WalletModel>::Load(*store);
  wallet->SaveDataModel().Money = 9.0;
  wallet->Save();
  // Loading stored LevelIndex alone or with Money at its default; saving then updates Money to 9.0
  // in the same record.
  EXPECT_EQ(store->GetString("SAVE_DATA_KEY"), R"({"LevelIndex":0,"Money":9.0})");

  auto game = GameSave::Load(*store);
  game->SaveDataModel().LevelIndex = 2;
  game->Save();
  EXPECT_EQ(store->GetString("SAVE_DATA_KEY"), R"({"LevelIndex":2,"Money":9.0})");
  EXPECT_EQ(Utilities::SaveData<WalletModel>::Load(*store)->SaveDataModel().Money, 9.0);

  // Members of the model that are new to the record go after the ones already there.
  store->SetString("SAVE_DATA_KEY", R"({"Money":1.5,"Other":[1,2]})");
  // The game still holds level 2 from before the record was replaced. Saving merges it into the
  // text now in the store, so Money and Other survive and LevelIndex goes to the end.
  game->Save();
  EXPECT_EQ(store->GetString("SAVE_DATA_KEY"), R"({"Money":1.5,"Other":[1,2],"LevelIndex":2})");
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(SaveDataTest, SavingOverTextThatIsNoObjectKeepsTheTextAside) {
  auto game = GameSave::Load(*store);
  store->SetString("SAVE_DATA_KEY", "[3]");
  // The text changed after loading, so it is Save, not Load, that has to notice that an array
  // can't be merged into.
  game->Save();
  EXPECT_EQ(store->GetString("SAVE_DATA_KEY"), R"({"LevelIndex":0})");
  ASSERT_EQ(log.Count(engine::LogLevel::Warning), 1);
  bool kept = false;
  // The key's ending isn't fixed, so the search goes by its beginning: rfind with position 0
  // matches just at the start of the string.
  for (const auto& key : store->Keys()) kept = kept || (key.rfind("SAVE_DATA_KEY.unreadable-", 0) == 0 && store->GetString(key) == "[3]");
  EXPECT_TRUE(kept);
}

TEST_F(SaveDataTest, DeleteThenLoadStartsFresh) {
  store->SetString("SAVE_DATA_KEY", R"({"LevelIndex":2})");
  GameSave::Delete(*store);
  EXPECT_FALSE(store->HasKey("SAVE_DATA_KEY"));
  EXPECT_EQ(GameSave::Load(*store)->SaveDataModel().LevelIndex, 0);
  EXPECT_TRUE(store->HasKey("SAVE_DATA_KEY"));
}

TEST_F(SaveDataTest, UnreadableRecordIsKeptAsideWithWarning) {
  // Three ways to fail: text that is not JSON, JSON that is not an object, and an object whose
  // member has the wrong type.
  for (const char* text : {"{not json", "[1,2]", R"({"LevelIndex":"two"})"}) {
    SCOPED_TRACE(text);
    // A new store and a cleared log for each text, so that the aside key and the single warning
    // belong to this one.
    store = engine::KeyValueStore::OpenInMemory();
    log.Clear();
    store->SetString("SAVE_DATA_KEY", text);
    auto save = GameSave::Load(*store);
    EXPECT_EQ(save->SaveDataModel().LevelIndex, 0);
    EXPECT_EQ(store->GetString("SAVE_DATA_KEY"), R"({"LevelIndex":0})");
    std::string asideKey;
    for (const auto& key : store->Keys()) {
      if (key.rfind("SAVE_DATA_KEY.unreadable-", 0) == 0) asideKey = key;
    }
    ASSERT_FALSE(asideKey.empty());
    EXPECT_EQ(store->GetString(asideKey), text);
    ASSERT_EQ(log.Count(engine::LogLevel::Warning), 1);
    // The warning has to name the key, so that the kept text can be found again.
    EXPECT_NE(log.Entries()[0].Message.find(asideKey), std::string::npos);
  }
}

}  // namespace
