/*
 * Turns a colouring's preset into a material the caller owns, finds the preset for a colouring,
 * and checks a loaded preset list. The check stops at the first fault by throwing AssetError, and
 * each message carries the file, the preset's index and the field. The lookup reads the same list
 * and leaves a colouring with no preset to its caller as null.
 */
#include "voxel/CharacterColoringPresetScriptableObject.h"

#include "engine/render/assets/RenderAssetsSystem.h"

namespace MeshVoxelization {

namespace {
// Exclusive upper bound of the check in OnLoaded: 4 passes, 5 is refused. A colouring added to the
// enumeration is refused until this grows with it.
constexpr int kColoringCount = 5;  // Purple .. Yellow
}

std::unique_ptr<engine::Material> CharacterColoringPreset::CreatePartsMaterial(engine::Scene& scene) const {
  auto material = std::make_unique<engine::Material>(DestructibleVoxelPartsMaterial.Build());
  for (const engine::MaterialDescription::TextureValue& t : DestructibleVoxelPartsMaterial.Textures) {
    material->SetTexture(t.Name, &engine::RenderAssetsSystem::Of(scene).GetTexture(t.Value));
  }
  return material;
}

const CharacterColoringPreset* CharacterColoringPresetScriptableObject::GetCharacterColoringPreset(
    Game::Constants::CharacterColorings colorings) const {
  // Duplicates are not refused on loading, so list order decides which one wins. The pointer goes
  // into the vector and holds only while the list is unchanged.
  for (const CharacterColoringPreset& preset : _characterColoringPresets) {
    if (preset.Coloring == colorings) return &preset;
  }
  return nullptr;
}

void CharacterColoringPresetScriptableObject::OnLoaded(const std::string& file,
                                                       const engine::AssetStore& assets) const {
  for (size_t i = 0; i < _characterColoringPresets.size(); ++i) {
    const CharacterColoringPreset& preset = _characterColoringPresets[i];
    // The quote stays open for each message to close: index 2 with colouring 7 ends as
    // "_characterColoringPresets[2].Coloring': no colouring 7 (0 to 4)".
    const std::string where = file + ": field '_characterColoringPresets[" + std::to_string(i) + "].";
    const int coloring = static_cast<int>(preset.Coloring);
    if (coloring < 0 || coloring >= kColoringCount) {
      throw engine::AssetError(where + "Coloring': no colouring " + std::to_string(coloring) + " (0 to " +
                               std::to_string(kColoringCount - 1) + ")");
    }
    // Only an empty name is caught here; whether the shader exists is not checked.
    if (preset.DestructibleVoxelPartsMaterial.Shader.empty()) {
      throw engine::AssetError(where + "DestructibleVoxelPartsMaterial.shader': a material needs a shader");
    }
    for (size_t t = 0; t < preset.DestructibleVoxelPartsMaterial.Textures.size(); ++t) {
      const std::string& path = preset.DestructibleVoxelPartsMaterial.Textures[t].Value;
      if (!assets.Exists(path)) {
        throw engine::AssetError(where + "DestructibleVoxelPartsMaterial.textures[" + std::to_string(t) +
                                 "]': no texture '" + path + "'");
      }
    }
    // Both templates are instantiated in the middle of a round; a missing one must fail here.
    const std::pair<const char*, const PresetTemplatePath*> templates[] = {
        {"DestructibleVoxelParticle", &preset.DestructibleVoxelParticle},
        {"HeadVoxelProxyBlockPrefab", &preset.HeadVoxelProxyBlockPrefab}};
    for (const auto& [name, ref] : templates) {
      // Tested before Exists so that a path left out is reported as such, not as a missing
      // template with a blank name.
      if (ref->Template.empty()) throw engine::AssetError(where + name + "': no template named");
      if (!assets.Exists(ref->Template)) {
        throw engine::AssetError(where + name + "': no template '" + ref->Template + "'");
      }
    }
  }
}

}  // namespace MeshVoxelization
