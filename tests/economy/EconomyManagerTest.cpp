/*
 * Drives the economy through its UI and checks texts, the save record and the stored JSON. A
 * button click or key press leaves a pending request on an item's model; TryProcessBuy(true) then
 * takes the money, raises the level, saves and refreshes the views. Tests set money and levels
 * directly in the shared record, which the income display reads at once. The models take their
 * levels from it in Initialize, so a test that wants them to follow an edited level has to
 * initialize again. The last two tests build their own fixtures, since they need other
 * configuration or a stored record in place before Build.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "tests/economy/EconomyFixture.h"

namespace {

using namespace economy_test;
using ViderezeVaziziziv::PurchasableItemTypes;

class EconomyManagerTest : public ::testing::Test, public EconomyFixture {
 protected:
  // Initialize works on what Build has set up, so it comes second. The extra frame lets the
  // presenters run their per-frame check once before a test looks at the buttons.
  void SetUp() override {
    Build();
    Initialize();
    world.Frames(1);
  }
  // Sets the balance instead of adding to it. Going around AddIncome keeps the amount exact, with
  // no income level or rare-box factor applied.
  void Give(int money) {
    Record().MoneyBalance = money;
    world.Frames(1);  // the presenters check affordability every frame
  }
  // Members are constructed before SetUp runs, so the capture also holds what building and
  // initializing log. A test that counts lines has to clear it first.
  engine::LogCapture log;
};

TEST_F(EconomyManagerTest, InitializeShowsPricesLevelsBalanceAndIncome) {
  EXPECT_EQ(Text("UI/AddCharacter/Price").Text(), "$10");
  EXPECT_EQ(Text("UI/MergeCharacter/Price").Text(), "$40");
  EXPECT_EQ(Text("UI/NextLevel/Price").Text(), "$100");
  EXPECT_EQ(Text("UI/AddCharacter/Level").Text(), "1 / 10");
  EXPECT_TRUE(Text("UI/AddCharacter/Level").IsEnabled());
  EXPECT_FALSE(Text("UI/NextLevel/Level").IsEnabled()) << "no cap, no level";
  EXPECT_EQ(Text("UI/Balance").Text(), "$0");
  EXPECT_EQ(Text("UI/Income").Text(), "$11/sec") << "one box of 10, one rare in ten";
  // A balance of 0 is below the price of 10, so the button shows its Off sprite; the next test
  // sees it switch to On with 15.
  EXPECT_EQ(Object("UI/AddCharacter").GetComponent<engine::UIImage>()->Sprite(), "Textures/Off.png");
  EXPECT_EQ(Object("UI/AddCharacter/Icon").GetComponent<engine::UIImage>()->Sprite(), "Textures/Icon.png");
  EXPECT_FALSE(manager->CanMoveNextLevel());
}

// With 15 the click at price 10 is accepted and the one at 20 leaves no request.
// TryProcessBuy(false) has to keep the accepted request, so that a later pass with buying allowed
// still finds it.
TEST_F(EconomyManagerTest, ClickedBuyWaitsForTryProcessBuyWithBuyingAllowed) {
  Give(15);
  EXPECT_EQ(Object("UI/AddCharacter").GetComponent<engine::UIImage>()->Sprite(), "Textures/On.png");
  ButtonOf("AddCharacter").Click();
  ButtonOf("RareBoxRate").Click();  // 20: not affordable, not accepted
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[PurchasableItemPresenter.Purchase]"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[PurchasableItemModel.Buy] CanBuy: False"));

  EXPECT_FALSE(manager->TryProcessBuy(false).SomeBought);
  EXPECT_EQ(Record().AddCharacterCurrentLevel, 1) << "still pending";
  EXPECT_TRUE(manager->GetModel(PurchasableItemTypes::AddCharacter)->NeedsProcessBuy());

  // 15 - 10 leaves 5, and level 2 moves the next price to 20 and doubles the income from 11 to 22.
  // The rare-box level staying at 1 shows that the refused click left nothing to carry out.
  EXPECT_TRUE(manager->TryProcessBuy(true).SomeBought);
  EXPECT_EQ(Record().AddCharacterCurrentLevel, 2);
  EXPECT_EQ(Record().RareBoxRateCurrentLevel, 1);
  EXPECT_EQ(Record().MoneyBalance, 5);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "AddCharacterCurrentLevel: 2"));
  EXPECT_EQ(manager->GetCurrentLevel(PurchasableItemTypes::AddCharacter), 2);
  EXPECT_EQ(Stored(),
            R"({"LevelIndex":0,"MoneyBalance":5,"AddCharacterCurrentLevel":2,"RareBoxRateCurrentLevel":1,)"
            R"("IncreaseIncomeCurrentLevel":1,"MergeCharacterCurrentLevel":1})");
  EXPECT_EQ(Text("UI/AddCharacter/Price").Text(), "$20");
  EXPECT_EQ(Text("UI/Balance").Text(), "$5");
  EXPECT_EQ(Text("UI/Income").Text(), "$22/sec") << "two characters";
  EXPECT_EQ(actions, "A");
  EXPECT_FALSE(manager->TryProcessBuy(true).SomeBought) << "bought once";
}

TEST_F(EconomyManagerTest, AfterBuyTheViewsAreUpToDateBeforeTheHostActionRuns) {
  std::string seen;
  // The lambda sits in the income item's slot and reads the texts while TryProcessBuy is still
  // running. Reading them after the call could not tell a refresh before the action from one after
  // it.
  manager->Initialize(&sheet, {}, {}, [&] { seen = Text("UI/Balance").Text() + " " + Text("UI/Income").Text() +
                                                   " " + Text("UI/IncreaseIncome/Price").Text(); },
                      {});
  Give(100);
  ButtonOf("IncreaseIncome").Click();
  // The item costs 30, so 70 is left and the next upgrade costs 40. The expected income is 15 *
  // (0.1 * (2 - 1) + 1) * 1 = 16.5.
  manager->TryProcessBuy(true);
  // Income level 2: a box pays 15.
  EXPECT_EQ(seen, "$70 $16.5/sec $40");
  // A rare box pays twice the plain 15, so the balance goes from 70 to 85 and then to 115.
  EXPECT_EQ(manager->AddIncome(false), 15);
  EXPECT_EQ(manager->AddIncome(true), 30);
  EXPECT_EQ(Record().MoneyBalance, 115);
  EXPECT_EQ(Text("UI/Balance").Text(), "$115");
}

TEST_F(EconomyManagerTest, ExpectedIncomeWeighsRareBoxesAndCharacters) {
  struct Case {
    int Characters, RareLevel;
    const char* Shown;
  } cases[] = {
      {3, 5, "$45/sec"},   // 10 * (0.5 * (2 - 1) + 1) * 3
      {3, 12, "$60/sec"},  // a level past the cap counts as a rate of 1
      {1, 1, "$11/sec"},   // 10 * 1.1
  };
  for (const Case& c : cases) {
    Record().AddCharacterCurrentLevel = c.Characters;
    Record().RareBoxRateCurrentLevel = c.RareLevel;
    // Nothing is pending here. The call is made because it recomputes the income text from the
    // record the loop has just changed, even when buying is not allowed.
    manager->TryProcessBuy(false);
    EXPECT_EQ(Text("UI/Income").Text(), c.Shown) << c.Characters << " " << c.RareLevel;
  }
  // The view factor scales the shown income only.
  sheet.IncomeValueAdjustMultiplierForView = 2.0f;
  Record().AddCharacterCurrentLevel = 3;
  Record().RareBoxRateCurrentLevel = 5;
  manager->TryProcessBuy(false);
  EXPECT_EQ(Text("UI/Income").Text(), "$90/sec");
  // One box still pays 10: neither the view factor nor the three characters enter the payment.
  EXPECT_EQ(manager->AddIncome(false), 10);
}

TEST_F(EconomyManagerTest, NextLevelItemThenNextLevelResetsTheRecord) {
  Record().MergeCharacterCurrentLevel = 4;
  Record().AddCharacterCurrentLevel = 3;
  // Without this call the models would keep the level 1 they read in SetUp, and the check for
  // level 3 after NextLevel would fail.
  Initialize();
  int authority = 0;
  manager->OnBuyNextLevelAuthority = [&] { ++authority; };
  Give(130);
  ButtonOf("NextLevel").Click();
  manager->TryProcessBuy(true);
  EXPECT_EQ(authority, 1);
  EXPECT_TRUE(manager->CanMoveNextLevel());
  EXPECT_EQ(Record().MoneyBalance, 30);
  EXPECT_EQ(Text("UI/NextLevel/Price").Text(), "$100") << "the next-level price never changes";

  bool callerPreSaveRan = false;
  // The reset clears the remaining 30 and puts characters, rare boxes and income back to level 1,
  // while the merge level of 4 survives.
  manager->NextLevel(3, [&] { callerPreSaveRan = true; });
  EXPECT_FALSE(callerPreSaveRan) << "the economy's own reset replaces it";
  EXPECT_EQ(Stored(),
            R"({"LevelIndex":3,"MoneyBalance":0,"AddCharacterCurrentLevel":1,"RareBoxRateCurrentLevel":1,)"
            R"("IncreaseIncomeCurrentLevel":1,"MergeCharacterCurrentLevel":4})");
  // The models and the flag wait for the next Initialize.
  EXPECT_EQ(manager->GetCurrentLevel(PurchasableItemTypes::AddCharacter), 3);
  EXPECT_TRUE(manager->CanMoveNextLevel());
  Initialize();
  EXPECT_EQ(manager->GetCurrentLevel(PurchasableItemTypes::AddCharacter), 1);
  EXPECT_FALSE(manager->CanMoveNextLevel());
}

TEST_F(EconomyManagerTest, PurchasesBeyondTheBalanceInOnePassAreNotCarriedOut) {
  // Both were affordable on their own; together they are not.
  Give(100);
  ButtonOf("AddCharacter").Click();
  ButtonOf("NextLevel").Click();
  // AddCharacter goes first and leaves 90, and the next-level price of 100 is then checked again
  // against that. The failed request is dropped, so topping up the balance later does not buy it
  // without a new click.
  manager->TryProcessBuy(true);
  EXPECT_EQ(Record().AddCharacterCurrentLevel, 2);
  EXPECT_EQ(Record().MoneyBalance, 90);
  EXPECT_FALSE(manager->CanMoveNextLevel());
  EXPECT_FALSE(manager->GetModel(PurchasableItemTypes::NextLevel)->NeedsProcessBuy());
}

TEST_F(EconomyManagerTest, InitializingAgainNeitherDoublesClicksNorHostActions) {
  // SetUp has initialized once already, so handlers piling up with each call would give six log
  // lines for one click and run the host action three times.
  Initialize();
  Initialize();
  Give(1000);
  log.Clear();
  ButtonOf("MergeCharacter").Click();
  EXPECT_EQ(log.Count(engine::LogLevel::Info), 2) << "one Purchase and one Buy line";
  manager->TryProcessBuy(true);
  EXPECT_EQ(actions, "M");
  EXPECT_EQ(Record().MergeCharacterCurrentLevel, 2);
}

TEST_F(EconomyManagerTest, KeysYUIOBuyTheirKindsThroughTheNormalRequest) {
  // 35 covers 10, 20 and 30 one at a time but not their sum of 60. A request takes no money, so
  // all three are accepted and stay pending side by side.
  Give(35);
  struct Case {
    engine::KeyCode Key;
    const char* Line;
    PurchasableItemTypes Type;
    bool Accepted;
  } cases[] = {
      {engine::KeyCode::Y, "Y", PurchasableItemTypes::AddCharacter, true},
      {engine::KeyCode::U, "U", PurchasableItemTypes::RareBoxRate, true},
      {engine::KeyCode::I, "I", PurchasableItemTypes::IncreaseIncome, true},
      {engine::KeyCode::O, "O", PurchasableItemTypes::MergeCharacter, false},  // 40 > 35
  };
  for (const Case& c : cases) {
    log.Clear();
    engine::KeyboardState keys;
    // The key is down for one frame and the state is emptied before the next case, so an earlier
    // key cannot add lines to a later case's log.
    keys.Down.set(engine::KeyboardState::Index(c.Key));
    world.input.SetKeyboardState(keys);
    world.Frames(1);
    world.input.SetKeyboardState({});
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, c.Line)) << c.Line;
    // This line is expected for the refused O too: the presenter logs the attempt before the
    // model's answer counts.
    EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[PurchasableItemPresenter.Purchase]")) << c.Line;
    EXPECT_EQ(manager->GetModel(c.Type)->NeedsProcessBuy(), c.Accepted) << c.Line;
  }
}

TEST_F(EconomyManagerTest, SpeedUpFollowsTheGainKeeper) {
  EXPECT_EQ(manager->CurrentSpeedRate(), 0.0f);
  manager->BeginSpeedUp();
  world.Frames(30);
  EXPECT_GT(manager->CurrentSpeedRate(), 0.5f);
  Initialize();
  EXPECT_EQ(manager->CurrentSpeedRate(), 0.0f) << "Initialize resets the speed-up";
}

TEST(EconomyPreconditions, MissingKindsAreNamedAndNothingIsBound) {
  {
    EconomyFixture f({"AddCharacter", "RareBoxRate", "IncreaseIncome"});
    f.Build();
    EXPECT_EQ(f.manager->CheckConfiguration(f.sheet, "Config/Prices.json"),
              "the economy's frameworks have no MergeCharacter item");
    engine::LogCapture log;
    // Initialize reports the gap in the log and does not throw. Even AddCharacter, whose parts
    // exist, gets no model, so callers never meet a mix of working and missing kinds.
    f.Initialize();
    EXPECT_TRUE(log.ContainsSubstring("no MergeCharacter item"));
    EXPECT_EQ(f.manager->GetModel(PurchasableItemTypes::AddCharacter), nullptr) << "not half-built";
  }
  {
    // The sheet stores kinds as numbers. 0, 1 and 3 are given, and the missing 2 is reported by
    // name.
    EconomyFixture f({"AddCharacter", "RareBoxRate", "IncreaseIncome", "MergeCharacter"}, R"({
      "PurchasableItemPriceSheets": [
        {"PurchasableItemType": 0}, {"PurchasableItemType": 1}, {"PurchasableItemType": 3}
      ]})");
    f.Build();
    EXPECT_EQ(f.manager->CheckConfiguration(f.sheet, "Config/Prices.json"),
              "Config/Prices.json: no price sheet for IncreaseIncome");
  }
  {
    EconomyFixture f({}, R"({"PurchasableItemPriceSheets": [{"PurchasableItemType": 7}], "NextLevelPrice": -4})");
    try {
      f.world.assets.LoadRecord<PricesSheetScriptableObject>("Config/Prices");
      // Without this a load that wrongly succeeded would skip the catch block and the test would
      // pass.
      ADD_FAILURE() << "an unknown kind loads";
    } catch (const engine::AssetError& e) {
      EXPECT_NE(std::string(e.what()).find("Config/Prices.json: field 'PurchasableItemPriceSheets[0].PurchasableItemType'"),
                std::string::npos)
          << e.what();
    }
    f.dir.Write("Config/Negative.json", R"({"NextLevelPrice": -4, "PurchasableItemPriceSheets": [{"BasePrice": -1}]})");
    engine::LogCapture log;
    // Unlike an unknown kind, a negative price does not stop the load: both values become 0, with
    // one warning each.
    const auto clamped = f.world.assets.LoadRecord<PricesSheetScriptableObject>("Config/Negative");
    EXPECT_EQ(clamped.NextLevelPrice, 0);
    EXPECT_EQ(clamped.PurchasableItemPriceSheets[0].BasePrice, 0);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 2);
  }
}

TEST(EconomyStoredRecord, NegativeValuesAreClampedWithAWarningAtPrepare) {
  EconomyFixture f;
  // The text has to be in the store before the record is loaded. Balance -50 becomes 0 and income
  // level 0 becomes 1, one warning each; the absent levels become 1 without a warning.
  f.world.store->SetString("SAVE_DATA_KEY", R"({"LevelIndex":2,"MoneyBalance":-50,"IncreaseIncomeCurrentLevel":0})");
  engine::LogCapture log;
  f.Build();
  f.Initialize();
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 2);
  EXPECT_EQ(f.Record().MoneyBalance, 0);
  EXPECT_EQ(f.manager->AddIncome(false), 10);
  // Fields keep the order of the stored text and the ones it lacked follow at the end, which is
  // why income stands before characters here.
  EXPECT_EQ(f.Stored(),
            R"({"LevelIndex":2,"MoneyBalance":10,"IncreaseIncomeCurrentLevel":1,"AddCharacterCurrentLevel":1,)"
            R"("RareBoxRateCurrentLevel":1,"MergeCharacterCurrentLevel":1})");
}

}  // namespace
