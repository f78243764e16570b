/*
 * Checks a preset list once it is read, finds presets in it by name and turns a requested sample
 * count into one the GPU is given. The first rule a list breaks ends the check with an AssetError.
 * Lookups hand out references into the list itself, so they hold only while its vector is
 * unchanged.
 */
#include "engine/render/gl/RenderSettings.h"

#include <set>
#include <stdexcept>

#include "engine/core/AssetStore.h"

namespace engine {

void RenderPresetList::OnLoaded(const std::string& file) const {
  const auto fail = [&](const std::string& field, const std::string& why) {
    throw AssetError(file + ": " + field + ": " + why);
  };
  if (Presets.empty()) fail("presets", "at least one preset is needed");
  std::set<std::string, std::less<>> names;
  for (size_t i = 0; i < Presets.size(); ++i) {
    const RenderPreset& p = Presets[i];
    const std::string at = "presets[" + std::to_string(i) + "]";
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
    if (!(p.RenderScale > 0.0f && p.RenderScale <= 1.0f)) fail(at + ".renderScale", "must lie in (0, 1]");
    // Both size GPU memory at once: a shadow map past the limit is gigabytes of depth texels.
    if (p.ShadowMapResolution < 0 || p.ShadowMapResolution > kMaxShadowMapResolution) {
      fail(at + ".shadowMapResolution", "must lie in [0, " + std::to_string(kMaxShadowMapResolution) + "]");
    }
    if (p.MsaaSamples < 0 || p.MsaaSamples > kMaxMsaaSamples) {
      fail(at + ".msaa", "must lie in [0, " + std::to_string(kMaxMsaaSamples) + "]");
    }
    if (!names.insert(p.Name).second) fail(at + ".name", "'" + p.Name + "' is used twice");
  }
  if (!Default.empty() && !names.contains(Default)) fail("default", "no preset is named '" + Default + "'");
}

const RenderPreset& RenderPresetList::Find(std::string_view name) const {
  // An empty name falls back to Default, and if that is empty too, to the first preset. An empty
  // list always ends in the throw.
  const std::string_view wanted = name.empty() ? std::string_view(Default) : name;
  if (wanted.empty() && !Presets.empty()) return Presets.front();
  for (const RenderPreset& p : Presets) {
    if (p.Name == wanted) return p;
  }
  throw std::out_of_range("no render preset named '" + std::string(wanted) + "'");
}

RenderPresetList LoadRenderPresets(const AssetStore& assets, std::string_view path) {
  return assets.LoadRecord<RenderPresetList>(path);
}

int EffectiveMsaa(int requested) {
  // Other counts drop to 1 rather than to the nearest step: 3 gives 1, and so does 16.
  return requested == 2 || requested == 4 || requested == 8 ? requested : 1;
}

}  // namespace engine
