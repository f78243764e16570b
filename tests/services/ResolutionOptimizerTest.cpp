/*
 * Checks how a render resolution is picked for a screen and how it then moves with measured speed.
 * The fixture puts an optimizer on a chosen screen, where it settles scale, density and preset as
 * soon as it is added. Tests then feed it levels, either as counted frames over virtual time or as
 * a frame time given directly, and look at the preset it writes, its log and an attached renderer.
 * Several optimizers may share the fixture's scene, so the tables of cases build a new one for
 * each entry.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/gl/NullRenderer.h"
#include "services/ResolutionOptimizer.h"
#include "services/ServiceComponents.h"
#include "tests/support/TestWorld.h"

namespace {

using Services::ResolutionOptimizer;
using Services::ResolutionSettings;

// Builds one preset per shadow map size, named by position: P0, P1 and so on.
std::vector<engine::RenderPreset> Presets(std::initializer_list<int> shadowMaps) {
  std::vector<engine::RenderPreset> presets;
  for (int resolution : shadowMaps) {
    engine::RenderPreset p;
    p.Name = "P" + std::to_string(presets.size());
    // Marker values that show whether a preset was touched: a sample count of 8 is never applied
    // by the optimizer, so finding it later means the preset was left alone.
    p.RenderScale = 0.5f;
    p.MsaaSamples = 8;
    p.ShadowMapResolution = resolution;
    presets.push_back(p);
  }
  return presets;
}

// The default is the screen most tests use; an empty initializer in a call to Make stands for it.
struct Screen {
  int width = 1080;
  int height = 2340;
  float dpi = 400.0f;
};

// An optimizer on a screen of the test's choosing, timed by a virtual clock.
class ResolutionOptimizerTest : public ::testing::Test {
 protected:
  // A world's first frame is frame 0; past it, every frame counts.
  ResolutionOptimizerTest() { world.Frames(1); }

  // Adds another optimizer to the same scene and returns it awake, with its first choice already
  // made. The presets are taken by value, so what it writes into them does not reach the caller's
  // table.
  ResolutionOptimizer& Make(Screen screen, float defaultDpi, int msaa = 1,
                            std::vector<engine::RenderPreset> presets = Presets({1024, 2048, 4096}),
                            int minVmin = 480) {
    // The size has to be set before the component is added, because it wakes inside AddComponent
    // and measures the screen there.
    world.input.SetScreenSize(screen.width, screen.height);
    ResolutionSettings settings;
    settings.urpAssets = std::move(presets);
    settings.defaultUrpDpi = defaultDpi;
    settings.minVmin = minVmin;
    auto& optimizer = world.GetScene()
                          .CreateObject("Optimizer")
                          .AddComponent<ResolutionOptimizer>(std::move(settings), msaa, screen.dpi);
    optimizer.SetTimeSource(&time);
    return optimizer;
  }
  // A level of `frames` frames over `seconds` of wall time, cleared or failed.
  void Level(ResolutionOptimizer& optimizer, int frames, double seconds, bool cleared = true) {
    optimizer.OnLevelStart(true);
    world.Frames(frames);
    // Wall time moves separately from the frames, so the average is seconds over frames, whatever
    // length the frames had: 60 frames and 1.0 s give 16.67 ms.
    time.Advance(seconds);
    if (cleared) {
      optimizer.OnLevelEnd(true);
    } else {
      optimizer.OnLevelFail(true);
    }
  }

  // Declared before the world, so it is there for whatever the world logs and is destroyed after
  // it.
  engine::LogCapture log;
  testing_support::TestWorld world;
  engine::VirtualTimeSource time;
};

// The scale is target over screen density, raised until the shorter side has 480 pixels and capped
// at 1.
TEST_F(ResolutionOptimizerTest, RendersAtTheTargetDensityWithTheShorterSideFloored) {
  struct Case {
    const char* name;
    Screen screen;
    float target;
    float scale;
    glm::vec2 size;
    float actualDpi;
  };
  // In the second case 150 / 400 = 0.375 would make 1080 pixels only 405, so the scale becomes 480
  // / 1080 = 0.444, the height 1040 and the density 177.8. In the last, 600 / 400 = 1.5 is kept in
  // the target size, 1620 x 3510, while the applied scale stops at 1 and the density at 400.
  const Case cases[] = {
      {"phone at 250 dpi", {1080, 2340, 400}, 250, 0.625f, {675, 1462.5f}, 250},
      {"too coarse: width floored at 480",
       {1080, 2340, 400},
       150,
       480.0f / 1080,
       {480, 1040},
       400 * 480.0f / 1080},
      {"landscape: height floored", {2340, 1080, 400}, 150, 480.0f / 1080, {1040, 480}, 400 * 480.0f / 1080},
      {"square: the height is the shorter side", {1000, 1000, 100}, 10, 0.48f, {480, 480}, 48},
      {"finer than the screen: scale 1", {1080, 2340, 400}, 600, 1.0f, {1620, 3510}, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResolutionOptimizer& optimizer = Make(c.screen, c.target);
    EXPECT_EQ(optimizer.PhysicalWidth(), c.screen.width);
    EXPECT_EQ(optimizer.PhysicalHeight(), c.screen.height);
    EXPECT_NEAR(optimizer.RenderScale(), c.scale, 1e-5f);
    EXPECT_NEAR(optimizer.TargetRenderSize().x, c.size.x, 1e-3f);
    EXPECT_NEAR(optimizer.TargetRenderSize().y, c.size.y, 1e-3f);
    EXPECT_NEAR(optimizer.UrpDpi(), c.actualDpi, 1e-3f);
    ASSERT_NE(optimizer.ActivePreset(), nullptr);
    // Compared exactly, since the preset receives the very value the optimizer reports.
    EXPECT_EQ(optimizer.ActivePreset()->RenderScale, optimizer.RenderScale());
  }
}

TEST_F(ResolutionOptimizerTest, WakingLogsEachStepOfTheChoice) {
  Make({1080, 2340, 400}, 250);
  // The whole list is compared, so an extra line or another order fails too. The diagonals belong
  // to 675 x 1462.5 and 1080 x 2340, and index 1 follows from 1462.5 lying between 1024 and 2048.
  EXPECT_EQ(log.Messages(),
            (std::vector<std::string>{
                "[SystemService.UpdateResolution] diagonal resolution: 1610.7549, original diagonal "
                "resolution: 2577.2078, render scale: 0.625, will render scale: 0.625",
                "SetReso: physicalDpi=400 settingDpi=250 1080x2340 scale=0.625 shadow=2048 msaa=1 index=1",
                "[SystemService.UpdateResolution] physical dpi: 400, render scale: 0.625, actual new "
                "dpi: 250",
                "[SystemService.Awake] default urp dpi: 250",
                "[SystemService.Awake] actual new dpi: 250",
            }));
}

// The longer rendered side is what counts: 1280 passes over 1024 and takes 2048, exactly 2048
// needs 4096, and 4680 exceeds them all and falls back to the largest.
TEST_F(ResolutionOptimizerTest, ChoosesTheSmallestShadowMapLargerThanTheRenderedScreen) {
  struct Case {
    const char* name;
    std::vector<engine::RenderPreset> presets;
    Screen screen;  // rendered at its own density, so the rendered size is the screen's
    int index;
  };
  const Case cases[] = {
      {"720 x 1280 takes 2048", Presets({1024, 2048, 4096}), {720, 1280, 300}, 1},
      {"in any order", Presets({4096, 2048, 1024}), {720, 1280, 300}, 1},
      {"none larger: the largest", Presets({1024, 2048, 4096}), {2160, 4680, 300}, 2},
      {"equal is not larger", Presets({2048, 4096}), {1080, 2048, 300}, 1},
      {"the first of equals", Presets({2048, 1024, 2048}), {720, 1280, 300}, 0},
      {"the first of equal largest", Presets({4096, 1024, 4096}), {2160, 4680, 300}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The screen's own density is passed as the target, which gives scale 1 and leaves the shadow
    // map as the only thing to choose.
    ResolutionOptimizer& optimizer = Make(c.screen, c.screen.dpi, 2, c.presets);
    EXPECT_EQ(optimizer.ActivePresetIndex(), c.index);
    const auto& presets = optimizer.Settings().urpAssets;
    for (size_t i = 0; i < presets.size(); ++i) {
      const bool chosen = static_cast<int>(i) == c.index;
      // Only the chosen preset is written to; the others must still hold the marker values from
      // Presets.
      EXPECT_EQ(presets[i].MsaaSamples, chosen ? 2 : 8) << "preset " << i;
      EXPECT_EQ(presets[i].RenderScale, chosen ? 1.0f : 0.5f) << "preset " << i;
    }
  }
}

// The count set by the caller is kept as it is, and only the value written to the preset is
// replaced: 3 or 8 renders as 1 but is still reported as 3 or 8.
TEST_F(ResolutionOptimizerTest, SampleCountsOtherThanOneTwoOrFourAreAppliedAsOne) {
  const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 1}, {4, 4}, {8, 1}, {-2, 1}};
  for (const auto& [msaa, applied] : cases) {
    ResolutionOptimizer& optimizer = Make({}, 250, msaa);
    EXPECT_EQ(optimizer.ActivePreset()->MsaaSamples, applied) << msaa;
    EXPECT_EQ(optimizer.Msaa(), msaa) << "the rules step from the value as set";
  }
}

TEST_F(ResolutionOptimizerTest, WithoutPresetsNothingIsApplied) {
  // The number in the error is the longer rendered side, 2340 * 250 / 400 = 1462.5. The scale
  // stays at 1 instead of 0.625, because there is no preset to write it to.
  ResolutionOptimizer& optimizer = Make({}, 250, 1, {});
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "解像度がありえない: 1462.5"));
  EXPECT_FALSE(log.ContainsSubstring("SetReso"));
  EXPECT_EQ(optimizer.ActivePreset(), nullptr);
  EXPECT_EQ(optimizer.RenderScale(), 1.0f);
  EXPECT_EQ(optimizer.UrpDpi(), 250.0f);
  Level(optimizer, 60, 1.0);  // a fast level asks for more and still applies nothing
  EXPECT_EQ(optimizer.ActivePreset(), nullptr);
}

TEST_F(ResolutionOptimizerTest, AScreenGivenLaterStartsOverAndANonDensityIsTheDefault) {
  // A density of 0 cannot be divided by, so 160 stands in: 80 / 160 = 0.5, and 540 pixels across
  // stay above the floor.
  ResolutionOptimizer& optimizer = Make({1080, 2340, 0.0f}, 80);
  EXPECT_TRUE(log.ContainsSubstring("[ResolutionOptimizer.Awake] screen dpi 0 is not a density; using 160"));
  EXPECT_EQ(optimizer.PhysicalDpi(), Services::kDefaultScreenDpi);
  EXPECT_NEAR(optimizer.RenderScale(), 0.5f, 1e-6f);

  // 10 ms a frame is 100 fps, which raises the density by a tenth, from 80 to 88.
  optimizer.TryChangeResolution(10.0);  // fast: 88 dpi
  optimizer.SetScreen(540, 1170, 320);
  EXPECT_EQ(optimizer.PhysicalWidth(), 540);
  EXPECT_EQ(optimizer.PhysicalDpi(), 320.0f);
  // 540 * 80 / 320 = 135 is under 480, so the floor decides: the scale is 480 / 540 = 0.889 and
  // the density 284.4.
  EXPECT_NEAR(optimizer.RenderScale(), 480.0f / 540, 1e-6f) << "80 dpi would be 135 pixels across";
  EXPECT_NEAR(optimizer.UrpDpi(), 320 * 480.0f / 540, 1e-3f);

  // Without an area the floor of 480 over one pixel would be a huge scale, and the cap brings it
  // back to 1.
  optimizer.SetScreen(0, 0, -1.0f);
  EXPECT_TRUE(log.ContainsSubstring("[ResolutionOptimizer.SetScreen] screen dpi -1 is not a density"));
  EXPECT_EQ(optimizer.RenderScale(), 1.0f) << "a screen of no area is one pixel, floored to scale 1";
}

TEST_F(ResolutionOptimizerTest, ALevelIsMeasuredInWallTimePerFrame) {
  // The target equals the screen's density, so a fast level has no density left to gain and the
  // sample count moves instead.
  ResolutionOptimizer& optimizer = Make({1080, 2340, 400}, 400);
  // Drops the messages from waking, so the checks below see only what the level logged.
  log.Clear();
  Level(optimizer, 60, 1.0);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "LevelEnd: t=1.000 avgFrameTime=16.67"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "TryChangeReso: 60.00 dpi: 400 -> 400 msaa: 1 -> 2"));
  EXPECT_EQ(optimizer.Msaa(), 2);

  log.Clear();
  // A failed level is measured and acted on like a cleared one: 25 frames in 1 s average 40 ms, or
  // 25 fps, and the sample count steps back down.
  Level(optimizer, 25, 1.0, /*cleared=*/false);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "LevelFail: t=1.000 avgFrameTime=40.00"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "TryChangeReso: 25.00 dpi: 400 -> 400 msaa: 2 -> 1"));
  EXPECT_EQ(optimizer.Msaa(), 1);
}

TEST_F(ResolutionOptimizerTest, ALevelThatEndsInTheFrameItStartedCountsAsSlow) {
  ResolutionOptimizer& optimizer = Make({1080, 2340, 400}, 400, 4);
  // Frames before the level start must not be counted, so the counter is moved away from its
  // starting point first.
  world.Frames(3);
  log.Clear();
  optimizer.OnLevelStart(true);
  optimizer.OnLevelEnd(true);
  // No time over no frames has no average; it is reported as infinite, which comes out as 0 fps
  // and therefore takes the slow path.
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "LevelEnd: t=0.000 avgFrameTime=inf"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "TryChangeReso: 0.00 dpi: 400 -> 400 msaa: 4 -> 2"));
  EXPECT_EQ(optimizer.Msaa(), 2);
}

// The level-end rules, level after level: each entry is one level's frame rate and what the
// optimizer renders at after it.
TEST_F(ResolutionOptimizerTest, EachLevelChangesOneThing) {
  struct Step {
    double fps;
    float dpi;
    int msaa;
  };
  struct Case {
    const char* name;
    float start;  // target density on a 1080 x 2340 screen of 400 dpi
    int msaa;
    std::vector<Step> levels;
  };
  // The tables bracket the limits: 56 fps is fast, 54 is slow, and the density drops at 20 but not
  // at 24. A density step multiplies by 1.1 or 0.9, so 366.025 would reach 402.6 and stops at 400.
  // From 180, a slow level asks for 162, or 437 pixels across, and the floor of 480 makes it
  // 177.8. Sample counts 0 and 3 stay put, yet the density below them still falls.
  const Case cases[] = {
      {"fast at the screen's density: msaa 1 -> 2 -> 4, then nothing",
       400,
       1,
       {{60, 400, 2}, {60, 400, 4}, {60, 400, 4}}},
      {"fast below it: +10% until the screen's density, then msaa",
       250,
       1,
       {{60, 275, 1}, {60, 302.5f, 1}, {60, 332.75f, 1}, {60, 366.025f, 1}, {60, 400, 1}, {60, 400, 2}}},
      {"slow: msaa 4 -> 2 -> 1 first, the density only under 24 fps",
       400,
       4,
       {{40, 400, 2}, {54, 400, 1}, {40, 400, 1}, {24, 400, 1}, {20, 360, 1}}},
      {"the density stops at the shorter-side floor",
       180,
       1,
       {{20, 400 * 480.0f / 1080, 1}, {20, 400 * 480.0f / 1080, 1}}},
      {"msaa 3 is never stepped", 400, 3, {{60, 400, 3}, {40, 400, 3}, {20, 360, 3}}},
      {"nor is msaa 0", 400, 0, {{60, 400, 0}, {20, 360, 0}}},
      {"a slow level then a fast one", 400, 2, {{30, 400, 1}, {56, 400, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made once per case, because each level continues from the state the previous one left.
    ResolutionOptimizer& optimizer = Make({1080, 2340, 400}, c.start, c.msaa);
    for (size_t i = 0; i < c.levels.size(); ++i) {
      const Step& step = c.levels[i];
      // Takes a frame time in milliseconds, so the rate is inverted: 60 fps becomes 16.67. Calling
      // it directly skips the level start, the frames and the clock.
      optimizer.TryChangeResolution(1000.0 / step.fps);
      EXPECT_NEAR(optimizer.UrpDpi(), step.dpi, 1e-2f) << "after level " << i;
      EXPECT_EQ(optimizer.Msaa(), step.msaa) << "after level " << i;
      // The preset gets the applied count, so the cases with 0 and 3 render with 1.
      EXPECT_EQ(optimizer.ActivePreset()->MsaaSamples, step.msaa == 2 || step.msaa == 4 ? step.msaa : 1);
      EXPECT_NEAR(optimizer.RenderScale(), optimizer.UrpDpi() / 400.0f, 1e-5f);
    }
  }
}

TEST_F(ResolutionOptimizerTest, AnAttachedRendererFollowsTheActivePreset) {
  ResolutionOptimizer& optimizer = Make({1080, 2340, 400}, 250, 1);
  engine::NullRenderer renderer;
  // Attaching hands over the current preset at once; no resolution change is needed before the
  // renderer has it.
  optimizer.SetRenderer(&renderer);
  EXPECT_EQ(renderer.Preset().Name, "P1");
  EXPECT_EQ(renderer.Preset().RenderScale, 0.625f);
  EXPECT_EQ(renderer.Preset().MsaaSamples, 1);

  optimizer.TryChangeResolution(10.0);  // 100 fps
  // 250 * 1.1 = 275, and 275 / 400 = 0.6875. The renderer gets the new scale without being
  // attached again.
  EXPECT_NEAR(renderer.Preset().RenderScale, 0.6875f, 1e-6f);
  // The renderer is local and is destroyed when the test returns, while the optimizer lives on in
  // the fixture's world, so the pointer is taken back first.
  optimizer.SetRenderer(nullptr);
}

TEST_F(ResolutionOptimizerTest, ATemplateSetsItUpWithTheEnginePresetsByDefault) {
  testing_support::TempDir dir;
  // With no presets named in a template, this file supplies them. Its default entry does not
  // decide the choice: the rendered size does, and picks High below.
  dir.Write("Config/RenderPresets.json", R"({"presets": [
      {"name": "Low", "renderScale": 0.5, "msaa": 1, "shadowMapResolution": 1024},
      {"name": "High", "renderScale": 1.0, "msaa": 4, "shadowMapResolution": 4096}], "default": "Low"})");
  dir.Write("Config/Other.json", R"({"presets": [
      {"name": "Only", "renderScale": 1.0, "msaa": 1, "shadowMapResolution": 512}]})");
  dir.Write("Scenes/Default.json", R"({"name": "Root", "components": [{"type": "ResolutionOptimizer",
      "fields": {"resolutionSettings": {"defaultUrpDpi": 200, "minVmin": 300}, "_msaa": 2, "screenDpi": 400}}]})");
  // This template names its own preset file and leaves out the density settings, so the defaults
  // of the component show through.
  dir.Write("Scenes/Other.json", R"({"name": "Root", "components": [{"type": "ResolutionOptimizer",
      "fields": {"urpAssets": {"asset": "Config/Other"}}}]})");
  testing_support::TestWorld templated(dir.Path());
  templated.input.SetScreenSize(1080, 2340);
  // The component types have to be registered before a template that names them is instantiated.
  Services::RegisterServiceComponents(templated.registry);

  auto* optimizer = templated.GetScene().Instantiate("Scenes/Default").GetComponent<ResolutionOptimizer>();
  ASSERT_NE(optimizer, nullptr);
  ASSERT_EQ(optimizer->Settings().urpAssets.size(), 2u);
  EXPECT_EQ(optimizer->Settings().minVmin, 300);
  EXPECT_EQ(optimizer->PhysicalDpi(), 400.0f);
  // 200 / 400 = 0.5, which leaves 540 pixels across, above the template's own floor of 300.
  EXPECT_EQ(optimizer->RenderScale(), 0.5f);
  EXPECT_EQ(optimizer->ActivePreset()->Name, "High");  // 1170 rendered is larger than 1024
  EXPECT_EQ(optimizer->ActivePreset()->MsaaSamples, 2);

  auto* other = templated.GetScene().Instantiate("Scenes/Other").GetComponent<ResolutionOptimizer>();
  ASSERT_NE(other, nullptr);
  // No shadow map here is larger than the rendered screen, so the largest is taken, which is the
  // single preset of 512.
  EXPECT_EQ(other->ActivePreset()->Name, "Only");
  EXPECT_EQ(other->PhysicalDpi(), Services::kDefaultScreenDpi);
  EXPECT_EQ(other->Settings().defaultUrpDpi, 250.0f);
}

}  // namespace
