/*
 * Checks the character colouring presets, from the JSON record through lookup to the objects and
 * material a preset leads to. One test loads the committed record and instantiates what each
 * preset refers to. The others write small records into a temporary directory and load them
 * through an asset store, to pin down which preset a lookup returns and what a rejected record's
 * error says. Those fixture records refer to files that must be on disk before the load, because a
 * missing one is itself an error.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/core/Json.h"
#include "engine/physics3d/Physics3DRegistration.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/Texture2D.h"
#include "foundation/EffectComponents.h"
#include "tests/support/TestWorld.h"
#include "voxel/CharacterColoringPresetScriptableObject.h"
#include "voxel/DestructibleVoxelParticle.h"
#include "voxel/FacialExpressionController.h"
#include "voxel/VoxelComponents.h"

namespace {

using engine::Json;
using Game::Constants;
using MeshVoxelization::CharacterColoringPreset;
using MeshVoxelization::CharacterColoringPresetScriptableObject;

constexpr const char* kPresets = "Config/CharacterColoringPreset";

TEST(CharacterColoringPresetTest, TheCommittedPresetsGiveEveryColouringItsOwnLook) {
  testing_support::TestWorld world;
  // Registration comes before the Instantiate calls below, so the component types used by the head
  // and dust templates are known by then.
  engine::RegisterPhysics3DComponents(world.registry);
  engine::RegisterRenderComponents(world.registry);
  Utilities::RegisterEffectComponents(world.registry);
  MeshVoxelization::RegisterVoxelComponents(world.registry);
  const auto presets = world.assets.LoadRecord<CharacterColoringPresetScriptableObject>(kPresets);
  ASSERT_EQ(presets.CharacterColoringPresets().size(), 5u);

  std::set<std::string> heads;
  for (int c = 0; c < 5; ++c) {
    const auto coloring = static_cast<Constants::CharacterColorings>(c);
    const CharacterColoringPreset* preset = presets.GetCharacterColoringPreset(coloring);
    ASSERT_NE(preset, nullptr) << c;
    EXPECT_EQ(preset->Coloring, coloring);
    // A set drops duplicates, so two colourings sharing a head template would leave fewer than
    // five entries and fail the final check.
    heads.insert(preset->HeadVoxelProxyBlockPrefab.Template);

    engine::SceneObject& head = world.GetScene().Instantiate(preset->HeadVoxelProxyBlockPrefab.Template);
    EXPECT_NE(head.GetComponent<MeshVoxelization::FacialExpressionController>(), nullptr) << c;
    engine::SceneObject& dust = world.GetScene().Instantiate(preset->DestructibleVoxelParticle.Template);
    EXPECT_NE(dust.GetComponent<MeshVoxelization::DestructibleVoxelParticle>(), nullptr) << c;

    // The caller owns the new material, which lives until the end of this pass of the loop.
    const std::unique_ptr<engine::Material> parts = preset->CreatePartsMaterial(world.GetScene());
    EXPECT_EQ(parts->Shader(), "Voxel/Parts");
    ASSERT_NE(parts->GetTexture("_BaseMap"), nullptr) << c;
    EXPECT_EQ(parts->GetTexture("_BaseMap")->Name(), "DestructibleVoxelMeshes/Palette.png");
  }
  EXPECT_EQ(heads.size(), 5u) << "each colouring has a head of its own";
}

// Holds a temporary asset directory in which every file that a default Preset() refers to exists,
// so a load fails only for what a test changed.
class CharacterColoringPresetAssetTest : public ::testing::Test {
 protected:
  CharacterColoringPresetAssetTest() {
    dir.Write("Prefabs/Head.json", engine::DumpJson(Json{{"name", "Head"}}));
    dir.Write("Prefabs/Dust.json", engine::DumpJson(Json{{"name", "Dust"}}));
    dir.Write("Textures/Palette.png", "not read at load");
  }
  // Builds a complete, valid preset. Tests spoil one thing in a copy, or pass another head
  // template to tell two presets of the same colouring apart.
  static Json Preset(int coloring, const std::string& head = "Prefabs/Head") {
    return Json{
        {"Coloring", coloring},
        {"DestructibleVoxelPartsMaterial",
         Json{{"shader", "Voxel/Parts"},
              {"textures", Json::array({Json{{"name", "_BaseMap"}, {"value", "Textures/Palette.png"}}})}}},
        {"DestructibleVoxelParticle", Json{{"template", "Prefabs/Dust"}}},
        {"HeadVoxelProxyBlockPrefab", Json{{"template", head}}},
        {"NameInnerColor", Json::array({1, 1, 1, 1})},
        {"NameOuterColor", Json::array({0, 0, 0, 1})}};
  }
  // Writes the presets as a record file and reads it back through a store that lasts only for the
  // return statement. A bad record throws engine::AssetError from here.
  CharacterColoringPresetScriptableObject Load(const std::string& name, const Json& presets) {
    dir.Write("Config/" + name + ".json", engine::DumpJson(Json{{"_characterColoringPresets", presets}}));
    return engine::AssetStore(dir.Path())
        .LoadRecord<CharacterColoringPresetScriptableObject>("Config/" + name);
  }

  testing_support::TempDir dir;
};

TEST_F(CharacterColoringPresetAssetTest, TheLookupFindsTheFirstPresetOfAColouringOrNone) {
  // Colouring 3 appears at indexes 1 and 2, so a lookup that took the last match would return
  // index 2 and fail.
  const auto presets = Load("Presets", Json::array({Preset(1), Preset(3, "Prefabs/Dust"), Preset(3)}));
  ASSERT_NE(presets.GetCharacterColoringPreset(Constants::CharacterColorings::Green), nullptr);
  // Comparing addresses shows that the lookup points into the record's own list, so the pointer is
  // valid only as long as the record.
  EXPECT_EQ(presets.GetCharacterColoringPreset(Constants::CharacterColorings::Green),
            &presets.CharacterColoringPresets()[1]);
  EXPECT_EQ(presets.GetCharacterColoringPreset(Constants::CharacterColorings::Red),
            &presets.CharacterColoringPresets()[0]);
  EXPECT_EQ(presets.GetCharacterColoringPreset(Constants::CharacterColorings::Purple), nullptr);
  // An empty list loads without error, and the lookup then gives null.
  EXPECT_EQ(Load("Empty", Json::array()).GetCharacterColoringPreset(Constants::CharacterColorings::Red),
            nullptr);
}

TEST_F(CharacterColoringPresetAssetTest, BadPresetsAreReportedNamingTheFileAndField) {
  Json missingHead = Preset(2, "Prefabs/NoSuchHead");
  Json missingDust = Preset(2);
  missingDust["DestructibleVoxelParticle"] = Json{{"template", "Prefabs/NoSuchDust"}};
  Json noDust = Preset(2);
  noDust.erase("DestructibleVoxelParticle");
  Json missingTexture = Preset(2);
  missingTexture["DestructibleVoxelPartsMaterial"]["textures"][0]["value"] = "Textures/NoSuchPalette.png";
  Json noShader = Preset(2);
  noShader["DestructibleVoxelPartsMaterial"].erase("shader");
  Json misspelt = Preset(2);
  // The correct key stays in place, so the error must come from the unknown key and not from a
  // missing colour.
  misspelt["NameInerColor"] = Json::array({1, 1, 1, 1});
  const struct {
    Json Bad;
    const char* Field;
    const char* Detail;
  } cases[] = {
      {missingHead, "_characterColoringPresets[1].HeadVoxelProxyBlockPrefab", "Prefabs/NoSuchHead"},
      {missingDust, "_characterColoringPresets[1].DestructibleVoxelParticle", "Prefabs/NoSuchDust"},
      {noDust, "_characterColoringPresets[1].DestructibleVoxelParticle", "no template"},
      {missingTexture, "_characterColoringPresets[1].DestructibleVoxelPartsMaterial.textures[0]",
       "NoSuchPalette"},
      {noShader, "_characterColoringPresets[1].DestructibleVoxelPartsMaterial.shader", "shader"},
      {Preset(7), "_characterColoringPresets[1].Coloring", "7"},
      {Preset(-1), "_characterColoringPresets[1].Coloring", "-1"},
      {misspelt, "NameInerColor", "NameInerColor"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A separate file name for each case ties the message to the file just loaded.
    const std::string name = "Bad" + std::to_string(n++);
    try {
      // The bad preset follows a good one, so the expected path says [1]; a report that always
      // named the first entry would fail.
      Load(name, Json::array({Preset(0), c.Bad}));
      // Reached only if the load did not throw; it records the failure and lets the remaining
      // cases run.
      ADD_FAILURE() << "accepted " << c.Bad.dump();
    } catch (const engine::AssetError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(name + ".json"), std::string::npos) << message;
      EXPECT_NE(message.find(c.Field), std::string::npos) << message;
      EXPECT_NE(message.find(c.Detail), std::string::npos) << message;
    }
  }
}

}  // namespace
