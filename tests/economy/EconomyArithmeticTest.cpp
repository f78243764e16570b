/*
 * Checks the economy's number rules apart from any scene: price and income formulas, money labels,
 * the buy cycle of a single item, and the save record. The formulas are called directly with
 * values that reach the edges of int and float. The item tests share a fixture whose model reads
 * its balance from a record over an in-memory store. There a purchase has two stages, Buy marking
 * it pending and ProcessBuy carrying it out or dropping it, and the handlers registered on the
 * model do the actual paying and levelling.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "economy/DollarUnitAdjustment.h"
#include "economy/PurchasableItemModel.h"
#include "economy/SaveDataModel.h"
#include "economy/ViderezeVazizizivCalculator.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/Log.h"

namespace {

using namespace ViderezeVaziziziv;
namespace Calc = ViderezeVazizizivCalculator;

// The price is base + step * (level - 1)^exponent, with the power cut to a whole number before it
// is multiplied. At level 3, 2^1.5 is 2.83, cut to 2, so the price is 100 + 50 * 2 = 200 and not
// 241. At level 5, 4^1.5 is exactly 8, giving 500.
TEST(ViderezeVazizizivCalculator, PriceCurve) {
  // Base 100, step 50, exponent 1.5: levels 1 to 7.
  const std::vector<int> expected{100, 150, 200, 350, 500, 650, 800};
  for (int level = 1; level <= 7; ++level) {
    EXPECT_EQ(Calc::GetCurrentPrice(100, 50, 1.5f, level), expected[static_cast<size_t>(level - 1)]) << level;
  }
  // Exponent 0: every level, level 1 included (0^0 is 1), costs base + step.
  for (int level : {1, 2, 9}) EXPECT_EQ(Calc::GetCurrentPrice(100, 50, 0.0f, level), 150) << level;

  // The extremes must end at the int limits, since converting an out-of-range float to int is
  // undefined in C++. In the first case 999^3 is about 10^9, and times a million about 10^15.
  // Level 0 raises -1 to the exponent, which is only a number when the exponent is whole.
  struct Case {
    int Base, Step;
    float Exponent;
    int Level;
    int Price;
  } cases[] = {
      {0, 1000000, 3.0f, 1000, INT32_MAX},  // far past the range: capped
      {INT32_MAX, 1, 1.0f, 3, INT32_MAX},   // the float sum rounds past 2^31 - 1
      {0, -1000000, 3.0f, 1000, INT32_MIN}, // and below it
      {10, 5, 1.5f, 0, INT32_MAX},          // (-1)^1.5 is no number: never affordable, never free
      {7, 3, 2.0f, 0, 10},                  // (-1)^2 is 1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Calc::GetCurrentPrice(c.Base, c.Step, c.Exponent, c.Level), c.Price)
        << c.Base << " " << c.Step << " " << c.Exponent << " " << c.Level;
  }
}

TEST(ViderezeVazizizivCalculator, IncomeHelpers) {
  EXPECT_FLOAT_EQ(Calc::GetCurrentExpectIncome(10, 3, 1.5f, 2.0f), 22.5f);
  // The multiplier counts only for a rare box: 10 * 2 is 20, while a plain box keeps its 10.
  EXPECT_EQ(Calc::AdjustIncomeValueConsiderRare(10, 2, true), 20);
  EXPECT_EQ(Calc::AdjustIncomeValueConsiderRare(10, 2, false), 10);
  // A product past the range saturates instead of wrapping to a negative income.
  EXPECT_EQ(Calc::AdjustIncomeValueConsiderRare(2000000000, 2, true), INT32_MAX);
  // The true sum is four past the largest int, and signed overflow is undefined, so the addition
  // has to stop at the limit.
  EXPECT_EQ(Calc::SaturatingAdd(INT32_MAX - 1, 5), INT32_MAX);
}

// Digits past the allowed decimals are cut, not rounded: 999999 reads 999.99K where rounding would
// give 1000K. Trailing zeros are dropped, so 1500 is 1.5K. T is the largest unit, which leaves
// 3e15 as 3000T.
TEST(DollarUnitAdjustment, Labels) {
  struct Case {
    float Value;
    const char* Text;
  } cases[] = {
      {0.0f, "0"},         {999.0f, "999"},        {1000.0f, "1K"},     {1500.0f, "1.5K"},
      {1234567.0f, "1.23M"}, {999999.0f, "999.99K"}, {1999.999f, "1.99K"}, {2.5e12f, "2.5T"},
      {3e15f, "3000T"},    {45.0f, "45"},          {12.345f, "12.34"},  {7.5e9f, "7.5B"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DollarUnitAdjustment::ConvertToLabelWithUnit(c.Value, 2), c.Text) << c.Value;
  }
  // The second argument is the number of decimals. With none, 1.999 thousand is still cut down to
  // 1K.
  EXPECT_EQ(DollarUnitAdjustment::ConvertToLabelWithUnit(1999.999f, 0), "1K");
  EXPECT_EQ(DollarUnitAdjustment::DollarLabel(1500.0f), "$1.5K");
}

// An item priced 100, +50 per level, exponent 1, over a record that holds the balance.
class PurchasableItemModelTest : public ::testing::Test {
 protected:
  // The arguments after the record are the current level, base price, step, exponent, level cap
  // and price function. The levels therefore cost 100, 150 and 200, and 3 is the cap.
  void SetUp() override { model.Initialize(&save, 1, 100, 50, 1.0f, 3, Calc::GetCurrentPrice); }
  // CanBuy() reports the state last worked out, so a new balance has to be followed by an update
  // before it shows.
  void SetBalance(int money) {
    save.SaveDataModel().MoneyBalance = money;
    model.UpdateCanBuyState();
  }

  // Declared before save, which is constructed from *store; members are initialised in declaration
  // order.
  std::unique_ptr<engine::KeyValueStore> store = engine::KeyValueStore::OpenInMemory();
  EconomySaveData save{*store, SaveDataModel{}};
  PurchasableItemModel model;
  engine::LogCapture log;
};

TEST_F(PurchasableItemModelTest, AffordabilityFollowsBalanceCapAndLock) {
  EXPECT_EQ(model.CurrentPrice(), 100);
  SetBalance(99);
  EXPECT_FALSE(model.CanBuy());
  SetBalance(100);
  EXPECT_TRUE(model.CanBuy()) << "a balance equal to the price is enough";

  model.SetCurrentLevel(3);
  model.UpdateCanBuyState();
  EXPECT_FALSE(model.CanBuy()) << "at the cap nothing buys, whatever the balance";

  PurchasableItemModel uncapped;
  // Level 500 with a step of 0 still costs 1, well within the balance of 100, so only a cap could
  // refuse it.
  uncapped.Initialize(&save, 500, 1, 0, 1.0f, -1, Calc::GetCurrentPrice);
  uncapped.UpdateCanBuyState();
  EXPECT_TRUE(uncapped.CanBuy()) << "a cap of -1 never caps";

  model.SetCurrentLevel(1);
  // At level 1 the price is 100 and the balance below is 1000, so the lock alone explains the
  // refusal. Buy() then logs its answer but leaves nothing pending.
  model.SetEnabledForceLockBuy(true);
  SetBalance(1000);
  EXPECT_FALSE(model.CanBuy());
  model.Buy();
  EXPECT_FALSE(model.NeedsProcessBuy());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[PurchasableItemModel.Buy] CanBuy: False"));

  PurchasableItemModel noRecord;
  noRecord.Initialize(nullptr, 1, 0, 0, 1.0f, -1, Calc::GetCurrentPrice);
  noRecord.UpdateCanBuyState();
  EXPECT_FALSE(noRecord.CanBuy()) << "no record, no check";
}

TEST_F(PurchasableItemModelTest, PendingBuyIsCarriedOutOnceInEventOrder) {
  std::vector<std::string> events;
  // The handler pays and raises the level, standing in for what the economy around the model does.
  // The price passed is the one paid, from before the level rises.
  model.OnBuy.Add([&](int price) {
    events.push_back("buy " + std::to_string(price));
    save.SaveDataModel().MoneyBalance -= price;
    model.SetCurrentLevel(model.CurrentLevel() + 1);
  });
  model.OnChangedPrice.Add([&](int price) { events.push_back("price " + std::to_string(price)); });
  model.OnAfterBuy.Add([&](int price) {
    events.push_back("after " + std::to_string(price) + (model.CanBuy() ? " can" : " cannot"));
  });

  model.ProcessBuy();
  EXPECT_TRUE(events.empty()) << "nothing pending, nothing raised";

  SetBalance(200);
  model.Buy();
  // The second call finds a buy already pending and does not queue another.
  model.Buy();
  EXPECT_TRUE(model.NeedsProcessBuy());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[PurchasableItemModel.Buy] CanBuy: True"));
  model.ProcessBuy();
  model.ProcessBuy();
  // Starting from 200, the buy costs 100 and leaves 100. Level 2 then costs 100 + 50 = 150, so the
  // last event reports the new price and that it is out of reach.
  EXPECT_EQ(events, (std::vector<std::string>{"buy 100", "price 150", "after 150 cannot"}));
  EXPECT_EQ(save.SaveDataModel().MoneyBalance, 100);
  EXPECT_FALSE(model.NeedsProcessBuy());
}

TEST_F(PurchasableItemModelTest, PendingBuyThatTheBalanceNoLongerCoversIsDropped) {
  int bought = 0;
  model.OnBuy.Add([&](int) { ++bought; });
  SetBalance(100);
  model.Buy();
  save.SaveDataModel().MoneyBalance = 40;  // spent elsewhere before the buy was carried out
  // Affordability is checked again here, not taken from the moment of Buy(). With 40 against a
  // price of 100 the request is discarded with a warning, and is not kept for later.
  model.ProcessBuy();
  EXPECT_EQ(bought, 0);
  EXPECT_FALSE(model.NeedsProcessBuy());
  EXPECT_FALSE(model.CanBuy());
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1);
}

TEST(EconomySaveDataModel, FreshRecordTextFieldLookupAndClamping) {
  auto store = engine::KeyValueStore::OpenInMemory();
  engine::LogCapture log;
  auto save = EconomySaveData::Load(*store);
  // Loading from an empty store writes the starting record at once: levels begin at 1, money and
  // level index at 0.
  EXPECT_EQ(store->GetString("SAVE_DATA_KEY"),
            R"({"LevelIndex":0,"MoneyBalance":0,"AddCharacterCurrentLevel":1,"RareBoxRateCurrentLevel":1,)"
            R"("IncreaseIncomeCurrentLevel":1,"MergeCharacterCurrentLevel":1})");

  SaveDataModel& model = save->SaveDataModel();
  EXPECT_EQ(GetPurchasableItemFieldName("IncreaseIncome"), "IncreaseIncomeCurrentLevel");
  ASSERT_NE(model.FindField("IncreaseIncomeCurrentLevel"), nullptr);
  // The lookup returns the address of the member itself, so writing through it changes the record.
  // Unknown names give null.
  EXPECT_EQ(model.FindField("IncreaseIncomeCurrentLevel"), &model.IncreaseIncomeCurrentLevel);
  EXPECT_EQ(model.FindField("NoSuchCurrentLevel"), nullptr);

  model.MoneyBalance = -5;
  model.RareBoxRateCurrentLevel = 0;
  model.MergeCharacterCurrentLevel = -3;
  // Money is held at 0 or more and the item levels at 1 or more. Each corrected field logs one
  // warning, three here, and the result tells whether anything changed, so a second pass returns
  // false.
  EXPECT_TRUE(model.ClampInvalidValues());
  EXPECT_EQ(model.MoneyBalance, 0);
  EXPECT_EQ(model.RareBoxRateCurrentLevel, 1);
  EXPECT_EQ(model.MergeCharacterCurrentLevel, 1);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 3);
  EXPECT_FALSE(model.ClampInvalidValues());

  // Drops what loading and clamping logged, because the comparison below covers the whole list.
  log.Clear();
  model.Log();
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                "========================================",
                                "[SaveDataModel] LevelIndex: 0",
                                "[SaveDataModel] MoneyBalance: 0",
                                "[SaveDataModel] AddCharacterCurrentLevel: 1",
                                "[SaveDataModel] RareBoxRateCurrentLevel: 1",
                                "[SaveDataModel] IncreaseIncomeCurrentLevel, 1",
                                "[SaveDataModel] MergeCharacterCurrentLevel, 1",
                                "========================================",
                            }));
}

}  // namespace
