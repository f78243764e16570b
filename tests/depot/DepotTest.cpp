/*
 * Exercises the depot game without a window: the pure merge rules, then the scene loaded from its
 * JSON, then scenes whose economy is misconfigured. The fixture loads the scene and keeps hold of
 * the live save record, which tests edit to set up balances and levels before running frames so
 * the game reacts to the change. Input goes in as pointer states and the results are read back
 * from the depot, the record, the key-value store and the captured log. Component types have to be
 * registered before a scene loads.
 */
#include <gtest/gtest.h>

#include "depot/DepotAutoplayPilot.h"
#include "depot/DepotComponents.h"
#include "depot/DepotMain.h"
#include "depot/DepotMiner.h"
#include "economy/EconomyComponents.h"
#include "economy/IncomeBubbleTooltip.h"
#include "economy/PurchasableItemPresenter.h"
#include "economy/PurchasableItemView.h"
#include "economy/ViderezeVazizizivManager.h"
#include "engine/core/Log.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/WorldTextLabel.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIRegistration.h"
#include "tests/support/TestWorld.h"

namespace {

using Depot::DepotMain;
using ViderezeVaziziziv::PurchasableItemTypes;

// Shared by the fixture and the configuration test, so both load scenes against the same set of
// component types. It must run before Load, which builds components from the type names in the
// JSON.
void Register(engine::ComponentRegistry& registry) {
  engine::RegisterRenderComponents(registry);
  engine::RegisterUIComponents(registry);
  ViderezeVaziziziv::RegisterEconomyComponents(registry);
  Depot::RegisterDepotComponents(registry);
}

// Merges is a level that starts at 1, so merges - 1 steps are applied, each replacing the two
// smallest miners with one a tier above the larger of them. For {5, 3} that is two steps: 0 0 0 0
// 0 -> 0 0 0 1 -> 0 1 1. Steps that find fewer than two miners change nothing.
TEST(DepotRules, MinerTiersAndBoxes) {
  struct Case {
    int Characters, Merges;
    std::vector<int> Tiers;
  } cases[] = {
      {1, 1, {0}},
      {3, 1, {0, 0, 0}},
      {3, 2, {0, 1}},          // the two smallest become one of tier 1
      {4, 4, {2}},             // 0 0 0 0 -> 0 0 1 -> 1 1 -> 2
      {5, 3, {0, 1, 1}},
      {1, 5, {0}},             // merges carried into a new level wait for miners
      {3, 5, {2}},             // and apply as they come: 0 0 0 -> 0 1 -> 2
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DepotMain::MinerTiers(c.Characters, c.Merges), c.Tiers) << c.Characters << " " << c.Merges;
  }
  // Merging has to raise the load despite losing a miner: two of tier 0 carry 2 boxes and their
  // merger 3, two of tier 1 carry 6 and their merger 7.
  EXPECT_EQ(DepotMain::BoxesOfTier(0), 1);
  EXPECT_EQ(DepotMain::BoxesOfTier(1), 3);
  EXPECT_EQ(DepotMain::BoxesOfTier(2), 7);
}

// The committed depot scene, headless.
class DepotTest : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so tests may use depot without checking
  // it.
  void SetUp() override {
    Register(world.registry);
    world.GetScene().Load("Scenes/Depot");
    depot = world.GetScene().FindFirstComponent<DepotMain>();
    ASSERT_NE(depot, nullptr);
    world.Frames(1);
  }
  // SaveData() gives read-only access, and the cast lifts that so tests can write the depot's own
  // record. Such a write passes by the buying code, so run a frame before expecting the game to
  // respond.
  ViderezeVaziziziv::SaveDataModel& Record() const {
    return const_cast<ViderezeVaziziziv::EconomySaveData*>(depot->SaveData())->SaveDataModel();
  }
  // Taps the screen at `at` (a press frame, then a release frame).
  void Tap(glm::vec2 at) {
    engine::PointerState down;
    down.MouseButtonDown = down.MouseButtonHeld = true;
    down.MousePosition = at;
    world.input.SetState(down);
    world.Frames(1);
    engine::PointerState up;
    up.MouseButtonUp = true;
    up.MousePosition = at;
    world.input.SetState(up);
    world.Frames(1);
    // No frame runs after this reset, so the caller's next Frames call is the first to see the
    // pointer idle.
    world.input.SetState({});
  }
  // The index is the item type's number: 0 adds a miner, 1 is the rare box rate, 2 the income, 3
  // merges.
  glm::vec2 ButtonCenter(int kind) const { return depot->BuyButtonRects()[static_cast<size_t>(kind)].Center(); }

  testing_support::TestWorld world;
  DepotMain* depot = nullptr;
  // Members are built before SetUp runs, so messages logged while the scene loads are captured
  // too.
  engine::LogCapture log;
};

TEST_F(DepotTest, MinersBringBoxesThatPayAndShowBubbles) {
  ASSERT_EQ(depot->Miners().size(), 1u);
  const std::string stored = world.store->GetString("SAVE_DATA_KEY");
  // rfind from position 0 can only match at the start, which makes this a prefix check that leaves
  // the level fields open.
  EXPECT_EQ(stored.rfind(R"({"LevelIndex":0,"MoneyBalance":0,)", 0), 0u) << stored;
  world.Frames(60 * 10);
  // One miner, a round trip of two seconds, boxes of 10 (20 when rare).
  EXPECT_GE(depot->Earned(), 40);
  // Five round trips fit into ten seconds. The bounds leave one trip of slack either way: four
  // plain boxes make 40, six rare ones 120.
  EXPECT_LE(depot->Earned(), 120);
  EXPECT_EQ(Record().MoneyBalance, depot->Earned());
  EXPECT_NE(world.store->GetString("SAVE_DATA_KEY").find("\"MoneyBalance\":" + std::to_string(Record().MoneyBalance)),
            std::string::npos)
      << "every box is saved";
  std::vector<ViderezeVaziziziv::IncomeBubbleTooltip*> bubbles;
  world.GetScene().FindRootObject("Depot")->GetComponentsInChildren(bubbles);
  ASSERT_FALSE(bubbles.empty());
  int shown = 0;
  // A label still reading "$0" belongs to a bubble that has shown no income, so it is not counted.
  for (const auto* bubble : bubbles) shown += bubble->TextLabel()->Text() != "$0" ? 1 : 0;
  EXPECT_GE(shown, 4) << "a bubble for every box";
  EXPECT_TRUE(log.ContainsSubstring("[SaveDataModel] MoneyBalance: 0"));
}

TEST_F(DepotTest, BuyButtonsAddAndMergeMinersAndMergeNeedsTwo) {
  auto* merge = depot->Manager()->GetModel(PurchasableItemTypes::MergeCharacter);
  // With money out of the question, only the number of miners can make the merge refuse.
  Record().MoneyBalance = 100000;
  world.Frames(1);
  EXPECT_FALSE(merge->CanBuy()) << "one miner cannot merge";

  Tap(ButtonCenter(0));
  world.Frames(2);  // carried out, then the buttons see the new roster
  EXPECT_EQ(Record().AddCharacterCurrentLevel, 2);
  EXPECT_EQ(depot->Miners().size(), 2u);
  EXPECT_TRUE(merge->CanBuy());

  Tap(ButtonCenter(3));
  world.Frames(2);
  // Level 2 stands for one merge carried out: tiers 0 0 become a single 1, which is why one miner
  // of tier 1 remains.
  EXPECT_EQ(Record().MergeCharacterCurrentLevel, 2);
  ASSERT_EQ(depot->Miners().size(), 1u);
  EXPECT_EQ(depot->Miners()[0]->Tier(), 1);
  EXPECT_FALSE(merge->CanBuy());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "MergeCharacterCurrentLevel: 2"));
}

TEST_F(DepotTest, HoldingTheFieldSpeedsTheMinersUpButTappingAButtonDoesNot) {
  engine::PointerState held;
  held.MouseButtonHeld = true;
  // The pointer is held without a press frame, so nothing is bought and only the speed-up could
  // respond.
  held.MousePosition = ButtonCenter(1);
  world.input.SetState(held);
  world.Frames(30);
  EXPECT_EQ(depot->Manager()->CurrentSpeedRate(), 0.0f);

  // This point lies on the open field, clear of the buy buttons.
  held.MousePosition = {270.0f, 700.0f};
  world.input.SetState(held);
  world.Frames(60);
  EXPECT_GT(depot->Manager()->CurrentSpeedRate(), 0.5f);
  world.input.SetState({});
  world.Frames(180);
  EXPECT_LT(depot->Manager()->CurrentSpeedRate(), 0.1f) << "let go, it falls back";
}

TEST_F(DepotTest, PayingTheNextLevelStartsTheDepotOver) {
  engine::SceneObject* button = depot->NextLevelButton();
  ASSERT_NE(button, nullptr);
  EXPECT_FALSE(button->IsActiveSelf());
  Record().AddCharacterCurrentLevel = 3;
  Record().MergeCharacterCurrentLevel = 2;
  Record().MoneyBalance = 30000;
  // The record was changed behind the game's back, so frames must pass before the button's
  // visibility catches up.
  world.Frames(2);
  ASSERT_TRUE(button->IsActiveSelf()) << "shown once affordable";
  // Clicking the component directly keeps the test independent of where the button lies on the
  // screen.
  button->GetComponent<engine::UIButton>()->Click();
  world.Frames(1);
  EXPECT_EQ(Record().LevelIndex, 1);
  EXPECT_EQ(Record().MoneyBalance, 0);
  EXPECT_EQ(Record().AddCharacterCurrentLevel, 1);
  EXPECT_EQ(Record().MergeCharacterCurrentLevel, 2) << "merges carry over";
  // One miner with merge level 2 leaves a merge that cannot apply yet, so MinerTiers(1, 2) is a
  // lone tier 0.
  EXPECT_EQ(depot->Miners().size(), 1u);
  EXPECT_EQ(depot->Manager()->GetCurrentLevel(PurchasableItemTypes::AddCharacter), 1);
  world.Frames(1);
  EXPECT_FALSE(button->IsActiveSelf());
}

TEST_F(DepotTest, AutoplayTapsTheCheapestAffordableUpgrades) {
  world.input.SetSource(std::make_unique<Depot::DepotAutoplayPilot>(world.GetScene(), world.input));
  world.Frames(60 * 90);
  world.input.SetSource(nullptr);
  const auto& r = Record();
  // The three levels start at 1 each, a sum of 3, so more than 5 means at least three upgrades
  // were bought.
  EXPECT_GT(r.AddCharacterCurrentLevel + r.RareBoxRateCurrentLevel + r.IncreaseIncomeCurrentLevel, 5);
  EXPECT_EQ(r.LevelIndex, 0) << "the bot never pays the next level";
  EXPECT_TRUE(log.ContainsSubstring("[PurchasableItemPresenter.Purchase]"));
  EXPECT_GE(r.MoneyBalance, 0);
}

// A depot whose economy is configured wrong does not start at all.
TEST(DepotConfiguration, MissingKindsRefuseTheScene) {
  struct Case {
    const char* Frameworks;
    const char* Prices;
    const char* Message;
  } cases[] = {
      {R"([{"_purchasableItemType": 0, "_purchasableItemPresenter": {"ref": "A"}}])",
       R"({"PurchasableItemPriceSheets": [{"PurchasableItemType": 0}, {"PurchasableItemType": 1}]})",
       "[DepotMain] Scenes/Depot.json: the economy's frameworks have no RareBoxRate item"},
      {R"([{"_purchasableItemType": 0, "_purchasableItemPresenter": {"ref": "A"}},
           {"_purchasableItemType": 1, "_purchasableItemPresenter": {"ref": "R"}},
           {"_purchasableItemType": 2, "_purchasableItemPresenter": {"ref": "I"}},
           {"_purchasableItemType": 3, "_purchasableItemPresenter": {"ref": "M"}}])",
       R"({"PurchasableItemPriceSheets": [{"PurchasableItemType": 0}, {"PurchasableItemType": 1},
                                          {"PurchasableItemType": 3}]})",
       "[DepotMain] Config/Prices.json: no price sheet for IncreaseIncome"},
  };
  // The first case lists only type 0 in its frameworks, so type 1 is the first kind found missing.
  // The second lists all four but has no price sheet for type 2. Each case gets its own folder and
  // world, so nothing carries over between them.
  for (const Case& c : cases) {
    testing_support::TempDir dir;
    dir.Write("Config/Prices.json", c.Prices);
    // All four presenter objects exist in both cases, so every "ref" has a target and the failure
    // comes from the economy check, not from a broken reference.
    std::string scene = R"({"name": "Depot", "children": [
      {"name": "A", "components": [{"type": "PurchasableItemPresenter"}]},
      {"name": "R", "components": [{"type": "PurchasableItemPresenter"}]},
      {"name": "I", "components": [{"type": "PurchasableItemPresenter"}]},
      {"name": "M", "components": [{"type": "PurchasableItemPresenter"}]},
      {"name": "Economy", "components": [{"type": "ViderezeVazizizivManager", "fields": {"_purchasableItemFrameworks": )";
    scene += c.Frameworks;
    scene += R"(}}]},
      {"name": "Host", "components": [{"type": "DepotMain", "fields": {"_manager": {"ref": "Economy"},
                                                                       "_pricesSheet": "Config/Prices"}}]}]})";
    dir.Write("Scenes/Depot.json", scene);
    testing_support::TestWorld world(dir.Path());
    Register(world.registry);
    try {
      world.GetScene().Load("Scenes/Depot");
      // Reached only if Load returns normally, which is itself the failure.
      ADD_FAILURE() << "the scene started: " << c.Message;
    } catch (const engine::AssetError& e) {
      EXPECT_EQ(std::string(e.what()), c.Message);
    }
    EXPECT_EQ(world.GetScene().ObjectCount(), 0u) << "nothing half-built is left";
    // The refusal must come before a fresh record is stored, or a broken configuration would leave
    // a save behind.
    EXPECT_FALSE(world.store->HasKey("SAVE_DATA_KEY"));
  }
}

}  // namespace
