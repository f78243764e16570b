/*
 * Holds what a renderer draws with: material slots, private copies of materials, and a property
 * block laid over them. _slots and _instances run in parallel: a slot points at the material
 * drawn, and the instance beside it is set when that material is this renderer's own copy. The
 * Resolve calls look in the block and then in the slot's material. The mesh is not stored here but
 * taken from the object's MeshFilter when asked for.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/render/RenderRegistry.h"

#include "engine/core/AssetStore.h"
#include "engine/render/MeshFilter.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/SceneObject.h"

namespace engine {

namespace {
MeshRenderer::TemplateTextureLoader g_templateTextureLoader = nullptr;
}  // namespace

void MeshRenderer::SetTemplateTextureLoader(TemplateTextureLoader loader) {
  g_templateTextureLoader = loader;
}

// Each list goes to the setter of its own kind, which decides where a shader's lookup will find
// the value. Textures are left out, as loading them takes a scene and the installed loader;
// BindFields() adds them afterwards.
Material MaterialDescription::Build() const {
  Material m(Shader);
  m.SetRenderQueue(RenderQueue);
  for (const auto& c : Colors) m.SetColor(c.Name, c.Value);
  for (const auto& f : Floats) m.SetFloat(f.Name, f.Value);
  for (const auto& i : Ints) m.SetInt(i.Name, i.Value);
  for (const auto& v : Vectors) m.SetVector(v.Name, v.Value);
  return m;
}

Material* MeshRenderer::SharedMaterial(int index) const {
  if (index < 0 || index >= MaterialCount()) return nullptr;
  return _slots[static_cast<size_t>(index)];
}

void MeshRenderer::SetSharedMaterial(Material* material, int index) {
  if (index < 0) return;
  const auto i = static_cast<size_t>(index);
  if (i >= _slots.size()) {
    // Grows both lists together, so an index valid in one is valid in the other. Setting index 2
    // on an empty renderer leaves slots 0 and 1 null.
    _slots.resize(i + 1, nullptr);
    _instances.resize(i + 1);
  }
  _slots[i] = material;
  // Drops the private copy, so the next GetMaterial() copies the new material instead of returning
  // the old instance.
  _instances[i].reset();
}

void MeshRenderer::SetSharedMaterials(std::vector<Material*> materials) {
  _slots = std::move(materials);
  // Cleared before resizing, because resize alone would keep old instances beside the new slots.
  _instances.clear();
  _instances.resize(_slots.size());
}

Material& MeshRenderer::GetMaterial(int index) {
  if (index < 0) index = 0;
  const auto i = static_cast<size_t>(index);
  if (i >= _slots.size()) {
    _slots.resize(i + 1, nullptr);
    _instances.resize(i + 1);
  }
  if (!_instances[i]) {
    // Copies on first use, so edits stay with this renderer, and later changes to the shared
    // material no longer reach this slot. An empty slot gets a default material.
    _instances[i] = _slots[i] ? std::make_unique<Material>(*_slots[i]) : std::make_unique<Material>();
    _slots[i] = _instances[i].get();
  }
  return *_instances[i];
}

bool MeshRenderer::IsInstance(int index) const {
  return index >= 0 && index < MaterialCount() && _instances[static_cast<size_t>(index)] != nullptr;
}

namespace {
// Block first, then the slot's material: the layering every Resolve… shares.
template <class Find>
auto Layered(const MaterialPropertyBlock& block, const Material* material, Find find) {
  auto value = find(static_cast<const MaterialProperties&>(block));
  // Tests whether a value is set, not what it is, so a zero or a null texture in the block still
  // wins: a block "_AtlasNum" of 0 hides the material's 5. With no material in the slot, the block
  // alone answers.
  if (!value && material) value = find(static_cast<const MaterialProperties&>(*material));
  return value;
}
}  // namespace

std::optional<const Texture2D*> MeshRenderer::ResolveTexture(int index, std::string_view name) const {
  return Layered(_block, SharedMaterial(index),
                 [&](const MaterialProperties& p) { return p.FindTexture(name); });
}
std::optional<float> MeshRenderer::ResolveFloat(int index, std::string_view name) const {
  return Layered(_block, SharedMaterial(index),
                 [&](const MaterialProperties& p) { return p.FindFloat(name); });
}
std::optional<int> MeshRenderer::ResolveInt(int index, std::string_view name) const {
  return Layered(_block, SharedMaterial(index), [&](const MaterialProperties& p) { return p.FindInt(name); });
}
std::optional<glm::vec4> MeshRenderer::ResolveVector(int index, std::string_view name) const {
  return Layered(_block, SharedMaterial(index),
                 [&](const MaterialProperties& p) { return p.FindVector(name); });
}
std::optional<Color> MeshRenderer::ResolveColor(int index, std::string_view name) const {
  return Layered(_block, SharedMaterial(index),
                 [&](const MaterialProperties& p) { return p.FindColor(name); });
}
std::optional<glm::mat4> MeshRenderer::ResolveMatrix(int index, std::string_view name) const {
  return Layered(_block, SharedMaterial(index),
                 [&](const MaterialProperties& p) { return p.FindMatrix(name); });
}

void MeshRenderer::Awake() {
  // Joins without asking for a mesh or an enabled state; IsVisible() tests those when called.
  // OnDestroy() leaves the same scene's registry.
  RenderRegistry::Of(GetScene()).Join(*this);
}

void MeshRenderer::OnDestroy() {
  RenderRegistry::Of(GetScene()).Leave(*this);
}

bool MeshRenderer::IsVisible() const {
  return IsActiveAndEnabled() && DrawnMesh() != nullptr;
}

const Mesh* MeshRenderer::DrawnMesh() const {
  // Looked up on each call, so a filter added or a mesh swapped after Awake() is picked up.
  const MeshFilter* filter = Object().GetComponent<MeshFilter>();
  return filter ? filter->SharedMesh() : nullptr;
}

Bounds MeshRenderer::LocalBounds() const {
  // Needs a mesh: call it only when DrawnMesh() is not null, which a true IsVisible() also tells.
  return DrawnMesh()->GetBounds();
}

void MeshRenderer::BindFields(FieldReader& fields) {
  std::vector<MaterialDescription> materials;
  fields.Field("materials", materials);
  // A template without materials leaves the present slots alone.
  if (!materials.empty()) {
    _templateMaterials.clear();
    std::vector<Material*> slots;
    for (size_t m = 0; m < materials.size(); ++m) {
      const MaterialDescription& d = materials[m];
      auto material = std::make_unique<Material>(d.Build());
      for (const MaterialDescription::TextureValue& t : d.Textures) {
        // Names the place for error messages, counting materials from 0, as in "material 0,
        // texture '_BaseMap'".
        const std::string where = "material " + std::to_string(m) + ", texture '" + t.Name + "'";
        if (!g_templateTextureLoader)
          fields.Fail("materials", where + ": no texture loader is installed (link engine_render_assets)");
        try {
          material->SetTexture(t.Name, &g_templateTextureLoader(GetScene(), t.Value));
        } catch (const AssetError& e) {
          fields.Fail("materials", where + ": " + e.what());
        }
      }
      _templateMaterials.push_back(std::move(material));
      // The slots only observe; _templateMaterials owns. Each material sits behind its own
      // unique_ptr, so its address holds while the vector grows.
      slots.push_back(_templateMaterials.back().get());
    }
    SetSharedMaterials(std::move(slots));
  }
  fields.Field("castShadows", _castShadows);
  fields.Field("receiveShadows", _receiveShadows);
  fields.Field("sortingOrder", _sortingOrder);
}

}  // namespace engine
