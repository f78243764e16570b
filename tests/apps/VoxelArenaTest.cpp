// The arena without fighters, the blast range, played headless: it loads every prepared model, a
// tap over a prop chips, darkens and breaks parts that fall and later hide, blasts on what is left
// kill the prop, the miners' bones follow their idle clip, and the autoplay bot's taps land on
// models. (The arena scene itself holds the fight: ArenaFightTest.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "apps/borehole/ArenaAutoplay.h"
#include "apps/borehole/ComponentTypes.h"
#include "apps/borehole/VoxelArena.h"
#include "engine/core/Log.h"
#include "engine/physics3d/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TrailRenderer.h"
#include "engine/scene/SceneObject.h"
#include "tests/support/TestWorld.h"
#include "voxel/DestructibleVoxelParts.h"
#include "voxel/DestructibleVoxelSkinnedMesh.h"

namespace {

using MeshVoxelization::DestructibleVoxelParts;

class VoxelArenaTest : public ::testing::Test {
 protected:
  VoxelArenaTest() {
    world.input.SetScreenSize(540, 1170);
    borehole::RegisterComponentTypes(world.registry);
    engine::Scene& scene = world.GetScene();
    engine::SceneObject& camera = scene.CreateObject("Camera");
    camera.SetTag(engine::Camera::kMainCameraTag);
    camera.GetTransform().SetPosition({0.0f, 3.3f, -5.6f});
    camera.GetTransform().SetRotation(glm::angleAxis(glm::radians(22.0f), glm::vec3(1.0f, 0.0f, 0.0f)));
    camera.AddComponent<engine::Camera>().SetFieldOfView(55.0f);
    engine::SceneObject& floor = scene.CreateObject("Floor");
    floor.GetTransform().SetPosition({0.0f, -0.25f, 2.0f});
    floor.GetTransform().SetLocalScale({7.0f, 0.5f, 12.0f});
    floor.AddComponent<engine::BoxCollider>();
    arena = &scene.CreateObject("Arena").AddComponent<borehole::VoxelArena>();
    using Placement = borehole::VoxelArena::Placement;
    arena->AddProp(Placement{"Crate", {-0.7f, 0.1f, -0.5f}, 20.0f});
    arena->AddProp(Placement{"LanternPost", {0.75f, 0.03f, -0.2f}, 200.0f});
    arena->AddProp(Placement{"RockPillar", {-0.95f, 0.06f, 2.6f}, 0.0f});
    arena->AddProp(Placement{"Crate", {0.95f, 0.1f, 3.4f}, -15.0f});
    arena->AddMiner(Placement{"", {-0.35f, 0.02f, 1.1f}, 180.0f});
    arena->AddMiner(Placement{"", {0.5f, 0.02f, 1.6f}, 200.0f});
    arena->AddMiner(Placement{"", {-0.15f, 0.02f, 3.6f}, 170.0f});
    arena->AddMiner(Placement{"", {0.55f, 0.02f, 5.4f}, 190.0f});
    world.Frames(2);
  }
  // Taps the screen over a world point, through the engine's pointer input.
  void TapOver(const glm::vec3& point) {
    const engine::Camera* camera = engine::Camera::Main(world.GetScene());
    const glm::vec3 screen = camera->WorldToScreenPoint(point);
    engine::PointerState press;
    press.MouseButtonDown = press.MouseButtonHeld = true;
    press.MousePosition = {screen.x, screen.y};
    world.input.SetState(press);
    world.Frames(1);
    world.input.SetState({});
    world.Frames(1);
  }

  engine::LogCapture log;
  testing_support::TestWorld world;
  borehole::VoxelArena* arena = nullptr;
};

TEST_F(VoxelArenaTest, ATapBlastsAPropWhichChipsBreaksAndDiesUnderRepeatedBlasts) {
  ASSERT_NE(arena, nullptr);
  ASSERT_EQ(arena->Meshes().size(), 8u);
  ASSERT_EQ(arena->Miners().size(), 4u);
  MeshVoxelization::DestructibleVoxelMesh& crate = *arena->Meshes()[0];
  const glm::vec3 target = arena->Targets()[0];
  TapOver(target);
  EXPECT_EQ(arena->BlastCount(), 1);
  std::vector<DestructibleVoxelParts*> loose;
  int darkened = 0;
  for (DestructibleVoxelParts* part : crate.VoxelParts()) {
    if (part->IsDestructed()) loose.push_back(part);
    const float rate = part->MeshRenderer()->SharedMaterial()->GetFloat("_HitPointRate");
    if (!part->IsDestructed() && rate < 1.0f) ++darkened;
    // Every part draws with the arena's voxel material, its own copy.
    EXPECT_EQ(part->MeshRenderer()->SharedMaterial()->Shader(), "Voxel/Parts");
  }
  ASSERT_FALSE(loose.empty()) << "the parts at the tap break off";
  EXPECT_GT(darkened, 0) << "those further out are only damaged";
  const float y0 = loose.front()->GetTransform().Position().y;
  // The loose parts trail with the arena's material; the intact ones carry no trail at all.
  for (const DestructibleVoxelParts* part : crate.VoxelParts()) {
    const engine::TrailRenderer* trail = part->TrailRenderer();
    if (!part->IsDestructed()) {
      EXPECT_EQ(trail, nullptr);
      continue;
    }
    ASSERT_NE(trail, nullptr);
    EXPECT_TRUE(trail->IsEnabled());
    ASSERT_NE(trail->SharedMaterial(), nullptr);
    EXPECT_EQ(trail->SharedMaterial()->Shader(), "Unlit/Color");
    EXPECT_FALSE(trail->Points().empty()) << "it has left where it broke off";
  }
  world.Frames(60);
  EXPECT_TRUE(loose.front()->IsVisible());
  EXPECT_LT(loose.front()->GetTransform().Position().y, y0 + 0.5f);
  world.Frames(60 * 4);
  EXPECT_FALSE(loose.front()->IsVisible()) << "hidden after its delay";
  EXPECT_FALSE(loose.front()->TrailRenderer()->IsEnabled()) << "and its trail with it";

  // Blasts on what is left, one part at a time, until too few voxels remain.
  for (int i = 0; i < 200 && !crate.IsDead() && !crate.AliveVoxelParts().empty(); ++i) {
    arena->Blast(crate.AliveVoxelParts().front()->WorldCenterPosition());
  }
  EXPECT_TRUE(crate.IsDead());
  EXPECT_EQ(arena->DeadCount(), 1);
  for (const DestructibleVoxelParts* part : crate.VoxelParts()) EXPECT_TRUE(part->IsDestructed());
  for (const engine::LogEntry& e : log.Entries()) EXPECT_NE(e.Level, engine::LogLevel::Error) << e.Message;
}

TEST_F(VoxelArenaTest, MinersPlayTheirIdleClipAndTheBotsTapsLandOnModels) {
  ASSERT_NE(arena, nullptr);
  MeshVoxelization::DestructibleVoxelSkinnedMesh& miner = *arena->Miners()[0];
  // Some bone of the miner turns as the clip plays (the idle clip moves the upper body).
  std::vector<glm::quat> before;
  for (auto* bone : miner.VoxelBones()) before.push_back(bone->GetTransform().LocalRotation());
  world.Frames(30);
  float moved = 0.0f;
  for (size_t i = 0; i < before.size(); ++i) {
    const glm::quat now = miner.VoxelBones()[i]->GetTransform().LocalRotation();
    moved = std::max(moved, 1.0f - std::abs(glm::dot(now, before[i])));
  }
  EXPECT_GT(moved, 1e-6f);

  world.input.SetSource(std::make_unique<borehole::ArenaAutoplay>(world.GetScene(), world.input));
  world.Frames(60 * 4);
  EXPECT_GE(arena->BlastCount(), 3);
  EXPECT_GT(arena->BrokenPartsCount(), 0) << "the bot aims at models, not at the floor";
  world.input.SetSource(nullptr);
}

}  // namespace
