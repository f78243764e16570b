#include <gtest/gtest.h>

#include <algorithm>

#include "crowd/CrowdComponents.h"
#include "crowd/CrowdSpawner.h"
#include "crowd/FrameCounter.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/gl/NullRenderer.h"
#include "engine/ui/UIRegistration.h"
#include "engine/ui/UIText.h"
#include "gpu_animation/GPUAnimationComponents.h"
#include "gpu_animation/GPUAnimationDataScriptableObject.h"
#include "tests/support/TestWorld.h"

namespace {

using Crowd::CrowdSpawner;

struct CrowdScene : testing::Test {
  CrowdScene() {
    engine::RegisterRenderComponents(world.registry);
    engine::RegisterUIComponents(world.registry);
    GPUAnimationBaker::RegisterGPUAnimationComponents(world.registry);
    Crowd::RegisterCrowdComponents(world.registry);
    world.input.SetScreenSize(540, 1170);
    world.GetScene().Load("Scenes/Crowd");
    spawner = world.GetScene().FindFirstComponent<CrowdSpawner>();
  }
  void Tap() {
    engine::PointerState down;
    down.MouseButtonDown = down.MouseButtonHeld = true;
    down.MousePosition = {270.0f, 600.0f};
    world.input.SetState(down);
    world.Frames(1);
    world.input.SetState({});
    world.Frames(1);
  }
  const engine::FrameStats& Draw() {
    null.BeginFrame();
    null.RenderScene(world.GetScene());
    null.EndFrame();
    return null.Stats();
  }

  testing_support::TestWorld world;
  CrowdSpawner* spawner = nullptr;
  engine::NullRenderer null;
};

TEST_F(CrowdScene, WavesFillThePlazaAndATapAddsAHundred) {
  ASSERT_NE(spawner, nullptr);
  world.Frames(1);
  EXPECT_EQ(spawner->MinerCount(), 100);
  world.Frames(31);  // half a second on: the next wave
  EXPECT_EQ(spawner->MinerCount(), 200);
  world.Frames(600);
  EXPECT_EQ(spawner->MinerCount(), 1000) << "waves stop at the plaza's share";
  Tap();
  EXPECT_EQ(spawner->MinerCount(), 1100);
  ASSERT_NE(spawner->_countLabel, nullptr);
  EXPECT_EQ(spawner->_countLabel->Text(), "1100 miners");
  // Everyone keeps to the plaza, walking somewhere or idling at a point.
  int walking = 0;
  for (const CrowdSpawner::Miner& m : spawner->Miners()) {
    EXPECT_LE(std::abs(m.Position.x), spawner->_plazaHalfSize.x + 1e-3f);
    EXPECT_LE(std::abs(m.Position.y), spawner->_plazaHalfSize.y + 1e-3f);
    walking += m.IdleLeft <= 0.0f;
  }
  EXPECT_GT(walking, 500);
}

// A thousand miners, near and far: one draw per level of detail, each miner in view on the level
// its distance from the camera calls for, and a frame rate on the counter.
TEST_F(CrowdScene, FarMinersUseLowerLevelsAndEachLevelIsOneDraw) {
  world.Frames(620);
  ASSERT_EQ(spawner->MinerCount(), 1000);
  const std::vector<int> perLevel = spawner->InstancesPerLOD();
  ASSERT_EQ(perLevel.size(), 3u);
  for (int count : perLevel) EXPECT_GT(count, 20);
  // Those out of the camera's view are left out; most of the plaza is in it.
  const int inView = perLevel[0] + perLevel[1] + perLevel[2];
  EXPECT_GT(inView, 400);
  EXPECT_LT(inView, 1000);
  // Each miner's drawn level says the same, miner by miner: -1 for those left out.
  const std::vector<int>& drawn = spawner->DrawnLevels();
  ASSERT_EQ(drawn.size(), 1000u);
  for (int level = -1; level < 3; ++level) {
    const auto count = std::count(drawn.begin(), drawn.end(), level);
    EXPECT_EQ(count, level < 0 ? 1000 - inView : perLevel[static_cast<size_t>(level)]) << "level " << level;
  }

  const engine::FrameStats& stats = Draw();
  const auto& plan = null.LastPlan();
  int crowdDraws = 0;
  for (const engine::MeshBatch& batch : plan.Meshes) {
    if (batch.Program->Name != "GPUAnimation/BakedLit") continue;
    ++crowdDraws;
    // Every instance of a level stands within that level's distances.
    const auto& lods = spawner->Data()->GPUAnimationMeshLODSettings;
    size_t level = 0;
    while (lods[level].LODMesh != batch.Geometry) ++level;
    const float lo = lods[level].ThresholdDistance;
    const float hi = level + 1 < lods.size() ? lods[level + 1].ThresholdDistance : 1e9f;
    for (const engine::MeshInstance& instance : batch.Main) {
      const float d = glm::length(glm::vec3(instance.Model[3]) - plan.View.CameraPosition);
      EXPECT_GE(d, lo - 1e-3f);
      EXPECT_LE(d, hi + 1e-3f);
    }
  }
  EXPECT_EQ(crowdDraws, 3);
  EXPECT_EQ(stats.Instances, inView + 1);  // the miners in view and the plaza
  const auto* counter = world.GetScene().FindFirstComponent<Crowd::FrameCounter>();
  ASSERT_NE(counter, nullptr);
  EXPECT_NEAR(counter->FramesPerSecond(), 60.0f, 1.0f);
  EXPECT_NEAR(counter->FrameMilliseconds(), 16.7f, 0.2f);
}

}  // namespace
