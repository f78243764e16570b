#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/app/FrameLoop.h"
#include "engine/app/HeadlessRunner.h"
#include "engine/core/Clock.h"
#include "engine/render/gl/FontAtlas.h"
#include "engine/render/gl/Renderer.h"
#include "engine/window/RecordingPointerSource.h"
#include "engine/window/SdlKeyboardSource.h"
#include "engine/window/SdlPointerSource.h"
#include "engine/window/SdlWindow.h"

namespace engine {

class GlRenderer;

struct WindowedOptions {
  WindowSettings Window;
  // The render preset by name (assets/Config/RenderPresets.json); empty: the file's default.
  std::string Preset;
  std::filesystem::path FontPath = kDefaultFontPath;
  // Stop after this many frames; negative: run until the window is closed.
  std::int64_t Frames = -1;
  // With a file, the last frame (of Frames, which must then be at least 1) is written there as
  // a PNG and the run ends.
  std::filesystem::path ScreenshotFile;
  // Seconds each frame advances; 0 follows the wall clock. Screenshots default to 1/60 so the
  // same command always writes the same picture.
  double FixedFrameLength = 0.0;
  // The game's screen is kept portrait: in a window wider than this width/height ratio it is a
  // centred column of this ratio, black beside it; pointer positions are relative to it.
  float PortraitAspect = 540.0f / 1170.0f;
  // When the run began, for the start-up time (default: when the runner was made).
  std::optional<std::chrono::steady_clock::time_point> StartTime;
  // Called after each frame is rendered (before the buffers swap): benchmarks and tests read
  // the renderer's counts here.
  std::function<void(const FrameStats&)> OnFrame;
  // Makes the pointer source the game reads instead of the window's mouse and touch (a bot,
  // a replay). The window's own pointer still receives SDL's events; nothing reads it then.
  // An override that returns null leaves the window's pointer in charge.
  std::function<std::unique_ptr<PointerSource>()> PointerOverride;
  // With a file, the session is recorded there (RecordingPointerSource, over whichever pointer
  // the game reads) under RecordSeed, the seed the scene was made with, and every frame is 1/60 s
  // whatever FixedFrameLength says, paced to the wall clock: the game then runs on frame counts
  // exactly as a headless run does, so the recording replays headless frame for frame. A machine
  // that cannot draw 60 frames a second plays the match slower, never differently.
  std::filesystem::path RecordFile;
  std::uint64_t RecordSeed = 0;
  // Told the runner once its window and renderer exist, and null before they go: a component
  // that changes render settings (the resolution optimizer) observes them only in between.
  std::function<void(class WindowedRunner*)> OnRenderer;
};

// The game's screen inside a window's framebuffer: x, y (bottom-left), width, height.
glm::ivec4 PortraitArea(glm::ivec2 drawable, float portraitAspect);

// Runs the frame loop in a window: each frame pumps SDL's events into the pointer, runs
// FrameLoop::RunFrame with the time since the last frame (or a fixed length), renders the scene
// and swaps.
//
// Pausing: when the window loses focus or is minimised (or the OS sends the app to the
// background) frames are skipped entirely: the scene does not step, nothing is drawn, and the
// time spent away is not handed to the next frame, so a match does not jump ahead on resume.
// Touches in progress are cancelled on the way out. Screenshot runs never pause. The scene's
// components hear each trip away and back through OnApplicationPause.
//
// The scene, clock and input are observed and must outlive the runner; the runner sets the
// input's pointer source (an SdlPointerSource it keeps a pointer to), its keyboard source (an
// SdlKeyboardSource, likewise) and its screen size, which follows the window's portrait area as
// it is resized.
class WindowedRunner {
 public:
  // Opens the window and the renderer (shaders from the scene's assets, "Shaders/"); throws
  // WindowError, ShaderError, AssetError (presets) or FontError.
  WindowedRunner(Scene& scene, Clock& clock, Input& input, WindowedOptions options);
  ~WindowedRunner();
  WindowedRunner(const WindowedRunner&) = delete;
  WindowedRunner& operator=(const WindowedRunner&) = delete;

  // One pass of the loop; false once the window was closed (or asked to quit).
  bool Step();
  // Steps until closed or Frames is reached; writes the screenshot if one was asked for.
  RunStats Run();

  bool IsPaused() const { return _paused; }
  std::int64_t FramesRendered() const { return _frames; }
  // Seconds from StartTime to the first frame's swap; negative before it.
  double FirstFrameSeconds() const { return _firstFrameSeconds; }
  GlRenderer& Renderer() { return *_renderer; }
  SdlWindow& Window() { return *_window; }
  SdlPointerSource& Pointer() { return *_pointer; }
  SdlKeyboardSource& Keyboard() { return *_keyboard; }

  // Feeds one event as if SDL had delivered it (tests drive focus and resizes this way).
  void HandleEvent(const SDL_Event& event);

 private:
  // Pausing and resuming, told to the scene as the application's pause notices.
  void SetPaused(bool paused);
  void UpdateLayout();
  void RenderFrame();
  void PaceFrame(bool restart);

  Scene& _scene;
  Clock& _clock;
  Input& _input;
  // As given: what the run does with them is settled below.
  const WindowedOptions _options;
  // Seconds each frame advances (0: the wall clock's), from FixedFrameLength, a screenshot's
  // default and a recording's 1/60 s.
  double _frameLength = 0.0;
  // Frames to run (negative: until closed); a screenshot needs at least one.
  std::int64_t _frameLimit = -1;
  std::chrono::steady_clock::time_point _start;
  std::unique_ptr<SdlWindow> _window;
  std::unique_ptr<GlRenderer> _renderer;
  std::unique_ptr<FrameLoop> _loop;
  SdlPointerSource* _pointer = nullptr;  // owned by the input, or by _ownedPointer when overridden
  std::unique_ptr<SdlPointerSource> _ownedPointer;
  SdlKeyboardSource* _keyboard = nullptr;  // owned by the input
  WallTimeSource _wall;
  double _lastTime = 0.0;
  bool _quit = false;
  bool _paused = false;
  bool _resumed = true;
  std::int64_t _frames = 0;
  // When the next frame is due, for runs paced to the wall clock (recordings).
  std::chrono::steady_clock::time_point _nextFrameDue;
  double _firstFrameSeconds = -1.0;
  RunStats _stats;
};

// The whole windowed game: makes the runner, runs it, writes the screenshot. Errors are printed
// to stderr; returns the process's exit code (0, or 1 when the window, shaders, presets, the
// screenshot or the recording's file failed). With `stats`, what the run measured is left there
// (frames, simulated and wall seconds, simulation cost per frame), as a headless run reports it.
int RunWindowed(Scene& scene, Clock& clock, Input& input, const WindowedOptions& options, RunStats* stats = nullptr);

}  // namespace engine
