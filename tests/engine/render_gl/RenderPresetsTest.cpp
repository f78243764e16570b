/*
 * Checks how render presets load from an asset root and how a requested sample count is turned
 * into a usable one. One test reads the presets under the default asset root, another writes
 * faulty JSON into a temporary root and expects an AssetError that points at the fault, and the
 * last needs no assets.
 */
#include <gtest/gtest.h>

#include "engine/core/AssetStore.h"
#include "engine/render/gl/RenderSettings.h"
#include "tests/support/TestWorld.h"

namespace {

TEST(RenderPresetsTest, TheShippedPresetsLoadAndNameTheirDefault) {
  const engine::AssetStore assets(engine::DefaultAssetRoot());
  const engine::RenderPresetList list = engine::LoadRenderPresets(assets);
  ASSERT_FALSE(list.Presets.empty());
  // An empty name asks for the default preset, whereas an unknown name throws instead of falling
  // back to it.
  const engine::RenderPreset& preset = list.Find("");
  EXPECT_EQ(preset.Name, list.Default);
  EXPECT_THROW(list.Find("Ultra"), std::out_of_range);
  // The resolution optimizer picks presets by their shadow maps: they must differ.
  for (size_t i = 1; i < list.Presets.size(); ++i) {
    EXPECT_NE(list.Presets[i].ShadowMapResolution, list.Presets[i - 1].ShadowMapResolution);
  }
}

TEST(RenderPresetsTest, BadFilesAreErrorsNamingTheFileAndTheField) {
  struct Case {
    const char* Json;
    const char* Field;
  };
  const Case cases[] = {
      {R"({"presets": []})", "presets"},
      {R"({"presets": [{"name": "A", "renderScale": 0}]})", "presets[0].renderScale"},
      {R"({"presets": [{"name": "A", "renderScale": 1.5}]})", "presets[0].renderScale"},
      {R"({"presets": [{"name": "A", "shadowMapResolution": -1}]})", "presets[0].shadowMapResolution"},
      {R"({"presets": [{"name": "A"}, {"name": "A"}]})", "presets[1].name"},
      {R"({"presets": [{"name": "A"}], "default": "B"})", "default"},
      {R"({"presets": [{"name": "A", "sampels": 2}]})", "sampels"},
  };
  for (const Case& c : cases) {
    // A new directory for each case keeps one case's file out of the next one's root.
    testing_support::TempDir dir;
    dir.Write("Config/RenderPresets.json", c.Json);
    const engine::AssetStore assets(dir.Path());
    try {
      engine::LoadRenderPresets(assets);
      // Reached only when loading did not throw; an exception of another type passes the catch
      // below and fails the test too.
      ADD_FAILURE() << c.Json << " was accepted";
    } catch (const engine::AssetError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("RenderPresets.json"), std::string::npos) << message;
      EXPECT_NE(message.find(c.Field), std::string::npos) << message;
    }
  }
}

TEST(RenderPresetsTest, OnlyPowersOfTwoUpToEightAreSampleCounts) {
  // 3 and 16 both become 1: a count outside the set is not rounded to its nearest neighbour.
  for (auto [asked, used] : {std::pair{0, 1}, {1, 1}, {2, 2}, {3, 1}, {4, 4}, {8, 8}, {16, 1}}) {
    EXPECT_EQ(engine::EffectiveMsaa(asked), used) << asked;
  }
}

}  // namespace
