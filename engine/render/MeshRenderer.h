#pragma once

#include <glm/mat4x4.hpp>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/scene/Component.h"

namespace engine {

class Mesh;
class Scene;
class Texture2D;
struct Bounds;

// Draws its object's MeshFilter mesh: sub-mesh i with material slot i.
//
// Material slots hold observers of shared materials (owned elsewhere, alive while the renderer
// draws them) or this renderer's own instances. GetMaterial(i) makes slot i an instance, a copy of
// its shared material, on first use, so changing it recolours this renderer alone; the copy is
// owned here and dies with the renderer. SharedMaterial(i) is whatever the slot holds now, without
// copying. Materials given inline in a template are owned by the renderer as well.
//
// The property block overrides properties of every slot at draw time without copying materials;
// it wins over both shared materials and instances (Resolve…).
class MeshRenderer : public Component {
 public:
  int MaterialCount() const { return static_cast<int>(_slots.size()); }
  // Null for a slot that is empty or out of range.
  Material* SharedMaterial(int index = 0) const;
  const std::vector<Material*>& SharedMaterials() const { return _slots; }
  // Replaces slot `index` (growing the list), dropping an instance it held.
  void SetSharedMaterial(Material* material, int index = 0);
  void SetSharedMaterials(std::vector<Material*> materials);
  // This renderer's own material of slot `index` (growing the list): a copy of the shared one, or
  // an empty material for an empty slot, made on first use.
  Material& GetMaterial(int index = 0);
  bool IsInstance(int index) const;

  void SetPropertyBlock(const MaterialPropertyBlock& block) { _block = block; }
  // Copies the renderer's overrides into `out`, as a caller edits them: get, change, set.
  void GetPropertyBlock(MaterialPropertyBlock& out) const { out = _block; }
  const MaterialPropertyBlock& PropertyBlock() const { return _block; }
  bool HasPropertyBlock() const { return !_block.IsEmpty(); }
  void ClearPropertyBlock() { _block.Clear(); }

  // What slot `index` draws a property with: the block's value, else the material's, else none.
  std::optional<const Texture2D*> ResolveTexture(int index, std::string_view name) const;
  std::optional<float> ResolveFloat(int index, std::string_view name) const;
  std::optional<int> ResolveInt(int index, std::string_view name) const;
  std::optional<glm::vec4> ResolveVector(int index, std::string_view name) const;
  std::optional<Color> ResolveColor(int index, std::string_view name) const;
  std::optional<glm::mat4> ResolveMatrix(int index, std::string_view name) const;

  bool CastShadows() const { return _castShadows; }
  void SetCastShadows(bool cast) { _castShadows = cast; }
  bool ReceiveShadows() const { return _receiveShadows; }
  void SetReceiveShadows(bool receive) { _receiveShadows = receive; }
  // Within a render queue, higher orders draw later.
  int SortingOrder() const { return _sortingOrder; }
  void SetSortingOrder(int order) { _sortingOrder = order; }

  // Drawn this frame: enabled, its object active, and a mesh to draw.
  bool IsVisible() const;

  // What the frame plan asks of a renderer. A MeshRenderer draws its object's MeshFilter mesh as
  // it is; a SkinnedMeshRenderer overrides all three.
  // The mesh drawn, or null.
  virtual const Mesh* DrawnMesh() const;
  // The skinning matrices the mesh's bone indices name this frame; empty for a rigid renderer.
  virtual std::span<const glm::mat4> BoneMatrices() const { return {}; }
  // A box in the object's local space that everything drawn stays inside (culling); the
  // drawn mesh's bounds. Only called when DrawnMesh() is not null.
  virtual Bounds LocalBounds() const;

  // Fields: "materials" (inline materials, see MaterialDescription), "castShadows",
  // "receiveShadows", "sortingOrder".
  void BindFields(FieldReader& fields) override;
  // Joins and leaves the scene's RenderRegistry.
  void Awake() override;
  void OnDestroy() override;

  // Turns a texture path named in a template into a texture owned for the life of `scene`; throws
  // AssetError naming the file when it cannot be read. This library reads no image files, so the
  // asset library (engine_render_assets, RenderAssetsSystem) installs one that goes through the
  // scene's asset cache. Until one is installed, a template naming a texture is refused.
  using TemplateTextureLoader = const Texture2D& (*)(Scene& scene, std::string_view path);
  static void SetTemplateTextureLoader(TemplateTextureLoader loader);

 private:
  std::vector<Material*> _slots;
  // Parallel to _slots: the instance a slot holds, or null when it shows a shared material.
  std::vector<std::unique_ptr<Material>> _instances;
  std::vector<std::unique_ptr<Material>> _templateMaterials;
  MaterialPropertyBlock _block;
  bool _castShadows = true;
  bool _receiveShadows = true;
  int _sortingOrder = 0;
};

// An inline material in a template:
//   {"shader": "Lit", "renderQueue": 2000,
//    "colors": [{"name": "_BaseColor", "value": [1, 0.5, 0, 1]}],
//    "floats": [{"name": "_TilingScale", "value": 4}], "ints": [...], "vectors": [...],
//    "textures": [{"name": "_BaseMap", "value": "Textures/Rock.png"}]}
// Texture values are asset paths, read through the installed TemplateTextureLoader when the
// template is bound (Build() leaves them out); textures the game makes itself are set by code.
struct MaterialDescription {
  struct FloatValue {
    std::string Name;
    float Value = 0.0f;
    template <class Self, class Visitor>
    static void Fields(Self& self, Visitor& visit) {
      visit("name", self.Name);
      visit("value", self.Value);
    }
  };
  struct IntValue {
    std::string Name;
    int Value = 0;
    template <class Self, class Visitor>
    static void Fields(Self& self, Visitor& visit) {
      visit("name", self.Name);
      visit("value", self.Value);
    }
  };
  struct VectorValue {
    std::string Name;
    glm::vec4 Value{0.0f};
    template <class Self, class Visitor>
    static void Fields(Self& self, Visitor& visit) {
      visit("name", self.Name);
      visit("value", self.Value);
    }
  };

  std::string Shader;
  int RenderQueue = 2000;
  std::vector<VectorValue> Colors;
  std::vector<FloatValue> Floats;
  std::vector<IntValue> Ints;
  std::vector<VectorValue> Vectors;
  struct TextureValue {
    std::string Name;
    std::string Value;
    template <class Self, class Visitor>
    static void Fields(Self& self, Visitor& visit) {
      visit("name", self.Name);
      visit("value", self.Value);
    }
  };
  std::vector<TextureValue> Textures;

  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("shader", self.Shader);
    visit("renderQueue", self.RenderQueue);
    visit("colors", self.Colors);
    visit("floats", self.Floats);
    visit("ints", self.Ints);
    visit("vectors", self.Vectors);
    visit("textures", self.Textures);
  }

  Material Build() const;
};

}  // namespace engine
