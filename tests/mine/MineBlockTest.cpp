/*
 * Tests the rules of a single mine block, of the data describing a kind of block, and of the
 * configuration asset that lists those kinds. Block tests call ReceiveDamage and then Break
 * directly, with no container, so the two-phase life of a block is visible: damage marks it, and a
 * separate call breaks it. Configuration tests write JSON into a temporary directory, load it
 * through an AssetStore and check either the resulting values or the text of the AssetError.
 * Rejected input must name the offending file or template and field.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/core/AssetStore.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "mine/Grid2D.h"
#include "mine/MineBlock.h"
#include "mine/MineBlockScriptableObject.h"
#include "tests/mine/MineTestWorld.h"
#include "tests/support/TestWorld.h"

namespace {

using MineSytem::MineBlockData;
using MineSytem::MineBlockEntityVirtual;
using MineSytem::MineBlockScriptableObject;

// Sets just the level and hit points; the other fields keep their defaults, which is where the
// Score of 1 expected below comes from.
MineBlockData Kind(int level, int hitPoint = 100) {
  MineBlockData d;
  d.Level = level;
  d.HitPoint = hitPoint;
  return d;
}

class MineBlockTest : public ::testing::Test {
 protected:
  MineBlockTest() { grid.Initialize(2, 2); }
  GridData::Grid2D grid;
  // Captures log output for the length of a test, so warnings can be counted as well as searched
  // for.
  engine::LogCapture log;
};

TEST_F(MineBlockTest, DamageMarksOnceAndThenOnlyWarns) {
  MineBlockEntityVirtual block(*grid.GetGridCell(1, 0), Kind(2));
  EXPECT_EQ(block.Level(), 2);
  EXPECT_EQ(block.Score(), 1);

  // 100 - 60 leaves 40 hit points, so this hit reports no break and records no mark.
  auto info = block.ReceiveDamage(60, {1, 2, 3}, nullptr);
  EXPECT_FALSE(info.IsNeedsBreak);
  EXPECT_EQ(info.InitialMineBlockData.Level, 2);
  EXPECT_FALSE(block.CanBreak());

  // 40 - 60 takes the block below zero. This hit alone reports IsNeedsBreak, and its position is
  // stored as the causer.
  info = block.ReceiveDamage(60, {1, 2, 3}, nullptr);
  EXPECT_TRUE(info.IsNeedsBreak);
  EXPECT_TRUE(block.CanBreak());
  ASSERT_TRUE(block.NeedsBreakCauserInfo());
  EXPECT_EQ(block.NeedsBreakCauserInfo()->WorldPosition, glm::vec3(1, 2, 3));
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0);

  // The block is already marked, so a further hit must not report a second break; a caller that
  // acts on IsNeedsBreak would otherwise count the same block twice.
  info = block.ReceiveDamage(1, {0, 0, 0}, nullptr);
  EXPECT_FALSE(info.IsNeedsBreak);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "hit point has been 0"));
  // The first causer is kept until the container breaks the block.
  EXPECT_EQ(block.NeedsBreakCauserInfo()->WorldPosition, glm::vec3(1, 2, 3));

  // Breaking consumes the mark: the causer is cleared and CanBreak turns false, so the same block
  // cannot be broken again.
  block.Break();
  EXPECT_TRUE(block.IsBroken());
  EXPECT_FALSE(block.NeedsBreakCauserInfo());
  EXPECT_FALSE(block.CanBreak());
}

TEST_F(MineBlockTest, ExtremeDamageValuesNeitherOverflowNorMisfire) {
  MineBlockEntityVirtual fresh(*grid.GetGridCell(0, 0), Kind(1, 100));
  EXPECT_TRUE(fresh.ReceiveDamage(INT_MAX, {}, nullptr).IsNeedsBreak);

  // 1 - INT_MAX is -2147483646, which still fits an int. Hit points are kept negative, not clamped
  // to zero.
  MineBlockEntityVirtual small(*grid.GetGridCell(0, 0), Kind(1, 1));
  EXPECT_TRUE(small.ReceiveDamage(INT_MAX, {}, nullptr).IsNeedsBreak);
  EXPECT_LT(small.HitPoint(), 0);

  // Negative damage heals, saturating instead of wrapping round to a break.
  MineBlockEntityVirtual healed(*grid.GetGridCell(0, 0), Kind(1, INT_MAX - 5));
  // Subtracting INT_MIN means adding 2147483648, which no int can hold, so the result has to stop
  // at INT_MAX.
  EXPECT_FALSE(healed.ReceiveDamage(INT_MIN, {}, nullptr).IsNeedsBreak);
  EXPECT_EQ(healed.HitPoint(), INT_MAX);
}

TEST(MineBlockDataTest, ThresholdPicksTheLastKindWhoseRateExceedsIt) {
  std::vector<MineBlockData> list(3);
  list[0].SetAppearanceRate(1.0f);
  list[1].SetAppearanceRate(0.3f);
  list[2].SetAppearanceRate(0.05f);
  struct Case {
    float Threshold;
    int Expected;
  };
  // For 0.2 the rates 1.0 and 0.3 exceed the threshold and the later one, index 1, wins. At 1.0 no
  // rate is greater, yet the first kind is still returned; -1.0 lies below every rate and gives
  // the last.
  for (const Case& c : {Case{0.02f, 2}, Case{0.2f, 1}, Case{0.5f, 0}, Case{1.0f, 0}, Case{-1.0f, 2}}) {
    // Addresses are compared because the result must refer to the element in the caller's list,
    // not to a copy.
    EXPECT_EQ(&MineBlockScriptableObject::GetMineBlockDataByAppearanceRateThreshold(list, c.Threshold),
              &list[static_cast<size_t>(c.Expected)])
        << c.Threshold;
  }
  EXPECT_THROW(MineBlockScriptableObject::GetMineBlockDataByAppearanceRateThreshold({}, 0.5f),
               std::invalid_argument);
}

// The appearance range belongs to the source: each generated kind gets one rate drawn from 0.25 to
// 0.5, while its own minimum and maximum stay 0.
TEST(MineBlockDataTest, GeneratedKindsCopyTheDataAndDrawTheirOwnRate) {
  MineBlockData source = Kind(3, 42);
  source.ResourceType = MineSytem::MineBlockResourceType::Recovery;
  source.Score = 7;
  source.RecoveryHitPoint = 9;
  source.PrimaryColor = {0.1f, 0.2f, 0.3f, 0.4f};
  source.SetAppearanceRange(0.25f, 0.5f);
  engine::Random random(7);
  for (int i = 0; i < 50; ++i) {
    const MineBlockData d = MineBlockData::GenerateData(source, random);
    EXPECT_EQ(d.ResourceType, source.ResourceType);
    EXPECT_EQ(d.Level, 3);
    EXPECT_EQ(d.HitPoint, 42);
    EXPECT_EQ(d.Score, 7);
    EXPECT_EQ(d.RecoveryHitPoint, 9);
    EXPECT_EQ(d.PrimaryColor, source.PrimaryColor);
    EXPECT_GE(d.AppearanceRate(), 0.25f);
    EXPECT_LE(d.AppearanceRate(), 0.5f);
    EXPECT_EQ(d.AppearanceMinRate(), 0.0f);
    EXPECT_EQ(d.AppearanceMaxRate(), 0.0f);
  }
}

// ---- the configuration asset ----

class MineConfigTest : public ::testing::Test {
 protected:
  // Each call overwrites the same file and reads it through a new store, so successive loads
  // within a test are independent. The record is returned by value and outlives the store.
  MineBlockScriptableObject Load(const std::string& json) {
    dir.Write("Config/MineBlock.json", json);
    engine::AssetStore store(dir.Path());
    return store.LoadRecord<MineBlockScriptableObject>("Config/MineBlock");
  }
  testing_support::TempDir dir;
};

TEST_F(MineConfigTest, TheGameConfigurationLoadsWithTheDefaultField) {
  engine::AssetStore store(engine::DefaultAssetRoot());
  const auto config = store.LoadRecord<MineBlockScriptableObject>("Config/MineBlock");
  EXPECT_EQ(config.ContainerColNum(), 4);
  EXPECT_EQ(config.ContainerRowNum(), 4);
  EXPECT_EQ(config.ContainerInsideColNum(), 8);
  EXPECT_EQ(config.ContainerInsideRowNum(), 16);
  ASSERT_GE(config.MineBlockDataOrder().size(), 3u);
  // Levels start at 1 and the list at index 0, so level 1 is the first entry and level 0 is out of
  // range.
  EXPECT_EQ(&config.GetMineBlockDataByLevel(1), &config.MineBlockDataOrder()[0]);
  bool hasScore = false, hasRecovery = false;
  for (const auto& kind : config.MineBlockDataOrder()) {
    hasScore = hasScore || kind.ResourceType == MineSytem::MineBlockResourceType::Score;
    hasRecovery = hasRecovery || kind.ResourceType == MineSytem::MineBlockResourceType::Recovery;
  }
  EXPECT_TRUE(hasScore && hasRecovery);
  EXPECT_THROW(config.GetMineBlockDataByLevel(0), std::out_of_range);
}

// Five columns and rows are given because the default edge limit of 2 needs more than 2 * 2 = 4
// containers each way.
TEST_F(MineConfigTest, CodeDefaultsApplyToWhatTheFileLeavesOut) {
  const auto config =
      Load(R"({"_containerColNum": 5, "_containerRowNum": 5, "_mineBlockDataOrder": [{"Level": 1}]})");
  EXPECT_EQ(config.ContainerInsideColNum(), 8);
  EXPECT_EQ(config.CellSize(), glm::vec2(1, 1));
  EXPECT_EQ(config.KeepContainerNum(), 1);
  EXPECT_EQ(config.LimitEdgeContainerNum(), 2);
  EXPECT_EQ(config.MineBlockMaxLevel(), 1);
  EXPECT_EQ(config.GetMineBlockDataByLevel(1).HitPoint, 100);
  EXPECT_EQ(config.GetMineBlockDataByLevel(1).RecoveryHitPoint, 10);
}

TEST_F(MineConfigTest, BadConfigurationsAreRejectedAtLoadNamingFileAndField) {
  const std::string kinds2 = R"([{"Level": 1}, {"Level": 2}])";
  // Extra fields go after the base values, so a case can repeat a key such as _containerColNum;
  // the later value has to win for that case to be rejected.
  auto config = [](const std::string& fields, const std::string& kinds) {
    return "{\"_containerColNum\": 5, \"_containerRowNum\": 5, \"_mineBlockMaxLevel\": 2" + fields +
           ", \"_mineBlockDataOrder\": " + kinds + "}";
  };
  struct Case {
    std::string Json;
    std::string Field;
  };
  // With _mineBlockMaxLevel at 2 the kinds must be levels 1 and 2 in that order, so a third entry
  // is refused at index 2.
  const std::vector<Case> cases = {
      {config("", R"([{"Level": 2}, {"Level": 1}])"), "_mineBlockDataOrder[0].Level"},
      {config("", R"([{"Level": 1}, {"Level": 1}])"), "_mineBlockDataOrder[1].Level"},
      {config("", R"([{"Level": 1}, {"Level": 2}, {"Level": 3}])"), "_mineBlockDataOrder[2].Level"},
      {config("", R"([{"Level": 0}])"), "_mineBlockDataOrder[0].Level"},
      {config("", "[]"), "_mineBlockDataOrder"},
      {config(", \"_containerColNum\": 4", kinds2), "_limitEdgeContainerNum"},  // C = 2 L
      {config(", \"_containerRowNum\": 3", kinds2), "_limitEdgeContainerNum"},  // R < 2 L
      {config(", \"_keepContainerNum\": 3", kinds2), "_keepContainerNum"},      // shift of 0
      {config(", \"_containerInsideColNum\": 0", kinds2), "_containerInsideColNum"},
      {config(", \"_cellSize\": [1, 0]", kinds2), "_cellSize"},
      {config("", R"([{"Level": 1, "HitPoint": 0}, {"Level": 2}])"), "_mineBlockDataOrder[0].HitPoint"},
      {config("", R"([{"Level": 1, "ResourceType": 5}, {"Level": 2}])"),
       "_mineBlockDataOrder[0].ResourceType"},
      {config(", \"_unknownField\": 1", kinds2), "_unknownField"},
  };
  for (const Case& c : cases) {
    try {
      Load(c.Json);
      // A non-fatal failure, so the remaining cases still run.
      ADD_FAILURE() << "accepted: " << c.Json;
    } catch (const engine::AssetError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("MineBlock.json"), std::string::npos) << what;
      EXPECT_NE(what.find(c.Field), std::string::npos) << what;
    }
  }
  // The unmodified base must load; otherwise the cases above could be rejected for a reason they
  // all share.
  EXPECT_NO_THROW(Load(config("", kinds2)));
}

TEST_F(MineConfigTest, AnInlineConfigurationInATemplateIsCheckedToo) {
  dir.Write("Prefabs/BadMine.json",
            R"({"name": "BadMine", "components": [{"type": "InfiniteMineManager", "fields": {
      "_mineContainerPrefab": {"template": "Prefabs/BadMine"},
      "_mineBlockScriptableObject": {"_containerColNum": 4, "_containerRowNum": 4, "_limitEdgeContainerNum": 2,
                                     "_mineBlockDataOrder": [{"Level": 1}]}}}]})");
  testing_support::TestWorld world(dir.Path());
  // Component types are registered before instantiation so that the template's InfiniteMineManager
  // can be resolved.
  mine_testing::RegisterAll(world.registry);
  try {
    world.GetScene().Instantiate("Prefabs/BadMine");
    ADD_FAILURE() << "accepted";
  } catch (const engine::AssetError& e) {
    // Four containers with an edge limit of 2 break the same rule as in a configuration file, but
    // here the message must name the template, since the values are written inside it.
    EXPECT_NE(std::string(e.what()).find("_limitEdgeContainerNum"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("BadMine"), std::string::npos) << e.what();
  }
}

}  // namespace
