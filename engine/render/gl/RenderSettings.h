#pragma once

#include <glm/vec3.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AssetStore;

// One rendering configuration: how many pixels the scene is drawn with, how many samples each
// of them has, and how fine the main light's shadow map is. The resolution optimizer picks one
// by its shadow-map resolution and then sets its MSAA and render scale.
struct RenderPreset {
  std::string Name = "Default";
  // Fraction of the screen's pixels the scene is drawn at, in (0, 1]; the image is upscaled.
  float RenderScale = 1.0f;
  // 1 (no multisampling), 2, 4 or 8; other values are taken as 1.
  int MsaaSamples = 1;
  // Side of the square shadow map in texels; 0 turns the main light's shadows off.
  int ShadowMapResolution = 2048;

  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("name", self.Name);
    visit("renderScale", self.RenderScale);
    visit("msaa", self.MsaaSamples);
    visit("shadowMapResolution", self.ShadowMapResolution);
  }
};

inline constexpr int kMaxShadowMapResolution = 8192;
inline constexpr int kMaxMsaaSamples = 16;

// assets/Config/RenderPresets.json: the presets, and the name of the one a run starts with.
struct RenderPresetList {
  std::vector<RenderPreset> Presets;
  std::string Default;

  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("presets", self.Presets);
    visit("default", self.Default);
  }
  // Rejects an empty list, a render scale outside (0, 1], a negative shadow map, duplicate
  // names and a default that names no preset; the message names the file and the field.
  void OnLoaded(const std::string& file) const;

  // The preset of that name; the default one for an empty name. Throws std::out_of_range
  // naming the preset when there is none.
  const RenderPreset& Find(std::string_view name) const;
};

inline constexpr const char* kRenderPresetsAsset = "Config/RenderPresets";

// Reads the presets through the asset store (errors are AssetError naming the file).
RenderPresetList LoadRenderPresets(const AssetStore& assets, std::string_view path = kRenderPresetsAsset);

// The MSAA count a preset asks for, as the GPU is given it: 1, 2, 4 or 8.
int EffectiveMsaa(int requested);

// The main directional light. The scene data has no light component yet, so the renderer is
// told where the sun is; the default shines from the upper left, slightly from the camera's
// side, so the walls of tunnels seen from the front get a lit and a dark side.
struct LightingSettings {
  // The direction the light travels, in world space (normalised when used).
  glm::vec3 Direction{0.35f, -0.6f, 0.7f};
  glm::vec3 Color{1.0f, 0.97f, 0.92f};
  float Intensity = 1.0f;
  // Light that reaches every surface, whatever its facing.
  glm::vec3 Ambient{0.38f, 0.40f, 0.45f};
  // How much of the direct light a shadow takes away, 0..1.
  float ShadowStrength = 0.75f;
  // Shadows are cast within this distance of the camera; beyond, surfaces are lit.
  float ShadowDistance = 60.0f;
};

}  // namespace engine
