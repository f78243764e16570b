#pragma once

#include <vector>

#include "engine/render/gl/RenderSettings.h"

namespace Services {

// How the resolution optimizer aims: the presets it chooses among, the pixel density it starts at
// and the smallest rendered size of the screen's shorter side.
struct ResolutionSettings {
  // The rendering presets, chosen among by their shadow-map resolution. The optimizer keeps its
  // own copies and writes the chosen one's MSAA and render scale. Not read from the record's JSON:
  // the presets are the engine's preset asset (see ResolutionOptimizer::BindFields), shared with
  // the renderer's start-up settings.
  std::vector<engine::RenderPreset> urpAssets;
  // Density to render at when the scene starts, in pixels per inch of the physical screen. Chosen
  // for the game rather than taken from the screen, so that dense and coarse screens draw about
  // the same number of pixels per inch.
  float defaultUrpDpi = 250.0f;
  // Below this many pixels on the shorter side the picture gets too coarse to read, whatever the
  // density asks for.
  int minVmin = 480;

  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("defaultUrpDpi", self.defaultUrpDpi);
    visit("minVmin", self.minVmin);
  }
};

}  // namespace Services
