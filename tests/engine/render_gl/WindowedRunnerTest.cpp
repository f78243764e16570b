/*
 * Drives the windowed loop with hidden SDL windows and checks what it leaves behind: PNG files,
 * clock state, input size and pause notices. Pictures are written by the engine and decoded here
 * with stb_image. The runner tests hand it the fixture's scene, clock and input. Those about focus
 * and resizing pass window events straight to HandleEvent between calls to Step, so a change lands
 * at a known point between frames.
 */
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/window/Screenshot.h"
#include "engine/window/WindowedRunner.h"
#include "tests/engine/render_gl/GlTestScene.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace {

using namespace render_gl_test;

struct Png {
  int Width = 0, Height = 0;
  std::vector<std::uint8_t> Rgba;  // top row first
  // Rows are packed at four bytes a pixel: (1, 1) in a picture 2 wide starts at byte 12. Nothing
  // is range-checked, so callers confirm the size first.
  std::array<int, 3> At(int x, int yFromTop) const {
    const size_t i =
        (static_cast<size_t>(yFromTop) * static_cast<size_t>(Width) + static_cast<size_t>(x)) * 4;
    return {Rgba[i], Rgba[i + 1], Rgba[i + 2]};
  }
};

Png ReadPng(const std::filesystem::path& file) {
  Png png;
  int channels = 0;
  // The final 4 asks for RGBA whatever the file holds, which the stride in At depends on.
  stbi_uc* data = stbi_load(file.string().c_str(), &png.Width, &png.Height, &channels, 4);
  // A file that fails to load leaves Rgba empty instead of throwing, so a test must assert the
  // size before reading pixels.
  if (!data) return png;
  png.Rgba.assign(data, data + static_cast<size_t>(png.Width) * png.Height * 4);
  stbi_image_free(data);
  return png;
}

engine::WindowedOptions Options(int width, int height) {
  engine::WindowedOptions o;
  o.Window.Width = width;
  o.Window.Height = height;
  o.Window.Hidden = true;
  o.Window.VSync = false;
  // The test screen is not the game's 540 × 1170; it is the portrait shape here.
  o.PortraitAspect = static_cast<float>(width) / static_cast<float>(height);
  return o;
}

TEST(ScreenshotTest, WritesTheTopRowFirstAndRefusesAWrongSize) {
  testing_support::TempDir dir;
  // 2 × 2, bottom row red, top row blue, as OpenGL reads them back.
  const std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
  engine::WritePng(dir.Path() / "a.png", 2, 2, rgba);
  const Png png = ReadPng(dir.Path() / "a.png");
  ASSERT_EQ(png.Width, 2);
  EXPECT_EQ(png.At(0, 0), (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(png.At(1, 1), (std::array<int, 3>{255, 0, 0}));
  // 3 × 2 pixels need 24 bytes and rgba holds 16.
  EXPECT_THROW(engine::WritePng(dir.Path() / "b.png", 3, 2, rgba), engine::ScreenshotError);
  EXPECT_THROW(engine::WritePng("/nonexistent/dir/c.png", 2, 2, rgba), engine::ScreenshotError);
}

TEST(WindowedRunnerTest, ScreenshotRendersTheFramesAskedAndWritesTheLast) {
  testing_support::TempDir dir;
  SceneFixture s(kWidth, kHeight);
  s.camera->SetBackgroundColor({0, 0, 1, 1});
  // Unlit red over a blue background gives exact colours to look for: red at the centre, blue near
  // the corner.
  s.AddMesh(&s.cube, s.NewMaterial("Unlit/Color", engine::Color(1, 0, 0, 1)), {0, 0, 0}, glm::vec3(2.0f));
  engine::WindowedOptions o = Options(kWidth, kHeight);
  o.Frames = 3;
  o.ScreenshotFile = dir.Path() / "shot.png";
  int frames = 0;
  o.OnFrame = [&](const engine::FrameStats& stats) {
    ++frames;
    EXPECT_GE(stats.DrawCalls, 1);
  };
  ASSERT_EQ(engine::RunWindowed(s.world.GetScene(), s.world.clock, s.world.input, o), 0);
  EXPECT_EQ(frames, 3);
  // Fixed frames: 0, then two of 1/60 s.
  EXPECT_NEAR(s.world.clock.TimeExact(), 2.0 / 60.0, 1e-9);
  const Png png = ReadPng(o.ScreenshotFile);
  ASSERT_EQ(png.Width, kWidth);
  ASSERT_EQ(png.Height, kHeight);
  EXPECT_EQ(png.At(kWidth / 2, kHeight / 2), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(png.At(2, 2), (std::array<int, 3>{0, 0, 255}));
}

// Records the application's pause notices as the scene's components hear them.
struct PauseNotices final : engine::Component {
  void OnApplicationPause(bool paused) override { heard.push_back(paused); }
  std::vector<bool> heard;
};

TEST(WindowedRunnerTest, LosingFocusSkipsFramesAndTheTimeAwayIsNotReplayed) {
  SceneFixture s(kWidth, kHeight);
  auto& notices = s.world.GetScene().CreateObject("Notices").AddComponent<PauseNotices>();
  engine::WindowedRunner runner(s.world.GetScene(), s.world.clock, s.world.input, Options(kWidth, kHeight));
  ASSERT_TRUE(runner.Step());
  ASSERT_TRUE(runner.Step());
  const std::int64_t frames = s.world.clock.FrameCount();
  const double time = s.world.clock.TimeExact();

  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = runner.Window().Id();
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  runner.HandleEvent(e);
  e.window.event = SDL_WINDOWEVENT_MINIMIZED;  // the same trip away: one notice
  runner.HandleEvent(e);
  EXPECT_TRUE(runner.IsPaused());
  EXPECT_EQ(notices.heard, std::vector<bool>{true});
  // A paused Step still returns true, so a loop built on it carries on, yet neither the clock nor
  // the rendered count moves.
  EXPECT_TRUE(runner.Step());
  EXPECT_EQ(s.world.clock.FrameCount(), frames);
  EXPECT_EQ(runner.FramesRendered(), 2);

  e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  runner.HandleEvent(e);
  e.window.event = SDL_WINDOWEVENT_RESTORED;
  runner.HandleEvent(e);
  EXPECT_FALSE(runner.IsPaused());
  EXPECT_EQ(notices.heard, (std::vector<bool>{true, false}));
  ASSERT_TRUE(runner.Step());
  EXPECT_EQ(s.world.clock.FrameCount(), frames + 1);
  // The first frame back counts as a frame but adds no time: the clock resumes where it stopped.
  EXPECT_DOUBLE_EQ(s.world.clock.TimeExact(), time);
  EXPECT_GT(runner.FirstFrameSeconds(), 0.0);
}

TEST(WindowedRunnerTest, TheInputFollowsTheWindowsPortraitArea) {
  SceneFixture s(kWidth, kHeight);
  engine::WindowedRunner runner(s.world.GetScene(), s.world.clock, s.world.input, Options(kWidth, kHeight));
  EXPECT_EQ(s.world.input.ScreenWidth(), kWidth);
  EXPECT_EQ(s.world.input.ScreenHeight(), kHeight);
  SDL_SetWindowSize(runner.Window().Handle(), 400, 200);
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = runner.Window().Id();
  e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  runner.HandleEvent(e);
  // Read back, not assumed to be 400 × 200, since drawable pixels can differ from window units on
  // high-density displays.
  const glm::ivec2 drawable = runner.Window().DrawableSize();
  const glm::ivec4 area = engine::PortraitArea(drawable, static_cast<float>(kWidth) / kHeight);
  // Makes sure the resized window really is wider than the portrait shape; otherwise the checks
  // below would pass without any cropping.
  EXPECT_LT(area.z, drawable.x);
  EXPECT_EQ(s.world.input.ScreenWidth(), area.z);
  EXPECT_EQ(s.world.input.ScreenHeight(), area.w);
  EXPECT_EQ(runner.Renderer().ScreenSize(), glm::ivec2(area.z, area.w));
  ASSERT_TRUE(runner.Step());
}

TEST(WindowedRunnerTest, PortraitAreaIsAColumnOnlyInWideWindows) {
  struct Case {
    glm::ivec2 Drawable;
    glm::ivec4 Area;
  };
  // A window wider than 540:1170 is cut to a centred column: at 1170 × 540 the width is 540 × 540
  // / 1170 = 249.2, so 249, starting at (1170 - 249) / 2 = 460.5, so 460. A narrower one, such as
  // 300 × 1170, is used whole. An empty drawable gives 1 × 1, so neither side becomes zero.
  for (const Case& c : {Case{{540, 1170}, {0, 0, 540, 1170}}, Case{{300, 1170}, {0, 0, 300, 1170}},
                        Case{{1170, 540}, {460, 0, 249, 540}}, Case{{0, 0}, {0, 0, 1, 1}}}) {
    EXPECT_EQ(engine::PortraitArea(c.Drawable, 540.0f / 1170.0f), c.Area);
  }
}

}  // namespace
