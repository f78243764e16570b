#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/AssetStore.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/FieldReader.h"
#include "game/Constants.h"

namespace engine {
class Scene;
}

namespace MeshVoxelization {

// A template named by a data asset: {"template": "VoxelFighters/HeadBlocks/HeadRed"}, the form
// scene templates name templates in.
struct PresetTemplatePath {
  std::string Template;

  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("template", self.Template);
  }
  engine::TemplateRef Ref() const { return engine::TemplateRef{Template}; }
};

// Everything that tells the fighters of one colouring apart: the material of the body's voxel
// parts (an inline material, as templates write them), the dust effect the body emits as parts
// break, the head block (with its face) that goes on the head bone, and the two colours of the
// fighter's name label.
struct CharacterColoringPreset {
  Game::Constants::CharacterColorings Coloring = Game::Constants::CharacterColorings::Purple;
  engine::MaterialDescription DestructibleVoxelPartsMaterial;
  PresetTemplatePath DestructibleVoxelParticle;
  PresetTemplatePath HeadVoxelProxyBlockPrefab;
  engine::Color NameInnerColor{1.0f, 1.0f, 1.0f, 1.0f};
  engine::Color NameOuterColor{0.0f, 0.0f, 0.0f, 1.0f};

  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("Coloring", self.Coloring);
    visit("DestructibleVoxelPartsMaterial", self.DestructibleVoxelPartsMaterial);
    visit("DestructibleVoxelParticle", self.DestructibleVoxelParticle);
    visit("HeadVoxelProxyBlockPrefab", self.HeadVoxelProxyBlockPrefab);
    visit("NameInnerColor", self.NameInnerColor);
    visit("NameOuterColor", self.NameOuterColor);
  }

  // The parts material with its textures read through the scene's asset cache (which owns them,
  // so the material must not outlive the scene). Throws AssetError naming the texture.
  std::unique_ptr<engine::Material> CreatePartsMaterial(engine::Scene& scene) const;
};

// The colour presets of the voxel fighters, a JSON data asset (Config/CharacterColoringPreset).
// Loading checks what the presets name: a colouring outside the enumeration, a template or a
// texture that does not exist is an error naming the file and the field
// ("_characterColoringPresets[2].HeadVoxelProxyBlockPrefab").
class CharacterColoringPresetScriptableObject {
 public:
  const std::vector<CharacterColoringPreset>& CharacterColoringPresets() const {
    return _characterColoringPresets;
  }

  // The first preset with that colouring, or null.
  const CharacterColoringPreset* GetCharacterColoringPreset(
      Game::Constants::CharacterColorings colorings) const;

  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("_characterColoringPresets", self._characterColoringPresets);
  }
  void OnLoaded(const std::string& file, const engine::AssetStore& assets) const;

 private:
  std::vector<CharacterColoringPreset> _characterColoringPresets;
};

}  // namespace MeshVoxelization
