#pragma once

#include <climits>
#include <filesystem>
#include <memory>
#include <functional>
#include <string>

#include "engine/physics2d/BoxCollider2D.h"
#include "engine/physics2d/Physics2DRegistration.h"
#include "engine/render/RenderComponents.h"
#include "foundation/EffectComponents.h"
#include "mine/InfiniteMineManager.h"
#include "mine/MineBlockColliderController.h"
#include "mine/MineComponents.h"
#include "mine/MineContainer.h"
#include "mine/MineCoverController.h"
#include "tests/support/TestWorld.h"

namespace mine_testing {

// A block kind list for test configurations: rock at level 1 on every cell, plus rarer kinds.
inline std::string TestKinds() {
  return R"([
    {"ResourceType": 2, "Level": 1, "HitPoint": 100, "Score": 1, "PrimaryColor": [0.5, 0.4, 0.3, 1],
     "_appearanceMinRate": 1, "_appearanceMaxRate": 1},
    {"ResourceType": 2, "Level": 2, "HitPoint": 100, "Score": 5, "PrimaryColor": [1, 0.8, 0.1, 1],
     "_appearanceMinRate": 0.1, "_appearanceMaxRate": 0.2},
    {"ResourceType": 1, "Level": 3, "HitPoint": 100, "RecoveryHitPoint": 20, "PrimaryColor": [0.2, 0.9, 1, 1],
     "_appearanceMinRate": 0.05, "_appearanceMaxRate": 0.05}])";
}

// A configuration with the given field and container sizes.
inline std::string TestConfig(int containers, int cells, int keep, int limit, float cellSize = 1.0f) {
  return "{\"_containerColNum\": " + std::to_string(containers) +
         ", \"_containerRowNum\": " + std::to_string(containers) +
         ", \"_containerInsideColNum\": " + std::to_string(cells) +
         ", \"_containerInsideRowNum\": " + std::to_string(cells) + ", \"_cellSize\": [" +
         std::to_string(cellSize) + ", " + std::to_string(cellSize) +
         "], \"_keepContainerNum\": " + std::to_string(keep) +
         ", \"_limitEdgeContainerNum\": " + std::to_string(limit) +
         ", \"_mineBlockTexture\": \"\", \"_mineBlockMaxLevel\": 3, "
         "\"_mineBlockDataOrder\": " +
         TestKinds() + "}";
}

// The registrations a mine needs, in dependency order.
inline void RegisterAll(engine::ComponentRegistry& registry) {
  engine::RegisterRenderComponents(registry);
  engine::RegisterPhysics2DComponents(registry);
  Utilities::RegisterEffectComponents(registry);
  RegisterMineComponents(registry);
}

// A headless world with one initialised mine built from the game's own templates, in a temporary
// asset folder whose configuration the test chooses. Frames are not run unless the test asks, so
// the test drives the manager by hand as the level does.
class MineTestWorld {
 public:
  struct Options {
    std::string Config = TestConfig(4, 8, 1, 1);
    bool Pool = true;
    int PoolNum = 8;
    // Called with the asset folder before the mine is built, e.g. to write a texture the
    // configuration names.
    std::function<void(const std::filesystem::path&)> Prepare;
  };

  MineTestWorld() : MineTestWorld(Options{}) {}
  explicit MineTestWorld(const Options& options) {
    const std::filesystem::path source = engine::DefaultAssetRoot();
    for (const char* folder : {"Prefabs/Mine", "Textures/Mine"}) {
      std::filesystem::create_directories(dir.Path() / folder);
      std::filesystem::copy(source / folder, dir.Path() / folder, std::filesystem::copy_options::recursive);
    }
    dir.Write("Config/MineBlock.json", options.Config);
    if (options.Prepare) options.Prepare(dir.Path());
    dir.Write("Prefabs/Mine/TestMine.json", ManagerTemplate(options));
    world = std::make_unique<testing_support::TestWorld>(dir.Path());
    RegisterAll(world->registry);
    engine::SceneObject& object = world->GetScene().Instantiate("Prefabs/Mine/TestMine");
    manager = object.GetComponent<MineSytem::InfiniteMineManager>();
    manager->Initialize(0);
  }

  MineSytem::MineContainer& Container(int x, int y) const { return *manager->GetMineContainer({x, y}); }
  static const GridData::GridCell2D& Cell(const MineSytem::MineContainer& c, int x, int y) {
    return *c.Grid2D().GetGridCell(x, y);
  }
  // Marks a block as a digger does, with the largest damage.
  static bool Mark(MineSytem::MineContainer& c, int x, int y, engine::Component* causer = nullptr) {
    auto info = c.ApplyDamageMineBlock(
        Cell(c, x, y), INT_MAX, c.GetMineBlockCenterWorldPosition(*c.GetMineBlock(Cell(c, x, y))), causer);
    return info && info->IsNeedsBreak;
  }
  static MineSytem::MineContainer::MineBlockType Type(const MineSytem::MineContainer& c, int x, int y) {
    return *c.GetMineBlockType(Cell(c, x, y));
  }
  // Box colliders alive (not being destroyed) on a container's collider object.
  static int LiveBoxes(const MineSytem::MineContainer& c) {
    int n = 0;
    for (const auto& component : c.Colliders().ColliderObject()->Components()) {
      if (dynamic_cast<engine::BoxCollider2D*>(component.get()) && !component->IsDestroying()) ++n;
    }
    return n;
  }

  testing_support::TempDir dir;
  std::unique_ptr<testing_support::TestWorld> world;
  MineSytem::InfiniteMineManager* manager = nullptr;

 private:
  static std::string ManagerTemplate(const Options& o) {
    return std::string(R"({"name": "TestMine", "components": [{"type": "InfiniteMineManager", "fields": {
      "_mineContainerPrefab": {"template": "Prefabs/Mine/MineContainer"},
      "_containerRootAnchor": {"ref": "Containers"},
      "_mineBlockScriptableObject": {"asset": "Config/MineBlock"},
      "_enabledBrokenParticlePool": )") +
           (o.Pool ? "true" : "false") + R"(,
      "_brokenMineParticleParent": {"ref": "Effects"},
      "_brokenMineParticlePrefab": {"template": "Prefabs/Mine/BrokenMineParticle"},
      "_brokenMineParticlePoolNum": )" +
           std::to_string(o.PoolNum) + R"(,
      "_brokenMineBlockParticlePrefab": {"template": "Prefabs/Mine/BrokenMineBlockParticle"},
      "_brokenMineBlockParticleMaxEmitCount": 2}}],
      "children": [{"name": "Containers"}, {"name": "Effects"}]})";
  }
};

}  // namespace mine_testing
