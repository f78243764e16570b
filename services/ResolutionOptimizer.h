#pragma once

#include <cstdint>
#include <glm/vec2.hpp>

#include "engine/core/Clock.h"
#include "engine/render/gl/RenderSettings.h"
#include "engine/scene/Component.h"
#include "services/ILevelPerformanceListener.h"
#include "services/ResolutionSettings.h"

namespace engine {
class Renderer;
}

namespace Services {

// The density assumed for the screen when nothing better is known: Android's baseline ("mdpi").
// The engine's input knows the screen's size in pixels but not its density, so the density is a
// setting of the optimizer (template field "screenDpi"), which the platform layer or the command
// line fills in with what the display reports.
inline constexpr float kDefaultScreenDpi = 160.0f;

// Chooses the render scale, the MSAA sample count and the shadow preset for the device, so that
// every screen draws about the same number of pixels per inch and the game keeps its frame rate.
//
// When it wakes it renders at ResolutionSettings::defaultUrpDpi (never finer than the screen
// itself, never with the shorter side under ResolutionSettings::minVmin pixels). At the end of
// every level it measures the level's average frame time and changes one thing: a fast level
// (over 55 fps) raises the density by 10% until it reaches the screen's own, then doubles the
// MSAA up to 4; a slow level (55 fps or less) first halves the MSAA down to 1, and only without
// it lowers the density by 10% when under 24 fps. Nothing runs per frame.
//
// The chosen preset is held here (Settings().urpAssets[ActivePresetIndex()]) and, when a
// renderer is attached, handed to it on every change. The screen's size is read from the
// engine's input when the component wakes; later resizes are not followed unless SetScreen is
// called.
//
// Frame thread only.
class ResolutionOptimizer final : public engine::Component, public ILevelPerformanceListener {
 public:
  ResolutionOptimizer() = default;
  // For code that builds the component itself; `msaa` is the starting sample count.
  ResolutionOptimizer(ResolutionSettings settings, int msaa, float screenDpi = kDefaultScreenDpi);

  // Template fields:
  //   "resolutionSettings"  {"defaultUrpDpi": 250, "minVmin": 480}
  //   "urpAssets"           the presets: {"asset": "Config/RenderPresets"} or such a record
  //                         inline; absent or empty, the engine's preset file (engine::kRenderPresetsAsset)
  //   "_msaa"               the starting MSAA sample count (1)
  //   "screenDpi"           the screen's density in pixels per inch (kDefaultScreenDpi)
  void BindFields(engine::FieldReader& fields) override;
  // Reads the screen (size from the engine's input, density from "screenDpi") and renders at the
  // default density.
  void Awake() override;
  // Takes the screen as given and starts over as on waking, at the default density with the
  // current MSAA: for the platform layer once it knows the display, which may be after the scene
  // woke (a window opened later, a density from the command line). A density that is not finite
  // and positive is kDefaultScreenDpi, with a warning.
  void SetScreen(int width, int height, float dpi);

  // Records when the level started: now, and the engine's frame count.
  void OnLevelStart(bool isSendAnalyticsEvent) override;
  // Measure the level since OnLevelStart (or since the component woke, without one) and adapt.
  void OnLevelEnd(bool isSendAnalyticsEvent) override;
  void OnLevelFail(bool isSendAnalyticsEvent) override;

  // Renders at `dpi` pixels per inch with `msaa` samples (1, 2 or 4; anything else is 1): sets
  // RenderScale, picks the preset whose shadow map is the smallest one larger than the rendered
  // screen's longer side (else the largest), writes the scale and MSAA into it and makes it
  // active. Returns the density actually rendered, the screen's density times RenderScale. With
  // no presets it logs an error, changes nothing and returns `dpi`.
  float UpdateResolution(float dpi, int msaa);
  // The level-end rule for a level whose frames took `avgFrameTime` ms on average; an infinite
  // time (a level without frames) counts as 0 fps.
  void TryChangeResolution(double avgFrameTime);

  // The renderer to hand the active preset to, now and on every change; null detaches. Observed:
  // it must outlive the component or be detached first.
  void SetRenderer(engine::Renderer* renderer);
  // Where level times are read; null (the default) is the wall clock. Observed like the renderer.
  void SetTimeSource(engine::TimeSource* source);

  const ResolutionSettings& Settings() const { return _resolutionSettings; }
  // Fraction of the physical resolution that is rendered, in (0, 1] once awake.
  float RenderScale() const { return _renderScale; }
  // The rendered size the preset was chosen by: the physical size times the scale before it is
  // capped at 1, so it can exceed the screen when the density asked for does.
  glm::vec2 TargetRenderSize() const { return _targetRenderSize; }
  int PhysicalWidth() const { return _physicalWidth; }
  int PhysicalHeight() const { return _physicalHeight; }
  float PhysicalDpi() const { return _physicalDpi; }
  // The MSAA sample count the rules step from, as set; the presets get 1 for values other than
  // 1, 2 and 4.
  int Msaa() const { return _msaa; }
  // The density currently rendered at, in pixels per inch of the physical screen.
  float UrpDpi() const { return _urpDpi; }
  // Index into Settings().urpAssets of the active preset; -1 before one was applied.
  int ActivePresetIndex() const { return _activePresetIndex; }
  // The active preset, or null before one was applied.
  const engine::RenderPreset* ActivePreset() const;

 private:
  void Begin(const char* caller, int width, int height, float dpi);
  void MeasureLevel(const char* label);
  // The preset index for a rendered longer side of `larger` pixels, -1 for an empty list.
  int ChoosePreset(float larger) const;
  double Now();

  ResolutionSettings _resolutionSettings;
  float _renderScale = 1.0f;
  glm::vec2 _targetRenderSize{0.0f};
  double _levelStartTime = 0.0;
  std::int64_t _levelStartFrame = 0;
  int _physicalWidth = 0;
  int _physicalHeight = 0;
  float _physicalDpi = kDefaultScreenDpi;
  int _msaa = 1;
  float _urpDpi = 0.0f;
  // The setting the physical density is read from when the component wakes.
  float _screenDpi = kDefaultScreenDpi;
  int _activePresetIndex = -1;
  engine::Renderer* _renderer = nullptr;
  engine::WallTimeSource _wallClock;
  engine::TimeSource* _timeSource = &_wallClock;
};

}  // namespace Services
