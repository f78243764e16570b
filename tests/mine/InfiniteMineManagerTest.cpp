#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <vector>

#include "engine/core/Log.h"
#include "engine/input/PointerState.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Texture2D.h"
#include "engine/render/assets/RenderAssetsSystem.h"
#include "engine/render/assets/TextureLoader.h"
#include "engine/render/gl/NullRenderer.h"
#include "foundation/InputController.h"
#include "foundation/ParticleController.h"
#include "tests/mine/AllocationCounter.h"
#include "tests/mine/MineTestWorld.h"

namespace {

using mine_testing::MineTestWorld;
using MineSytem::InfiniteMineManager;
using MineSytem::MineContainer;
using Type = MineSytem::MineContainer::MineBlockType;

// C = R = 4 containers of 8 × 8 unit cells (W = H = 8), L = 1, K = 2: a shift moves one container,
// the thresholds lie at 8 and 24.
MineTestWorld::Options ShiftByOne() {
  MineTestWorld::Options o;
  o.Config = mine_testing::TestConfig(4, 8, 2, 1);
  return o;
}

std::map<const MineContainer*, glm::ivec2> Coords(const InfiniteMineManager& m) {
  std::map<const MineContainer*, glm::ivec2> coords;
  for (const MineContainer* c : m.MineContainers()) coords[c] = c->ContainerCoord();
  return coords;
}

// Every container sits at its coordinate, has the name of it, and knows the containers around it.
void ExpectLaidOut(const InfiniteMineManager& m) {
  for (const MineContainer* c : m.MineContainers()) {
    const glm::ivec2 p = c->ContainerCoord();
    EXPECT_EQ(m.GetMineContainer(p), c);
    const glm::vec2 size = m.ContainerSize();
    EXPECT_EQ(c->GetTransform().LocalPosition(), glm::vec3(size.x * p.x, size.y * p.y, 0));
    EXPECT_EQ(c->Object().Name(),
              "MineContainer - x: " + std::to_string(p.x) + ", y: " + std::to_string(p.y));
    EXPECT_EQ(c->Neighbors().Top, m.GetMineContainer({p.x, p.y + 1}));
    EXPECT_EQ(c->Neighbors().Right, m.GetMineContainer({p.x + 1, p.y}));
    EXPECT_EQ(c->Neighbors().Bottom, m.GetMineContainer({p.x, p.y - 1}));
    EXPECT_EQ(c->Neighbors().Left, m.GetMineContainer({p.x - 1, p.y}));
  }
}

TEST(InfiniteMineManagerTest, TheGameTemplateBuildsTheDefaultField) {
  testing_support::TestWorld world;
  mine_testing::RegisterAll(world.registry);
  auto* manager =
      world.GetScene().Instantiate("Prefabs/Mine/InfiniteMine").GetComponent<InfiniteMineManager>();
  ASSERT_NE(manager, nullptr);
  manager->Initialize(0);
  ASSERT_EQ(manager->MineContainers().size(), 16u);
  // Containers twice as tall as wide: the portrait view reaches twice as far up and down.
  EXPECT_EQ(manager->ContainerSize(), glm::vec2(8, 16));
  EXPECT_EQ(manager->AllContainerSize(), glm::vec2(32, 64));
  EXPECT_EQ(manager->Bounds().Min(), glm::vec3(0, 0, 0));
  EXPECT_EQ(manager->Bounds().Max(), glm::vec3(32, 64, 0));
  EXPECT_EQ(manager->FirstContainerWorldPosition(), glm::vec3(0, 0, 0));
  ExpectLaidOut(*manager);
  int exposed = 0;
  for (const MineContainer* c : manager->MineContainers())
    exposed += c->CurrentMineBlockEntityProxies().size();
  EXPECT_EQ(exposed, 2 * (32 + 64) - 4);
  ASSERT_NE(manager->BrokenMineParticlePool(), nullptr);
  EXPECT_EQ(manager->BrokenMineParticlePool()->PoolObjects().size(), 32u);
  ASSERT_NE(manager->MineBlockTexture(), nullptr);
  EXPECT_EQ(manager->MineContainers()[0]->Cover().Renderer()->GetMaterial().GetTexture("_BaseMap"),
            manager->MineBlockTexture());
  // The atlas is the committed image, texel for texel, point-sampled so the bands do not bleed.
  const engine::Texture2D& atlas = *manager->MineBlockTexture();
  const auto committed = engine::LoadTexture2D(world.assets, "Textures/Mine/BlockAtlas.png");
  EXPECT_EQ(atlas.Name(), "Textures/Mine/BlockAtlas.png");
  EXPECT_EQ(atlas.Filter(), engine::FilterMode::Point);
  ASSERT_EQ(atlas.Width(), 256);
  ASSERT_EQ(atlas.Height(), 64);
  EXPECT_TRUE(std::ranges::equal(atlas.Pixels(), committed->Pixels()));
  EXPECT_EQ(
      &engine::RenderAssetsSystem::Of(world.GetScene())
           .GetTexture("Textures/Mine/BlockAtlas", {engine::FilterMode::Point, engine::WrapMode::Clamp}),
      &atlas)
      << "owned by the scene's cache";
  EXPECT_THROW(manager->Initialize(0), std::logic_error);
}

TEST(InfiniteMineManagerTest, AnAtlasThatIsMissingOrMadeForAnotherLevelCountIsAnErrorNamingFileAndField) {
  struct Case {
    const char* Texture;
    const char* Expected;
  } cases[] = {
      {"Textures/Mine/Nope.png", "Textures/Mine/Nope.png"},
      // The committed atlas has four bands; the test configuration has three levels.
      {"Textures/Mine/BlockAtlas.png", "256 px wide, not 3 equal bands"},
  };
  for (const Case& c : cases) {
    MineTestWorld::Options o;
    const std::string plain = R"("_mineBlockTexture": "")";
    o.Config.replace(o.Config.find(plain), plain.size(),
                     std::string(R"("_mineBlockTexture": ")") + c.Texture + "\"");
    try {
      MineTestWorld mine(o);
      ADD_FAILURE() << c.Texture << " was accepted";
    } catch (const engine::AssetError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.Expected), std::string::npos) << what;
      EXPECT_NE(what.find("_mineBlockTexture"), std::string::npos) << what;
    }
  }
}

TEST(InfiniteMineManagerTest, ContainersAreMadeRowByRowAndThatOrderIsKept) {
  MineTestWorld mine;
  const auto& all = mine.manager->MineContainers();
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(all[static_cast<size_t>(i)]->ContainerCoord(), glm::ivec2(i % 4, i / 4));
  ExpectLaidOut(*mine.manager);
  // The face and walls are bound to the atlas, the mask and the tiling.
  const MineContainer& c = *all[0];
  const auto& face = c.Cover().Renderer()->GetMaterial();
  EXPECT_EQ(face.GetTexture("_MaskMap"), c.Cover().MaskTexture());
  EXPECT_EQ(face.GetVector("_TilingScale"), glm::vec4(8, 8, 0, 0));
  EXPECT_EQ(face.GetInt("_AtlasNum"), 3);
  EXPECT_EQ(c.Cover().GetTransform().LocalPosition(), glm::vec3(0, 0, -0.51f));
  EXPECT_EQ(c.Cover().GetTransform().LocalScale(), glm::vec3(8, 8, 1));
}

// ---- range queries ----

// Every query below answered as a walk over every container and block of the field would answer
// it: the containers whose 8 x 8 box the circle reaches, in the field's order, and their blocks.
struct Query {
  glm::vec3 Position;
  float Range;
};

void ExpectQueriesMatchAFullScan(const InfiniteMineManager& manager, const std::vector<Query>& extra = {}) {
  std::vector<Query> queries = {{{12, 12, 0}, 4},
                                {{12.3f, 11.1f, 0}, 2.5f},
                                {{8, 8, 0}, 1},
                                {{0, 0, 0}, 3},
                                {{16, 10, 1.5f}, 3},
                                {{16, 16, 0}, 20},
                                {{40, 40, 0}, 5},
                                {{-3, 5, 0}, 4},
                                {{24, 8, 0}, 0},
                                {{31.9f, 0.1f, 0}, 8.5f},
                                {{7.99f, 16.01f, 0}, 0.02f}};
  // Circles that just reach, touch or miss the containers' edges, across the borders at 8 and 16.
  for (int i = 0; i <= 40; ++i) {
    const float x = 7.8f + 0.01f * static_cast<float>(i);
    for (float r : {0.0f, 0.05f, 0.2f, 0.5f}) queries.push_back({{x, 16.0f - r, 0}, r});
  }
  queries.insert(queries.end(), extra.begin(), extra.end());
  for (const Query& q : queries) {
    for (bool all : {true, false}) {
      const auto result = manager.GetMineBlockEntitiesInRange(q.Position, q.Range, all);
      std::vector<const MineContainer*> expectedContainers;
      for (const MineContainer* c : manager.MineContainers()) {
        const glm::vec2 lo(8.0f * c->ContainerCoord().x, 8.0f * c->ContainerCoord().y);
        const glm::vec2 nearest = glm::clamp(glm::vec2(q.Position), lo, lo + 8.0f);
        if (glm::distance(nearest, glm::vec2(q.Position)) <= q.Range) expectedContainers.push_back(c);
      }
      ASSERT_EQ(result.size(), expectedContainers.size()) << q.Position.x << "," << q.Position.y;
      for (size_t i = 0; i < result.size(); ++i) {
        const MineContainer& c = *result[i].MineContainer;
        EXPECT_EQ(&c, expectedContainers[i]) << q.Position.x << "," << q.Position.y << " entry " << i;
        std::vector<const MineSytem::MineBlockEntity*> expected;
        for (const auto& block : all ? c.CurrentMineBlockEntities() : c.CurrentMineBlockEntityProxies()) {
          if (glm::distance(c.GetMineBlockCenterWorldPosition(block), q.Position) < q.Range)
            expected.push_back(&block);
        }
        EXPECT_EQ(std::vector<const MineSytem::MineBlockEntity*>(result[i].MineBlocks.begin(),
                                                                 result[i].MineBlocks.end()),
                  expected)
            << q.Position.x << "," << q.Position.y << " r " << q.Range << (all ? " all" : " exposed");
      }
    }
  }
}

TEST(InfiniteMineManagerRangeTest, QueriesMatchAFullScanOfEveryBlock) {
  MineTestWorld mine;
  // Some holes and exposed blocks inside the field, so both modes have something to find.
  for (auto [x, y] : {std::pair{3, 3}, std::pair{4, 3}, std::pair{7, 7}})
    MineTestWorld::Mark(mine.Container(1, 1), x, y);
  MineTestWorld::Mark(mine.Container(2, 1), 0, 4);
  mine.manager->ManualUpdate();
  ExpectQueriesMatchAFullScan(*mine.manager);
}

// Rows whose solid cells are broken up by holes, with exposed blocks on both sides of each hole:
// a query that reads only the ends of a row's run of cells in reach, or trims its rows and
// columns to the circle, must still find exactly the cells a plain test of each one finds.
TEST(InfiniteMineManagerRangeTest, QueriesOverAFieldFullOfHolesMatchAFullScan) {
  MineTestWorld mine;
  for (int cy = 0; cy < 3; ++cy) {
    for (int cx = 0; cx < 3; ++cx) {
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          if ((x * 7 + y * 3 + cx * 5 + cy) % 4 == 0) MineTestWorld::Mark(mine.Container(cx, cy), x, y);
        }
      }
    }
  }
  mine.manager->ManualUpdate();
  std::vector<Query> queries;
  for (float y = 0.3f; y < 26.0f; y += 1.37f) {
    for (float x = 0.2f; x < 26.0f; x += 1.61f) {
      for (float r : {0.5f, 0.7f, 1.0f, 1.3f, 2.5f, 4.2f}) queries.push_back({{x, y, 0.0f}, r});
    }
  }
  // Cell centres sit on whole numbers plus a half: circles through them land on the boundary.
  for (float r : {1.0f, 2.0f, 3.0f}) queries.push_back({{9.5f, 9.5f, 0.0f}, r});
  queries.push_back({{9.5f, 9.5f, 0.6f}, 1.0f});
  ExpectQueriesMatchAFullScan(*mine.manager, queries);
}

TEST(InfiniteMineManagerRangeTest, ZeroRadiusAndTouchingCirclesFindNoBlocks) {
  MineTestWorld mine;
  // A point inside one container.
  auto result = mine.manager->GetMineBlockEntitiesInRange({12.5f, 12.5f, 0}, 0.0f, true);
  ASSERT_EQ(result.size(), 1u);
  EXPECT_TRUE(result[0].MineBlocks.empty());
  // A circle that only touches container (0, 0) from the right: listed, with no block.
  result = mine.manager->GetMineBlockEntitiesInRange({12, 4, 0}, 4.0f, true);
  ASSERT_FALSE(result.empty());
  EXPECT_EQ(result[0].MineContainer, &mine.Container(0, 0));
  EXPECT_TRUE(result[0].MineBlocks.empty());
  // Ranges the game never asks for are answered without harm.
  EXPECT_TRUE(mine.manager->GetMineBlockEntitiesInRange({12, 4, 0}, -1.0f, true).empty());
  EXPECT_EQ(mine.manager->GetMineBlockEntitiesInRange({12, 4, 0}, 1e30f, true).size(), 16u);
  EXPECT_TRUE(mine.manager->GetMineBlockEntitiesInRange({NAN, 4, 0}, 3.0f, true).empty());
}

TEST(InfiniteMineManagerRangeTest, AWarmQueryAllocatesNothing) {
  MineTestWorld mine;
  MineSytem::MineBlocksInRange result;
  const glm::vec3 positions[] = {{12, 12, 0}, {3, 30, 0}, {16, 16, 0}, {30, 2, 0}};
  for (const glm::vec3& p : positions) mine.manager->GetMineBlockEntitiesInRange(p, 20.0f, true, result);
  size_t found = 0;
  mine_testing::AllocationCounter allocations;
  for (const glm::vec3& p : positions) {
    for (float r : {4.0f, 20.0f}) {
      mine.manager->GetMineBlockEntitiesInRange(p, r, true, result);
      found += result.BlockCount();
    }
  }
  EXPECT_EQ(allocations.Count(), 0u);
  EXPECT_GT(found, 0u);
}

// ---- the shift ----

class InfiniteMineShiftTest : public ::testing::Test {
 protected:
  InfiniteMineShiftTest() : mine(ShiftByOne()) {}
  InfiniteMineManager& Manager() { return *mine.manager; }
  // The level's per-frame calls with the player's bounds box.
  void EdgeChecks(float minX, float minY, float maxX, float maxY) {
    Manager().CheckIsOverEdgeLimitMinX(minX);
    Manager().CheckIsOverEdgeLimitMinY(minY);
    Manager().CheckIsOverEdgeLimitMaxX(maxX);
    Manager().CheckIsOverEdgeLimitMaxY(maxY);
  }
  std::set<const MineContainer*> Queued() {
    const auto& q = Manager().NeedsDelayResetMineContainers();
    return {q.begin(), q.end()};
  }

  MineTestWorld mine;
  engine::LogCapture log;
};

TEST_F(InfiniteMineShiftTest, EdgeThresholdsAndTheCalmZone) {
  EdgeChecks(8, 8, 24, 24);  // on the thresholds: no crossing
  EXPECT_FALSE(Manager().IsNeedsReset());
  EXPECT_TRUE(Manager().IsOverEdgeLimitMinX(7.9f));
  EXPECT_TRUE(Manager().IsOverEdgeLimitMaxY(24.1f));
  EXPECT_FALSE(Manager().IsNeedsReset());  // the plain tests store nothing
  EdgeChecks(10, 7, 20, 20);
  EXPECT_TRUE(Manager().IsNeedsReset());
  Manager().ManualUpdate();  // a new frame clears the flags
  EXPECT_FALSE(Manager().IsNeedsReset());
}

TEST_F(InfiniteMineShiftTest, CrossingTheMinXEdgeWrapsTheFarColumnToTheNearSide) {
  const auto before = Coords(Manager());
  MineContainer& far = mine.Container(3, 1);
  MineContainer& near = mine.Container(0, 1);
  // A hole in a container that does not wrap must stay where it is relative to the diggers.
  MineContainer& kept = mine.Container(1, 1);
  MineTestWorld::Mark(kept, 2, 2);
  Manager().ManualUpdate();
  const glm::vec3 keptPosition = kept.GetTransform().Position();

  EdgeChecks(7, 10, 15, 18);
  ASSERT_TRUE(Manager().IsNeedsReset());
  const glm::vec3 offset = Manager().ResetState();
  EXPECT_EQ(offset, glm::vec3(8, 0, 0));
  EXPECT_TRUE(Manager().IsResetFrame());
  EXPECT_EQ(far.ContainerCoord(), glm::ivec2(0, 1));
  EXPECT_EQ(near.ContainerCoord(), glm::ivec2(1, 1));
  EXPECT_EQ(kept.GetTransform().Position(), keptPosition + offset);
  EXPECT_EQ(MineTestWorld::Type(kept, 2, 2), Type::Limit);
  ExpectLaidOut(Manager());
  // The wrapped column, and only it, waits for regeneration, in the field's order.
  std::vector<const MineContainer*> expected;
  for (const MineContainer* c : Manager().MineContainers()) {
    if (before.at(c).x == 3) expected.push_back(c);
  }
  EXPECT_EQ(std::vector<const MineContainer*>(Manager().NeedsDelayResetMineContainers().begin(),
                                              Manager().NeedsDelayResetMineContainers().end()),
            expected);
  // The field's order is not changed by the shift.
  for (size_t i = 0; i < 16; ++i)
    EXPECT_EQ(before.at(Manager().MineContainers()[i]), glm::ivec2(i % 4, i / 4));
  // The grid now differs from the field's order; range queries still answer in the field's order.
  ExpectQueriesMatchAFullScan(Manager());
  EXPECT_TRUE(
      log.Contains(engine::LogLevel::Info, "[InfiniteMineManager.ResetState] shift x: 1, shift y: 1"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[InfiniteMineManager.ResetState] needs reset count: 4"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info,
                           "[InfiniteMineManager.ResetState] is over edge limit min x: True"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info,
                           "[InfiniteMineManager.ResetState] offset position: (8.00, 0.00, 0.00)"));
}

TEST_F(InfiniteMineShiftTest, EachAxisAndEachSideShiftsByItsOwnOffset) {
  struct Case {
    float MinX, MinY, MaxX, MaxY;
    glm::vec3 Offset;
    int Queued;
    glm::ivec2 From, To;  // one container's move
  };
  const Case cases[] = {
      {7, 10, 15, 18, {8, 0, 0}, 4, {3, 2}, {0, 2}},    // min x
      {10, 10, 25, 18, {-8, 0, 0}, 4, {0, 2}, {3, 2}},  // max x
      {10, 7, 15, 18, {0, 8, 0}, 4, {1, 3}, {1, 0}},    // min y
      {10, 10, 15, 25, {0, -8, 0}, 4, {1, 0}, {1, 3}},  // max y
      {7, 7, 15, 18, {8, 8, 0}, 7, {3, 3}, {0, 0}},     // two axes: 7 of 16, each once
      {7, 10, 25, 18, {0, 0, 0}, 8, {3, 2}, {3, 2}},    // both x thresholds: cancels, 2 columns queued
  };
  for (const Case& k : cases) {
    MineTestWorld fresh(ShiftByOne());
    InfiniteMineManager& m = *fresh.manager;
    MineContainer& moved = fresh.Container(k.From.x, k.From.y);
    m.CheckIsOverEdgeLimitMinX(k.MinX);
    m.CheckIsOverEdgeLimitMinY(k.MinY);
    m.CheckIsOverEdgeLimitMaxX(k.MaxX);
    m.CheckIsOverEdgeLimitMaxY(k.MaxY);
    EXPECT_EQ(m.ResetState(), k.Offset) << k.MinX << " " << k.MinY << " " << k.MaxX << " " << k.MaxY;
    EXPECT_EQ(moved.ContainerCoord(), k.To);
    const auto& queued = m.NeedsDelayResetMineContainers();
    EXPECT_EQ(queued.size(), static_cast<size_t>(k.Queued));
    EXPECT_EQ(std::set<const MineContainer*>(queued.begin(), queued.end()).size(), queued.size());
    ExpectLaidOut(m);
  }
}

TEST_F(InfiniteMineShiftTest, WrappedContainersAreRegeneratedOnePerFrameAsFreshRock) {
  MineContainer& far = mine.Container(3, 3);
  MineTestWorld::Mark(far, 7, 7);  // an exposed border block
  MineTestWorld::Mark(far, 4, 4);
  Manager().ManualUpdate();
  EdgeChecks(7, 7, 15, 15);
  Manager().ResetState();
  ASSERT_EQ(Manager().NeedsDelayResetMineContainers().size(), 7u);

  std::uint64_t total = 0;
  for (const MineContainer* c : Manager().MineContainers()) total += c->RegenerationCount();
  for (int frame = 1; frame <= 8; ++frame) {
    const auto waiting = Manager().NeedsDelayResetMineContainers();
    Manager().ManualUpdate();
    std::uint64_t now = 0;
    for (const MineContainer* c : Manager().MineContainers()) now += c->RegenerationCount();
    EXPECT_EQ(now - total, frame <= 7 ? 1u : 0u) << frame;
    if (!waiting.empty()) {
      // The first one waiting was the one regenerated.
      EXPECT_EQ(Manager().NeedsDelayResetMineContainers().size(), waiting.size() - 1);
    }
    total = now;
  }
  // (3, 3) became (0, 0): solid again, exposed now on the field's left and bottom border.
  ASSERT_EQ(far.ContainerCoord(), glm::ivec2(0, 0));
  EXPECT_EQ(far.CurrentMineBlockEntities().size(), 64);
  EXPECT_EQ(far.CurrentMineBlockEntityProxies().size(), 15);
  mine.world->Frames(1);
  EXPECT_EQ(MineTestWorld::LiveBoxes(far), 15);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(far.Cover().MaskController().Texel(i % 8, i / 8).a, 255);
}

TEST_F(InfiniteMineShiftTest, AShiftFirstRegeneratesWhatIsStillWaiting) {
  EdgeChecks(7, 10, 15, 18);
  Manager().ResetState();
  Manager().ManualUpdate();  // one of the four regenerated
  const auto waiting = Manager().NeedsDelayResetMineContainers();
  ASSERT_EQ(waiting.size(), 3u);
  std::map<const MineContainer*, std::uint64_t> counts;
  for (const MineContainer* c : Manager().MineContainers()) counts[c] = c->RegenerationCount();

  EdgeChecks(7, 10, 15, 18);
  Manager().ResetState();
  for (const MineContainer* c : Manager().MineContainers()) {
    const bool wasWaiting = std::find(waiting.begin(), waiting.end(), c) != waiting.end();
    EXPECT_EQ(c->RegenerationCount(), counts[c] + (wasWaiting ? 1 : 0));
  }
  // The queue now holds the second shift's column only.
  EXPECT_EQ(Manager().NeedsDelayResetMineContainers().size(), 4u);
  for (const MineContainer* c : Manager().NeedsDelayResetMineContainers())
    EXPECT_EQ(c->ContainerCoord().x, 0);
}

// ---- effects ----

TEST(InfiniteMineEffectsTest, PooledEffectsPlayAtBrokenBlocksAndMoveWithTheShift) {
  MineTestWorld mine(ShiftByOne());
  InfiniteMineManager& m = *mine.manager;
  auto& pool = *m.BrokenMineParticlePool();
  ASSERT_EQ(pool.PoolObjects().size(), 8u);
  EXPECT_EQ(pool.PoolObjects()[0]->GetTransform().LocalScale(), glm::vec3(1.0f));
  MineContainer& c = mine.Container(1, 1);
  const auto& cell = MineTestWorld::Cell(c, 2, 5);
  const glm::vec4 color = static_cast<const MineSytem::MineBlockEntity*>(c.GetMineBlock(cell))
                              ->InitialMineBlockData()
                              .PrimaryColor;
  MineTestWorld::Mark(c, 2, 5);
  m.ManualUpdate();
  Utilities::ParticleController& effect = *pool.PoolObjects()[0];
  EXPECT_TRUE(effect.IsPlaying());
  EXPECT_EQ(effect.GetTransform().Position(), glm::vec3(8 + 2.5f, 8 + 5.5f, 0));
  EXPECT_EQ(effect.GetParticleSystem()->StartColor(), color);
  EXPECT_FALSE(pool.PoolObjects()[1]->IsPlaying());

  m.CheckIsOverEdgeLimitMinX(5);
  const glm::vec3 offset = m.ResetState();
  EXPECT_EQ(effect.GetTransform().Position(), glm::vec3(8 + 2.5f, 8 + 5.5f, 0) + offset);
}

TEST(InfiniteMineEffectsTest, WithoutThePoolOneSharedEffectEmitsForEveryBlock) {
  MineTestWorld::Options o;
  o.Pool = false;
  MineTestWorld mine(o);
  engine::LogCapture log;
  InfiniteMineManager& m = *mine.manager;
  EXPECT_EQ(m.BrokenMineParticlePool(), nullptr);
  ASSERT_NE(m.BrokenMineBlockParticleInstance(), nullptr);
  MineTestWorld::Mark(mine.Container(1, 1), 1, 1);
  MineTestWorld::Mark(mine.Container(2, 2), 1, 1);
  m.ManualUpdate();
  int emissions = 0;
  for (const auto& e : log.Entries()) {
    emissions += e.Message.rfind("[InfiniteMineManager.EmitBrokenMineBlockParticle] p: ", 0) == 0;
  }
  EXPECT_EQ(emissions, 2);
  EXPECT_TRUE(log.ContainsSubstring("p: (9.50, 9.50, 0.00)"));
  const engine::ParticleSystem& shared = *m.BrokenMineBlockParticleInstance()->GetParticleSystem();
  ASSERT_EQ(shared.ParticleCount(), 4);  // two per block
  // The colour is stored at 8 bits a channel.
  for (const engine::Particle& p : shared.Particles()) {
    for (int i = 0; i < 4; ++i)
      EXPECT_FLOAT_EQ(p.StartColor[i] * 255.0f, std::round(p.StartColor[i] * 255.0f));
  }
}

// ---- the update visits only the containers with work ----

// What a frame of the field left: every cell's occupant kind and mask texel, and where blocks broke.
struct FieldPicture {
  std::vector<int> Types;
  std::vector<std::uint32_t> Texels;
  std::vector<std::vector<glm::vec3>> Broken;
  bool operator==(const FieldPicture&) const = default;
};

FieldPicture Picture(const InfiniteMineManager& m, const std::vector<std::vector<glm::vec3>>& broken) {
  FieldPicture p;
  p.Broken = broken;
  for (const MineContainer* c : m.MineContainers()) {
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        p.Types.push_back(static_cast<int>(MineTestWorld::Type(*c, x, y)));
        const engine::Color32 t = c->Cover().MaskController().Texel(x, y);
        p.Texels.push_back(static_cast<std::uint32_t>(t.r) << 24 | static_cast<std::uint32_t>(t.g) << 16 |
                           static_cast<std::uint32_t>(t.b) << 8 | t.a);
      }
    }
  }
  return p;
}

// The field's update against a plain walk that updates every container in the field's order, over
// breaks that hand work across container edges both ways: a break exposes a buried block of the
// neighbour, whose mask must be written (and uploaded) by the neighbour's update; in this frame
// when the neighbour comes later in the order (here (2, 1) after (1, 1)), in the next when it came
// earlier ((0, 1) before (1, 1)). A container skipped while it had work, or dropped from the list
// with work left, shows as a difference in the cells, the mask, the breaks or the uploads.
TEST(InfiniteMinePendingTest, UpdatingOnlyContainersWithWorkLeavesWhatUpdatingEveryOneLeaves) {
  MineTestWorld pending;
  MineTestWorld everyOne;
  const auto marks = [](MineTestWorld& w, int frame) {
    if (frame == 0) {
      MineTestWorld::Mark(w.Container(1, 1), 7, 4);
      MineTestWorld::Mark(w.Container(1, 1), 0, 2);
      MineTestWorld::Mark(w.Container(1, 1), 3, 3);
      // A buried block marked beside a break of an earlier container: exposed with its mark.
      MineTestWorld::Mark(w.Container(1, 1), 0, 5);
      MineTestWorld::Mark(w.Container(0, 1), 7, 5);
    }
    if (frame == 2) {
      // Across the bottom and top edges, and inside a container no earlier frame touched.
      MineTestWorld::Mark(w.Container(1, 0), 3, 7);
      MineTestWorld::Mark(w.Container(1, 1), 3, 0);
      MineTestWorld::Mark(w.Container(1, 2), 5, 0);
      MineTestWorld::Mark(w.Container(1, 1), 5, 7);
      MineTestWorld::Mark(w.Container(3, 3), 4, 4);
    }
  };
  // Past the first update, which writes every container's fresh rock.
  pending.manager->ManualUpdate();
  for (MineContainer* c : everyOne.manager->MineContainers()) c->ManualUpdate();
  for (int frame = 0; frame < 5; ++frame) {
    marks(pending, frame);
    marks(everyOne, frame);
    std::vector<std::vector<glm::vec3>> brokenPending;
    auto uploads = engine::Texture2D::TotalApplyCount();
    for (const auto& container : pending.manager->ManualUpdate().ContainerBrokenMineInfoList) {
      auto& positions = brokenPending.emplace_back();
      for (const auto& b : container.BrokenMineInfoList) positions.push_back(b.WorldPosition);
    }
    const auto uploadsPending = engine::Texture2D::TotalApplyCount() - uploads;
    std::vector<std::vector<glm::vec3>> brokenEveryOne;
    uploads = engine::Texture2D::TotalApplyCount();
    for (MineContainer* c : everyOne.manager->MineContainers()) {
      auto& positions = brokenEveryOne.emplace_back();
      for (const auto& b : c->ManualUpdate().BrokenMineInfos) positions.push_back(b.WorldPosition);
    }
    const auto uploadsEveryOne = engine::Texture2D::TotalApplyCount() - uploads;
    EXPECT_TRUE(Picture(*pending.manager, brokenPending) == Picture(*everyOne.manager, brokenEveryOne))
        << "frame " << frame;
    EXPECT_EQ(uploadsPending, uploadsEveryOne) << "frame " << frame;
    // The walk itself: frame 0 writes (1, 1), (2, 1) and (0, 1), frame 1 (0, 1) again, whose
    // exposed block came after its update, frame 2 the four containers marked.
    const std::uint64_t expectedUploads[] = {3, 1, 4, 0, 0};
    EXPECT_EQ(uploadsEveryOne, expectedUploads[frame]) << "frame " << frame;
  }
}

// ---- the press ray ----

TEST(InfiniteMinePressTest, APressCastsARayOntoTheMinesPlane) {
  MineTestWorld mine;
  engine::SceneObject& cameraObject = mine.world->GetScene().CreateObject("Camera");
  cameraObject.SetTag(engine::Camera::kMainCameraTag);
  cameraObject.GetTransform().SetPosition({16, 16, -20});
  cameraObject.AddComponent<engine::Camera>();
  Utilities::InputController input(mine.world->input);

  input.ManualFixedUpdate();  // nothing pressed
  EXPECT_FALSE(mine.manager->ManualFixedUpdate(input).PressedContainer);

  engine::PointerState state;
  state.Touches.push_back({0, engine::TouchPhase::Began, {540, 960}});  // the screen's centre
  mine.world->input.SetState(state);
  input.ManualFixedUpdate();
  const auto info = mine.manager->ManualFixedUpdate(input);
  ASSERT_TRUE(info.PressedContainer);
  EXPECT_NEAR(info.PointerPositionOnContainer.x, 16.0f, 1e-3f);
  EXPECT_NEAR(info.PointerPositionOnContainer.y, 16.0f, 1e-3f);
  EXPECT_NEAR(info.PointerPositionOnContainer.z, 0.0f, 1e-3f);

  input.ManualFixedUpdate();  // held, not pressed again
  EXPECT_FALSE(mine.manager->ManualFixedUpdate(input).PressedContainer);
}

// ---- what a frame costs, counted ----

TEST(InfiniteMineCostTest, AQuietFrameAllocatesUploadsAndRebuildsNothing) {
  MineTestWorld mine;
  InfiniteMineManager& m = *mine.manager;
  MineTestWorld::Mark(mine.Container(1, 1), 3, 3);
  m.ManualUpdate();
  m.ManualUpdate();
  const auto uploads = engine::Texture2D::TotalApplyCount();
  // The walls as drawn: every container's mesh and the field's, built.
  m.FieldWallMesh();
  const auto count = [&](auto counter) {
    std::uint64_t n = 0;
    for (const MineContainer* c : m.MineContainers()) n += counter(*c);
    return n;
  };
  const auto revisionsOf = [](const MineContainer& c) { return c.WallRevision(); };
  const auto rebuildsOf = [](const MineContainer& c) { return c.WallMeshRebuildCount(); };
  const std::uint64_t revisions = count(revisionsOf);
  const std::uint64_t rebuilds = count(rebuildsOf);
  const std::uint64_t joins = m.FieldWallRebuildCount();
  {
    mine_testing::AllocationCounter allocations;
    for (int i = 0; i < 10; ++i) m.ManualUpdate();
    EXPECT_EQ(allocations.Count(), 0u);
  }
  EXPECT_EQ(engine::Texture2D::TotalApplyCount(), uploads);
  EXPECT_EQ(count(revisionsOf), revisions);
  m.FieldWallMesh();
  EXPECT_EQ(count(rebuildsOf), rebuilds);
  EXPECT_EQ(m.FieldWallRebuildCount(), joins);

  // A break changes the one container it touched: one mask upload, and no mesh is built in the
  // update; drawing builds that container's walls once and joins the field once.
  MineTestWorld::Mark(mine.Container(2, 2), 4, 4);
  MineTestWorld::Mark(mine.Container(2, 2), 1, 6);
  m.ManualUpdate();
  EXPECT_EQ(engine::Texture2D::TotalApplyCount(), uploads + 1);
  EXPECT_EQ(count(revisionsOf), revisions + 1);
  EXPECT_EQ(count(rebuildsOf), rebuilds);
  EXPECT_EQ(m.FieldWallRebuildCount(), joins);
  m.FieldWallMesh();
  m.FieldWallMesh();
  EXPECT_EQ(count(rebuildsOf), rebuilds + 1);
  EXPECT_EQ(m.FieldWallRebuildCount(), joins + 1);
}

// The field's walls are every container's walls, each carried to where its container stands.
void ExpectFieldWallsJoinTheContainers(const InfiniteMineManager& m) {
  std::vector<glm::vec3> expected;
  for (const MineContainer* c : m.MineContainers()) {
    for (const glm::vec3& v : c->WallMesh()->Vertices())
      expected.push_back(v + c->GetTransform().LocalPosition());
  }
  const auto field = m.FieldWallMesh()->Vertices();
  ASSERT_EQ(field.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(field[i], expected[i]) << "vertex " << i;
}

// The whole field draws in two: every face over the field's one mask, each from its own place in
// it, and every container's walls joined into one mesh, which follows the containers when they
// shift.
TEST_F(InfiniteMineShiftTest, TheFieldsFacesAreOneDrawAndItsWallsOneMeshThatFollowsAShift) {
  MineTestWorld::Mark(mine.Container(1, 1), 2, 2);
  MineTestWorld::Mark(mine.Container(2, 2), 0, 5);
  Manager().ManualUpdate();
  engine::SceneObject& cam = mine.world->GetScene().CreateObject("Camera");
  cam.SetTag(engine::Camera::kMainCameraTag);
  cam.GetTransform().SetPosition({16, 16, -60});
  cam.AddComponent<engine::Camera>();
  engine::NullRenderer null;
  null.Resize(540, 1170);
  const auto batches = [&](const char* program) {
    null.BeginFrame();
    null.RenderScene(mine.world->GetScene());
    null.EndFrame();
    std::vector<engine::MeshBatch> out;
    for (const engine::MeshBatch& b : null.LastPlan().Meshes) {
      if (b.Program->Name == program) out.push_back(b);
    }
    return out;
  };
  const auto faces = batches("Mine/Face");
  ASSERT_EQ(faces.size(), 1u);
  ASSERT_EQ(faces[0].Main.size(), 16u);
  EXPECT_EQ(faces[0].Property("_MaskMap")->Texture, Manager().FieldMaskTexture());
  std::set<std::pair<float, float>> offsets;
  for (size_t i = 0; i < 16; ++i) {
    const glm::vec4 o = *faces[0].InstanceValue(i, "_MaskOffset");
    offsets.insert({o.x, o.y});
  }
  EXPECT_EQ(offsets.size(), 16u) << "each face reads its own part of the mask";
  const auto walls = batches("Mine/Wall");
  ASSERT_EQ(walls.size(), 1u);
  EXPECT_EQ(walls[0].Main.size(), 1u);
  ExpectFieldWallsJoinTheContainers(Manager());

  // A break at a container's edge redraws the neighbour's walls in the next frame at the latest.
  Manager().ManualUpdate();
  const auto rebuilds = Manager().FieldWallRebuildCount();
  Manager().ManualUpdate();
  EXPECT_EQ(Manager().FieldWallRebuildCount(), rebuilds) << "a quiet frame joins nothing";
  EdgeChecks(7, 10, 15, 18);
  ASSERT_TRUE(Manager().IsNeedsReset());
  Manager().ResetState();
  ExpectFieldWallsJoinTheContainers(Manager());
  while (!Manager().NeedsDelayResetMineContainers().empty()) Manager().ManualUpdate();
  ExpectFieldWallsJoinTheContainers(Manager());
}

}  // namespace

namespace {
// The walls a null renderer's plan draws, read from the plan's own geometry (not through the
// manager, whose accessor would bring the mesh up to date by itself).
size_t DrawnWallVertices(engine::NullRenderer& null, engine::Scene& scene) {
  null.BeginFrame();
  null.RenderScene(scene);
  null.EndFrame();
  size_t vertices = 0;
  for (const engine::MeshBatch& b : null.LastPlan().Meshes) {
    if (b.Program->Name == "Mine/Wall") vertices += static_cast<size_t>(b.Geometry->VertexCount());
  }
  return vertices;
}
}  // namespace

// The walls are built when a frame is drawn, not in the update: what a frame draws is what the
// update left, even when nothing else looked at the walls in between.
TEST_F(InfiniteMineShiftTest, ADrawnFrameShowsTheWallsTheUpdateLeft) {
  engine::SceneObject& cam = mine.world->GetScene().CreateObject("Camera");
  cam.SetTag(engine::Camera::kMainCameraTag);
  cam.GetTransform().SetPosition({16, 16, -60});
  cam.AddComponent<engine::Camera>();
  engine::NullRenderer null;
  null.Resize(540, 1170);
  const auto exposed = [&] {
    size_t proxies = 0;
    for (const MineContainer* c : Manager().MineContainers())
      proxies += c->CurrentMineBlockEntityProxies().size();
    return 16 * proxies;
  };
  EXPECT_EQ(DrawnWallVertices(null, mine.world->GetScene()), exposed());
  const auto joins = Manager().FieldWallRebuildCount();
  for (auto [x, y] : {std::pair{2, 2}, std::pair{3, 2}, std::pair{7, 4}})
    MineTestWorld::Mark(mine.Container(1, 1), x, y);
  Manager().ManualUpdate();
  Manager().ManualUpdate();
  EXPECT_EQ(Manager().FieldWallRebuildCount(), joins) << "updates join nothing";
  const size_t drawn = DrawnWallVertices(null, mine.world->GetScene());
  EXPECT_GT(drawn, 0u);
  EXPECT_EQ(drawn, exposed());
  EXPECT_EQ(Manager().FieldWallRebuildCount(), joins + 1) << "two updates, one drawn frame: one join";
  DrawnWallVertices(null, mine.world->GetScene());
  EXPECT_EQ(Manager().FieldWallRebuildCount(), joins + 1) << "an unchanged field is not joined again";
}
