#include "services/ResolutionOptimizer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/gl/Renderer.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"

namespace Services {

namespace {

// Floats in log lines are written in their shortest form that reads back to the same value, so
// a line shows exactly the number the decision was made on.
std::string Text(float value) {
  return fmt::format("{}", value);
}

// The sample counts a preset may ask for; the renderer would accept 8 too, but the rules step
// only between these three.
int SupportedMsaa(int msaa) {
  return msaa == 1 || msaa == 2 || msaa == 4 ? msaa : 1;
}

}  // namespace

ResolutionOptimizer::ResolutionOptimizer(ResolutionSettings settings, int msaa, float screenDpi)
    : _resolutionSettings(std::move(settings)), _msaa(msaa), _screenDpi(screenDpi) {}

void ResolutionOptimizer::BindFields(engine::FieldReader& fields) {
  fields.Field("resolutionSettings", _resolutionSettings);
  fields.Field("_msaa", _msaa);
  fields.Field("screenDpi", _screenDpi);
  engine::RenderPresetList presets;
  fields.Asset("urpAssets", presets);
  if (presets.Presets.empty()) {
    // The renderer starts from the same file, so by default both see the same presets.
    try {
      presets = engine::LoadRenderPresets(fields.Assets());
    } catch (const engine::AssetError& e) {
      fields.Fail("urpAssets", e.what());
    }
  }
  _resolutionSettings.urpAssets = std::move(presets.Presets);
}

void ResolutionOptimizer::Awake() {
  // A level end without a start measures from here.
  _levelStartTime = Now();
  _levelStartFrame = GetRuntime().Time.FrameCount();
  const engine::Input& screen = GetRuntime().Input;
  Begin("Awake", screen.ScreenWidth(), screen.ScreenHeight(), _screenDpi);
}

void ResolutionOptimizer::SetScreen(int width, int height, float dpi) {
  _screenDpi = dpi;
  Begin("SetScreen", width, height, dpi);
}

void ResolutionOptimizer::Begin(const char* caller, int width, int height, float dpi) {
  // A window being created or minimised can report no area; one pixel keeps the arithmetic
  // finite, and the shorter-side floor then decides the scale.
  _physicalWidth = std::max(1, width);
  _physicalHeight = std::max(1, height);
  if (std::isfinite(dpi) && dpi > 0.0f) {
    _physicalDpi = dpi;
  } else {
    // Every scale is a ratio to this density: zero or less would scale by infinity or NaN.
    engine::Log::Warning(std::string("[ResolutionOptimizer.") + caller + "] screen dpi " + Text(dpi) +
                         " is not a density; using " + Text(kDefaultScreenDpi));
    _physicalDpi = kDefaultScreenDpi;
  }
  const float defaultDpi = _resolutionSettings.defaultUrpDpi;
  const float newDpi = UpdateResolution(defaultDpi, _msaa);
  engine::Log::Info("[SystemService.Awake] default urp dpi: " + Text(defaultDpi));
  engine::Log::Info("[SystemService.Awake] actual new dpi: " + Text(newDpi));
  _urpDpi = newDpi;
}

void ResolutionOptimizer::OnLevelStart(bool /*isSendAnalyticsEvent*/) {
  _levelStartTime = Now();
  _levelStartFrame = GetRuntime().Time.FrameCount();
}

void ResolutionOptimizer::OnLevelEnd(bool /*isSendAnalyticsEvent*/) {
  MeasureLevel("LevelEnd");
}

void ResolutionOptimizer::OnLevelFail(bool /*isSendAnalyticsEvent*/) {
  MeasureLevel("LevelFail");
}

void ResolutionOptimizer::MeasureLevel(const char* label) {
  const double seconds = Now() - _levelStartTime;
  const std::int64_t frames = GetRuntime().Time.FrameCount() - _levelStartFrame;
  // A level that ends in the frame it started in has no frames to average over: it counts as
  // infinitely slow (0 fps) rather than as 0 / 0, which would make every comparison false.
  const double avgFrameTime =
      frames > 0 ? seconds * 1000.0 / static_cast<double>(frames) : std::numeric_limits<double>::infinity();
  engine::Log::Info(fmt::format("{}: t={:.3f} avgFrameTime={:.2f}", label, seconds, avgFrameTime));
  TryChangeResolution(avgFrameTime);
}

void ResolutionOptimizer::TryChangeResolution(double avgFrameTime) {
  const double fps = std::isinf(avgFrameTime) ? 0.0 : 1000.0 / avgFrameTime;
  float newDpi = _urpDpi;
  int newMsaa = _msaa;
  // One change per level, so each level's measurement reflects a single step.
  if (fps > 55.0) {
    if (_urpDpi < _physicalDpi) {
      newDpi = _urpDpi * 1.1f;
    } else if (_msaa == 1 || _msaa == 2) {
      newMsaa = _msaa * 2;
    }
  } else {
    // Multisampling is the cheaper thing to give up: it goes first, before the picture coarsens.
    if (_msaa == 2 || _msaa == 4) {
      newMsaa = _msaa / 2;
    } else if (fps < 24.0) {
      newDpi = _urpDpi * 0.9f;
    }
  }
  engine::Log::Info(fmt::format("TryChangeReso: {:.2f} dpi: {} -> {} msaa: {} -> {}", fps, Text(_urpDpi),
                                Text(newDpi), _msaa, newMsaa));
  if (newDpi != _urpDpi || newMsaa != _msaa) {
    _urpDpi = UpdateResolution(newDpi, newMsaa);
    _msaa = newMsaa;
  }
}

float ResolutionOptimizer::UpdateResolution(float dpi, int msaa) {
  const float width = static_cast<float>(_physicalWidth);
  const float height = static_cast<float>(_physicalHeight);
  const float diagonal = std::sqrt(width * width + height * height);
  const float targetDiagonal = diagonal / _physicalDpi * dpi;
  float scale = targetDiagonal / diagonal;
  float w = scale * width;
  float h = scale * height;

  const float minVmin = static_cast<float>(_resolutionSettings.minVmin);
  if (w < h && w < minVmin) {
    scale = minVmin / width;
    w = minVmin;
    h = scale * height;
  } else if (h <= w && h < minVmin) {
    scale = minVmin / height;
    h = minVmin;
    w = scale * width;
  }
  engine::Log::Info("[SystemService.UpdateResolution] diagonal resolution: " + Text(targetDiagonal) +
                    ", original diagonal resolution: " + Text(diagonal) + ", render scale: " + Text(scale) +
                    ", will render scale: " + Text(std::min(scale, 1.0f)));
  // Rendering above the physical resolution would only cost; the uncapped size still picks the
  // shadow preset, so a density above the screen's asks for finer shadows.
  scale = std::min(scale, 1.0f);

  const float larger = std::max(w, h);
  const int index = ChoosePreset(larger);
  if (index < 0) {
    engine::Log::Error("解像度がありえない: " + Text(larger));
    return dpi;
  }
  engine::RenderPreset& preset = _resolutionSettings.urpAssets[static_cast<size_t>(index)];
  engine::Log::Info("SetReso: physicalDpi=" + Text(_physicalDpi) + " settingDpi=" + Text(dpi) + " " +
                    std::to_string(_physicalWidth) + "x" + std::to_string(_physicalHeight) +
                    " scale=" + Text(scale) + " shadow=" + std::to_string(preset.ShadowMapResolution) +
                    " msaa=" + std::to_string(msaa) + " index=" + std::to_string(index));

  _renderScale = scale;
  _targetRenderSize = {w, h};
  preset.MsaaSamples = SupportedMsaa(msaa);
  preset.RenderScale = scale;
  _activePresetIndex = index;
  if (_renderer) _renderer->SetPreset(preset);

  const float actualDpi = _physicalDpi * scale;
  engine::Log::Info("[SystemService.UpdateResolution] physical dpi: " + Text(_physicalDpi) +
                    ", render scale: " + Text(scale) + ", actual new dpi: " + Text(actualDpi));
  return actualDpi;
}

int ResolutionOptimizer::ChoosePreset(float larger) const {
  const auto& presets = _resolutionSettings.urpAssets;
  int above = -1;    // smallest shadow map larger than the rendered side
  int largest = -1;  // fallback: the largest shadow map
  for (int i = 0; i < static_cast<int>(presets.size()); ++i) {
    const int resolution = presets[static_cast<size_t>(i)].ShadowMapResolution;
    // Strict comparisons keep the first of equal presets.
    if (static_cast<float>(resolution) > larger &&
        (above < 0 || resolution < presets[static_cast<size_t>(above)].ShadowMapResolution)) {
      above = i;
    }
    if (largest < 0 || resolution > presets[static_cast<size_t>(largest)].ShadowMapResolution) largest = i;
  }
  return above >= 0 ? above : largest;
}

void ResolutionOptimizer::SetRenderer(engine::Renderer* renderer) {
  _renderer = renderer;
  if (const engine::RenderPreset* preset = ActivePreset(); preset && _renderer) _renderer->SetPreset(*preset);
}

void ResolutionOptimizer::SetTimeSource(engine::TimeSource* source) {
  _timeSource = source ? source : &_wallClock;
}

const engine::RenderPreset* ResolutionOptimizer::ActivePreset() const {
  if (_activePresetIndex < 0) return nullptr;
  return &_resolutionSettings.urpAssets[static_cast<size_t>(_activePresetIndex)];
}

double ResolutionOptimizer::Now() {
  return _timeSource->Now();
}

}  // namespace Services
