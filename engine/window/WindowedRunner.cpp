#include "engine/window/WindowedRunner.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <thread>

#include "engine/core/AssetStore.h"
#include "engine/core/Log.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/render/gl/ShaderProgram.h"
#include "engine/scene/Scene.h"
#include "engine/window/Screenshot.h"

namespace engine {

glm::ivec4 PortraitArea(glm::ivec2 drawable, float portraitAspect) {
  const int w = std::max(drawable.x, 1), h = std::max(drawable.y, 1);
  if (portraitAspect <= 0.0f || static_cast<float>(w) <= static_cast<float>(h) * portraitAspect)
    return {0, 0, w, h};
  const int column = std::max(1, static_cast<int>(std::lround(static_cast<float>(h) * portraitAspect)));
  return {(w - column) / 2, 0, column, h};
}

WindowedRunner::WindowedRunner(Scene& scene, Clock& clock, Input& input, WindowedOptions options)
    : _scene(scene),
      _clock(clock),
      _input(input),
      _options(std::move(options)),
      _start(_options.StartTime.value_or(std::chrono::steady_clock::now())) {
  _frameLength = _options.FixedFrameLength;
  // The same screenshot command must always write the same picture.
  if (!_options.ScreenshotFile.empty() && _frameLength <= 0.0) _frameLength = 1.0 / 60.0;
  // Headless runs step 1/60 s; a recording that is to replay there steps the same.
  if (!_options.RecordFile.empty()) _frameLength = 1.0 / 60.0;
  _frameLimit = _options.Frames;
  if (!_options.ScreenshotFile.empty() && _frameLimit < 1) _frameLimit = 1;
  const AssetStore& assets = scene.GetRuntime().Assets;
  const RenderPresetList presets = LoadRenderPresets(assets);
  const RenderPreset preset = presets.Find(_options.Preset);

  _window = std::make_unique<SdlWindow>(_options.Window);
  _renderer = std::make_unique<GlRenderer>(assets.Root() / "Shaders", _options.FontPath);
  _renderer->SetPreset(preset);
  auto pointer = std::make_unique<SdlPointerSource>();
  _pointer = pointer.get();
  // An override that has nothing to offer (null) leaves the window's own pointer in charge.
  std::unique_ptr<PointerSource> source = _options.PointerOverride ? _options.PointerOverride() : nullptr;
  if (source) {
    _ownedPointer = std::move(pointer);
  } else {
    source = std::move(pointer);
  }
  if (!_options.RecordFile.empty()) {
    source = std::make_unique<RecordingPointerSource>(std::move(source), _input, _options.RecordSeed,
                                                      _options.RecordFile);
  }
  // The window's own pointer is the desktop mouse; an override (a script, the bot) keeps the kind
  // its caller set, so that it reads the same in a window as headless.
  if (!_ownedPointer) _input.SetMouseDesktop(true);
  _input.SetSource(std::move(source));
  auto keyboard = std::make_unique<SdlKeyboardSource>();
  _keyboard = keyboard.get();
  _input.SetKeyboardSource(std::move(keyboard));
  _loop = std::make_unique<FrameLoop>(_scene, _clock, _input);
  UpdateLayout();
  _lastTime = _wall.Now();
}

WindowedRunner::~WindowedRunner() {
  // GL objects go while the context is still there.
  _renderer.reset();
  // The pointer dies with the input's source; leave the input without a dangling observer.
  _input.SetSource(nullptr);
  _input.SetKeyboardSource(nullptr);
}

void WindowedRunner::UpdateLayout() {
  const glm::ivec2 drawable = _window->DrawableSize();
  const glm::ivec4 area = PortraitArea(drawable, _options.PortraitAspect);
  _input.SetScreenSize(area.z, area.w);
  _renderer->Resize(area.z, area.w);
  _renderer->SetPresentArea(drawable, area);
  _pointer->SetViewport(PointerViewport{_window->Size(), drawable, area});
}

void WindowedRunner::SetPaused(bool paused) {
  // Focus lost and minimised both arrive for one trip away: the scene hears of it once.
  if (paused == _paused) return;
  _paused = paused;
  if (!paused) _resumed = true;
  _loop->NotifyApplicationPause(paused);
}

void WindowedRunner::HandleEvent(const SDL_Event& event) {
  const bool screenshot = !_options.ScreenshotFile.empty();
  switch (event.type) {
    case SDL_QUIT:
      _quit = true;
      return;
    case SDL_APP_WILLENTERBACKGROUND:
      if (!screenshot) SetPaused(true);
      _pointer->CancelAll();
      _keyboard->ReleaseAll();
      return;
    case SDL_APP_DIDENTERFOREGROUND:
      SetPaused(false);
      return;
    case SDL_WINDOWEVENT:
      if (event.window.windowID != _window->Id()) return;
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          _quit = true;
          return;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
          _pointer->CancelAll();
          _keyboard->ReleaseAll();
          if (!screenshot) SetPaused(true);
          return;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
          SetPaused(false);
          return;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
          UpdateLayout();
          return;
        case SDL_WINDOWEVENT_EXPOSED:
          // A paused game still owes the window a picture: the scene as it stands, not stepped.
          if (_paused && _frames > 0) {
            RenderFrame();
            _renderer->EndFrame();
            _window->Swap();
          }
          return;
        default:
          return;
      }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      _keyboard->HandleEvent(event);
      return;
    default:
      _pointer->HandleEvent(event);
      return;
  }
}

void WindowedRunner::RenderFrame() {
  _renderer->BeginFrame();
  _renderer->RenderScene(_scene);
  if (_options.OnFrame) _options.OnFrame(_renderer->Stats());
}

bool WindowedRunner::Step() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) HandleEvent(event);
  if (_quit) return false;
  if (_paused) {
    // Nothing runs while away; wait for the window to come back rather than spin.
    if (SDL_WaitEventTimeout(&event, 100)) HandleEvent(event);
    return !_quit;
  }
  const double now = _wall.Now();
  double delta = now - _lastTime;
  _lastTime = now;
  if (_frames == 0 || _resumed) delta = 0.0;
  const bool resumed = _resumed || _frames == 0;
  _resumed = false;
  if (_frameLength > 0.0) delta = _frames == 0 ? 0.0 : _frameLength;

  const auto simStart = std::chrono::steady_clock::now();
  _loop->RunFrame(delta);
  const auto simEnd = std::chrono::steady_clock::now();
  RenderFrame();
  ++_frames;
  const bool last = _frameLimit >= 0 && _frames >= _frameLimit;
  if (last && !_options.ScreenshotFile.empty()) {
    const std::vector<std::uint8_t> pixels = _renderer->ReadPixels();
    const glm::ivec2 size = _renderer->ScreenSize();
    WritePng(_options.ScreenshotFile, size.x, size.y, pixels);
  }
  _renderer->EndFrame();
  _window->Swap();
  if (_firstFrameSeconds < 0.0) {
    _firstFrameSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count();
  }
  _stats.Frames = _frames;
  _stats.SimulatedSeconds = _clock.TimeExact();
  _stats.FrameMilliseconds.Add(std::chrono::duration<double, std::milli>(simEnd - simStart).count());
  if (!_options.RecordFile.empty() && !last) PaceFrame(resumed);
  return !last;
}

void WindowedRunner::PaceFrame(bool restart) {
  // Fixed frames run as fast as the machine draws (with vsync, at the display's rate); a person
  // plays at 60 a second. A frame that ran late moves the schedule rather than hurrying the
  // next ones, and so does a return from a pause.
  using namespace std::chrono;
  const auto now = steady_clock::now();
  const auto frame = duration_cast<steady_clock::duration>(duration<double>(_frameLength));
  if (restart || now > _nextFrameDue + 4 * frame) _nextFrameDue = now;
  _nextFrameDue += frame;
  if (_nextFrameDue > now) std::this_thread::sleep_until(_nextFrameDue);
}

RunStats WindowedRunner::Run() {
  const double wallStart = _wall.Now();
  while (Step()) {
  }
  _stats.WallSeconds = _wall.Now() - wallStart;
  return _stats;
}

int RunWindowed(Scene& scene, Clock& clock, Input& input, const WindowedOptions& options, RunStats* stats) {
  try {
    WindowedRunner runner(scene, clock, input, options);
    struct RendererNotice {
      const WindowedOptions& Options;
      ~RendererNotice() {
        if (Options.OnRenderer) Options.OnRenderer(nullptr);
      }
    } notice{options};
    if (options.OnRenderer) options.OnRenderer(&runner);
    RunStats measured = runner.Run();
    if (stats) *stats = std::move(measured);
    Log::Info("[WindowedRunner] " + std::to_string(runner.FramesRendered()) + " frames; first frame after " +
              std::to_string(static_cast<int>(runner.FirstFrameSeconds() * 1000.0)) + " ms");
    if (!options.ScreenshotFile.empty())
      Log::Info("[WindowedRunner] screenshot: " + options.ScreenshotFile.string());
    if (!options.RecordFile.empty()) Log::Info("[WindowedRunner] recorded: " + options.RecordFile.string());
  } catch (const std::exception& e) {
    std::cerr << "borehole: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace engine
