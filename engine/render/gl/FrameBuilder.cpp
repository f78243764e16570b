/*
 * Turns a scene into frame plans: lists of batches, particles, text and interface quads that a
 * renderer can draw without looking at the scene again. Build makes one plan for each camera that
 * draws into a texture and then the screen's own, to which the interface is added. For a view,
 * mesh renderers pass through the shared candidate list, which feeds the shadow casters first and
 * the visible batches second; ribbons and instanced renderers are appended after them, and sorting
 * comes once they are all in. Scratch lists, pooled ribbon meshes and the font live on between
 * frames.
 */
#include "engine/render/gl/FrameBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <map>
#include <span>
#include <tuple>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/InstancedMeshRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderRegistry.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/TrailRenderer.h"
#include "engine/render/WorldTextLabel.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/PointerEventSystem.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"

namespace engine {

// Three indices make a triangle, so a sub-mesh of 36 indices counts 12. A sub-mesh number past the
// end of the mesh's list counts 0 rather than reading beyond it.
std::uint32_t MeshBatch::TriangleCount() const {
  const auto& subs = Geometry->SubMeshes();
  return SubMesh < static_cast<int>(subs.size()) ? subs[static_cast<size_t>(SubMesh)].IndexCount / 3 : 0;
}

// Null when there is no program, when the program has no such property, or when the batch holds
// fewer values than the program lists. The lookup relies on the batchers pushing values in the
// order of the program's Properties. The pointer leads into this batch's own list and is lost when
// that list changes.
const ShaderValue* MeshBatch::Property(std::string_view name) const {
  const int i = Program ? Program->PropertyIndex(name) : -1;
  return i < 0 || i >= static_cast<int>(Properties.size()) ? nullptr : &Properties[static_cast<size_t>(i)];
}

// Values lie interleaved, all the slots of instance 0, then those of instance 1. With instanced
// properties of 1, 4 and 1 slots the stride is 6, and the third property of instance 2 is found at
// 2 * 6 + 5 = 17. For a property of several slots, such as a matrix, the first one is returned.
std::optional<glm::vec4> MeshBatch::InstanceValue(size_t instance, std::string_view name) const {
  if (!Program) return std::nullopt;
  const int i = Program->InstancePropertyIndex(name);
  if (i < 0) return std::nullopt;
  size_t slot = 0;
  // A property's offset is the sum of the slots of those before it, so the order of
  // InstanceProperties has to be the order in which the batchers write the values.
  for (int k = 0; k < i; ++k) slot += static_cast<size_t>(Program->InstanceProperties[static_cast<size_t>(k)].Slots());
  const size_t at = instance * static_cast<size_t>(Program->InstanceSlots()) + slot;
  if (at >= InstanceValues.size()) return std::nullopt;
  return InstanceValues[at];
}

namespace {

// Planes are taken from the rows of the clip matrix: a point is inside when -w <= x, y, z <= w, so
// row 3 plus or minus another row gives a plane whose dot product with the point is not negative
// inside. They are not normalised, which is enough for tests that look at the sign alone, but
// their values are not distances.
Frustum FrustumOf(const glm::mat4& m) {
  const glm::vec4 r0{m[0][0], m[1][0], m[2][0], m[3][0]};
  const glm::vec4 r1{m[0][1], m[1][1], m[2][1], m[3][1]};
  const glm::vec4 r2{m[0][2], m[1][2], m[2][2], m[3][2]};
  const glm::vec4 r3{m[0][3], m[1][3], m[2][3], m[3][3]};
  return {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
}

// A box is rejected when even its corner farthest along a plane's normal lies behind that plane.
// For the plane x >= -5 and a half width of 2, a centre at x = -6 gives -6 + 5 + 2 = 1 and is
// kept, while -8 gives -1 and is dropped. The test errs toward keeping: a box outside near a
// frustum corner can pass.
bool Intersects(const Frustum& f, const glm::vec3& center, const glm::vec3& extents) {
  for (const glm::vec4& p : f) {
    const glm::vec3 n(p);
    const float r = glm::dot(extents, glm::abs(n));
    if (glm::dot(n, center) + p.w + r < 0.0f) return false;
  }
  return true;
}

// Whether a box swept along `sweep` (the box, the box moved by it and everything between: where
// a caster's shadow can fall) reaches inside the frustum. The sweep is convex, so it lies outside
// a plane exactly when both of its ends do.
bool SweepIntersects(const Frustum& f, const glm::vec3& center, const glm::vec3& extents,
                     const glm::vec3& sweep) {
  for (const glm::vec4& p : f) {
    const glm::vec3 n(p);
    // The signed value of the box's innermost corner at the start of the sweep; adding dot(n,
    // sweep) gives it at the end. With a start of -1 and a sweep worth +3 the end is at 2, so the
    // sweep crosses the plane and is kept.
    const float start = glm::dot(n, center) + p.w + glm::dot(extents, glm::abs(n));
    if (start < 0.0f && start + glm::dot(n, sweep) < 0.0f) return false;
  }
  return true;
}

// Whether a caster's shadow can fall on what is seen: its box swept along the light meets the
// receivers' box (lo..hi) inside the view. Only the part of the sweep that overlaps the receivers'
// box can darken a receiver, so that part alone is tested against the view: a caster beside the
// view whose shadow would only cross the view's frustum far behind everything in it (where
// nothing receives) is left out.
bool ShadowFallsInView(const Frustum& view, const glm::vec3& lo, const glm::vec3& hi, const glm::vec3& center,
                       const glm::vec3& extents, const glm::vec3& sweep) {
  if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z) return false;  // nothing in view receives
  // Finds the fraction of the sweep, between 0 and 1, during which the moving box overlaps the
  // receivers' box. Growing the receivers' box by the caster's extents lets the caster be treated
  // as a point. On an axis with receivers 0..10, extent 1, centre -5 and sweep 20, min is 4 and
  // max is 16, so the overlap runs from 0.2 to 0.8.
  float enter = 0.0f, leave = 1.0f;
  for (int axis = 0; axis < 3; ++axis) {
    const float min = lo[axis] - extents[axis] - center[axis];
    const float max = hi[axis] + extents[axis] - center[axis];
    // With next to no movement on this axis the division below would blow up, so the boxes must
    // already overlap here; if they do, the axis puts no limit on the range.
    if (std::abs(sweep[axis]) < 1e-6f) {
      if (min > 0.0f || max < 0.0f) return false;
      continue;
    }
    // A negative sweep swaps which bound is met first, hence the min and max of the two when the
    // range is narrowed.
    const float a = min / sweep[axis], b = max / sweep[axis];
    enter = std::max(enter, std::min(a, b));
    leave = std::min(leave, std::max(a, b));
  }
  // The axes overlap at different times, so there is no moment at which the boxes meet on all
  // three.
  if (enter > leave) return false;
  return SweepIntersects(view, center + sweep * enter, extents, sweep * (leave - enter));
}

// The mesh's bounds carried into world space: a box around the transformed box.
void WorldBounds(const Bounds& local, const glm::mat4& model, glm::vec3& center, glm::vec3& extents) {
  // Each world axis gathers the absolute share of the three local half sizes, so no corner has to
  // be transformed. A box with half sizes (2, 1, 1) turned 90 degrees about z becomes (1, 2, 1);
  // at other angles the result is larger than the box itself, never smaller.
  center = glm::vec3(model * glm::vec4(local.Center, 1.0f));
  const glm::mat3 m(model);
  extents =
      glm::abs(m[0]) * local.Extents.x + glm::abs(m[1]) * local.Extents.y + glm::abs(m[2]) * local.Extents.z;
}

using ShadowKey = std::tuple<const Mesh*, std::uint32_t, std::uint32_t, bool>;

// The value a renderer's slot draws a property with: its block's, else its material's, else the
// program's default.
ShaderValue ResolveValue(const MeshRenderer& renderer, int slot, const ShaderProperty& p) {
  // Scalars go into the x of the first vector and a matrix fills the whole value; components that
  // a type does not use keep their initial contents. That matters because HashValues reads all
  // sixteen floats whatever the type.
  ShaderValue v;
  switch (p.Type) {
    case ShaderPropertyType::Texture:
      v.Texture = renderer.ResolveTexture(slot, p.Name).value_or(nullptr);
      break;
    case ShaderPropertyType::Float:
      v.Value[0].x = renderer.ResolveFloat(slot, p.Name).value_or(p.Default.x);
      break;
    case ShaderPropertyType::Int:
      // Integers travel as floats, which hold whole numbers exactly up to 16,777,216.
      v.Value[0].x = static_cast<float>(renderer.ResolveInt(slot, p.Name).value_or(static_cast<int>(p.Default.x)));
      break;
    case ShaderPropertyType::Vector:
      v.Value[0] = renderer.ResolveVector(slot, p.Name).value_or(p.Default);
      break;
    case ShaderPropertyType::Color:
      v.Value[0] = renderer.ResolveColor(slot, p.Name).value_or(p.Default);
      break;
    case ShaderPropertyType::Matrix:
      // A matrix that is set nowhere becomes the identity, since the property's Default is not
      // consulted for this type.
      v.Value = renderer.ResolveMatrix(slot, p.Name).value_or(glm::mat4(1.0f));
      break;
  }
  return v;
}

// The value a material draws a property with: its own, else the program's default.
ShaderValue ResolveMaterialValue(const Material& material, const ShaderProperty& p) {
  // Used for trails and lines, whose values come from the material alone. It must store each type
  // in the same components as the two ResolveValue overloads, because all three fill the same
  // batch lists.
  ShaderValue v;
  switch (p.Type) {
    case ShaderPropertyType::Texture:
      v.Texture = material.FindTexture(p.Name).value_or(nullptr);
      break;
    case ShaderPropertyType::Float:
      v.Value[0].x = material.FindFloat(p.Name).value_or(p.Default.x);
      break;
    case ShaderPropertyType::Int:
      v.Value[0].x = static_cast<float>(material.FindInt(p.Name).value_or(static_cast<int>(p.Default.x)));
      break;
    case ShaderPropertyType::Vector:
      v.Value[0] = material.FindVector(p.Name).value_or(p.Default);
      break;
    case ShaderPropertyType::Color:
      v.Value[0] = material.FindColor(p.Name).value_or(p.Default);
      break;
    case ShaderPropertyType::Matrix:
      v.Value = material.FindMatrix(p.Name).value_or(glm::mat4(1.0f));
      break;
  }
  return v;
}

// The value a property block over a material (an instanced renderer's) draws a property with.
ShaderValue ResolveValue(const MaterialProperties& block, const Material& material, const ShaderProperty& p) {
  ShaderValue v;
  switch (p.Type) {
    case ShaderPropertyType::Texture:
      // What decides is whether the block has an entry, not what it holds: a null texture set in
      // the block still hides the material's texture.
      v.Texture = block.FindTexture(p.Name).value_or(material.FindTexture(p.Name).value_or(nullptr));
      break;
    case ShaderPropertyType::Float:
      v.Value[0].x = block.FindFloat(p.Name).value_or(material.FindFloat(p.Name).value_or(p.Default.x));
      break;
    case ShaderPropertyType::Int:
      v.Value[0].x = static_cast<float>(
          block.FindInt(p.Name).value_or(material.FindInt(p.Name).value_or(static_cast<int>(p.Default.x))));
      break;
    case ShaderPropertyType::Vector:
      v.Value[0] = block.FindVector(p.Name).value_or(material.FindVector(p.Name).value_or(p.Default));
      break;
    case ShaderPropertyType::Color:
      v.Value[0] = block.FindColor(p.Name).value_or(material.FindColor(p.Name).value_or(p.Default));
      break;
    case ShaderPropertyType::Matrix:
      v.Value = block.FindMatrix(p.Name).value_or(material.FindMatrix(p.Name).value_or(glm::mat4(1.0f)));
      break;
  }
  return v;
}

// A strip through `points` facing the camera: two vertices a point, `widths[i]` apart across the
// line and square to the view, u = `along[i]` and v 0 and 1 across, two triangles a segment.
// Where the line runs straight at the camera (no side is defined) the last side is kept.
void AppendRibbon(std::span<const glm::vec3> points, std::span<const float> widths,
                  std::span<const glm::vec4> colors, std::span<const float> along, const ViewSetup& view,
                  RibbonBuffers& out) {
  // Ribbons of one group share these buffers, so the indices have to be offset by the vertices
  // that are already there.
  const auto base = static_cast<std::uint32_t>(out.Vertices.size());
  const size_t n = points.size();
  glm::vec3 side = view.CameraUp;
  for (size_t i = 0; i < n; ++i) {
    const glm::vec3& p = points[i];
    // The direction at a point runs from its previous to its next neighbour, which makes a bend
    // share one averaged side; at the two ends the point itself stands in for the missing
    // neighbour.
    const glm::vec3 tangent = points[std::min(i + 1, n - 1)] - points[i == 0 ? 0 : i - 1];
    glm::vec3 toCamera = view.CameraPosition - p;
    // A point lying on the camera has no direction toward it, and normalising a zero vector would
    // give NaN, so the reversed view direction is used.
    toCamera = glm::dot(toCamera, toCamera) > 1e-12f ? glm::normalize(toCamera) : -view.CameraForward;
    const glm::vec3 across = glm::cross(tangent, toCamera);
    const float length = glm::length(across);
    // Repeated points give a zero tangent and so a zero cross product too. They keep the side of
    // the point before, or the camera's up vector at the start of the strip.
    if (length > 1e-8f) side = across / length;
    const glm::vec3 half = side * (widths[i] * 0.5f);
    out.Vertices.insert(out.Vertices.end(), {p - half, p + half});
    out.Normals.insert(out.Normals.end(), {toCamera, toCamera});
    out.Uvs.insert(out.Uvs.end(), {glm::vec2(along[i], 0.0f), glm::vec2(along[i], 1.0f)});
    out.Colors.insert(out.Colors.end(), {colors[i], colors[i]});
    if (i == 0) continue;
    // Point i owns vertices base + 2i and base + 2i + 1. For the second point of an empty buffer a
    // is 0, giving triangles 0, 1, 3 and 0, 3, 2. A strip of n points therefore adds 2n vertices
    // and 6(n - 1) indices.
    const std::uint32_t a = base + 2 * static_cast<std::uint32_t>(i - 1);
    out.Indices.insert(out.Indices.end(), {a, a + 1, a + 3, a, a + 3, a + 2});
  }
}

// Folds the texture pointer and all sixteen floats of each value, in list order, into one number.
// Different lists may share a hash, so InternState still compares the lists themselves; lists that
// compare equal must hash alike, or a state would be stored twice and its batch split.
std::size_t HashValues(const std::vector<ShaderValue>& values) {
  std::size_t h = 1469598103934665603ull;
  const auto mix = [&](std::size_t x) { h = (h ^ x) * 1099511628211ull; };
  for (const ShaderValue& v : values) {
    mix(std::hash<const void*>{}(v.Texture));
    const float* f = &v.Value[0][0];
    // + 0.0f folds -0 into 0, which compare equal.
    for (int i = 0; i < 16; ++i) mix(std::hash<float>{}(f[i] + 0.0f));
  }
  return h;
}

template <class T>
bool SameList(const std::vector<T>& a, const std::vector<T>& b) {
  // The check for emptiness keeps memcmp from being handed the null pointer that data() may return
  // for an empty vector. Comparing raw bytes suits element types without padding; with padding,
  // equal lists could look different.
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// Whether two meshes draw the same: the same attribute lists, indices and sub-meshes, bit for bit.
bool SameGeometry(const Mesh& a, const Mesh& b) {
  // The small sub-mesh tables are compared first, then the indices and the extra texture
  // coordinates, and the remaining vertex lists last, so that many unequal meshes are told apart
  // before the long comparisons.
  const auto& sa = a.SubMeshes();
  const auto& sb = b.SubMeshes();
  if (sa.size() != sb.size()) return false;
  for (size_t i = 0; i < sa.size(); ++i) {
    if (sa[i].IndexStart != sb[i].IndexStart || sa[i].IndexCount != sb[i].IndexCount) return false;
  }
  const auto ta = a.Triangles(-1);
  const auto tb = b.Triangles(-1);
  if (ta.size() != tb.size() || (!ta.empty() && std::memcmp(ta.data(), tb.data(), ta.size_bytes()) != 0))
    return false;
  // Starts at 1 because the mesh's UVs() list is compared separately below.
  for (int channel = 1; channel < Mesh::kUVChannels; ++channel) {
    if (!SameList(a.UVChannel(channel), b.UVChannel(channel))) return false;
  }
  return SameList(a.Vertices(), b.Vertices()) && SameList(a.Normals(), b.Normals()) &&
         SameList(a.UVs(), b.UVs()) && SameList(a.Colors(), b.Colors()) &&
         SameList(a.BoneIndices(), b.BoneIndices()) && SameList(a.BoneWeights(), b.BoneWeights());
}

// Boxes that share no pixel: rasterisation gives a pixel on a shared edge to one side only.
bool Overlap(glm::vec2 aLo, glm::vec2 aHi, glm::vec2 bLo, glm::vec2 bHi) {
  // The comparisons are strict, so boxes spanning 0..10 and 10..20 on an axis do not overlap.
  // Interface quads that merely touch can thus be reordered.
  return aLo.x < bHi.x && bLo.x < aHi.x && aLo.y < bHi.y && bLo.y < aHi.y;
}

glm::vec2 Apply(const UIAffine& a, glm::vec2 p) {
  return a.Apply(p);
}

}  // namespace

// Mixes the fields one after another, so that the same numbers in different fields give different
// results. State is an id from InternState that stands for the whole list of resolved values; it
// means something only until BatchMeshes next clears the states, and so do the keys that hold it.
std::size_t FrameBuilder::BatchKeyHash::operator()(const BatchKey& k) const {
  std::size_t h = std::hash<const void*>{}(k.Geometry);
  const auto mix = [&](std::size_t x) { h ^= x + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  mix(std::hash<const void*>{}(k.Program));
  mix(static_cast<std::size_t>(k.SubMesh));
  mix(static_cast<std::size_t>(k.Queue));
  mix(static_cast<std::size_t>(k.SortingOrder));
  mix(static_cast<std::size_t>(k.ReceiveShadows));
  mix(static_cast<std::size_t>(k.Skinned));
  mix(static_cast<std::size_t>(k.State));
  return h;
}

// Nothing is read from the font file here; EnsureFont does that when text or an interface first
// needs it.
FrameBuilder::FrameBuilder(std::filesystem::path shaderDir, std::filesystem::path fontPath)
    : _shaders(std::move(shaderDir)), _fontPath(std::move(fontPath)) {}
FrameBuilder::~FrameBuilder() = default;

// Loads the font on first need and reports whether it can be used. A failure is remembered, so a
// bad path costs one attempt and one log line instead of one a frame. Callers must check the
// result before they touch _font.
bool FrameBuilder::EnsureFont() {
  if (_font) return true;
  if (_fontFailed) return false;
  try {
    _font = std::make_unique<FontAtlas>(_fontPath);
  } catch (const FontError& e) {
    _fontFailed = true;
    Log::Error(std::string("[FrameBuilder.EnsureFont] ") + e.what() + "; text is not drawn");
    return false;
  }
  return true;
}

// Skips null and textures already listed, and keeps the order in which they were first added. The
// search is linear, and the plan holds bare pointers that do not keep the textures alive.
void FrameBuilder::AddTexture(const Texture2D* texture, FramePlan& plan) {
  if (texture && std::find(plan.Textures.begin(), plan.Textures.end(), texture) == plan.Textures.end()) {
    plan.Textures.push_back(texture);
  }
}

// Maps a mesh to the first one seen in this view with the same content, so that separate copies
// can be drawn as instances of one batch. If A, B and C are equal, A is registered, B is compared
// with A and yields A, and C does likewise. Answers are remembered by pointer, so a mesh is
// compared at most once a view.
const Mesh* FrameBuilder::SharedGeometry(const Mesh* mesh) {
  auto [it, added] = _sharedGeometry.try_emplace(mesh, mesh);
  if (!added) return it->second;
  // Vertex count in the upper 32 bits and index count in the lower: the full comparison is made
  // just among meshes that agree in both.
  const std::uint64_t size = (static_cast<std::uint64_t>(mesh->VertexCount()) << 32) |
                             static_cast<std::uint64_t>(mesh->Triangles(-1).size());
  std::vector<const Mesh*>& same = _geometryBySize[size];
  for (const Mesh* other : same) {
    // The assignment also replaces the mesh's own entry, which try_emplace had set to itself, so
    // that the next lookup finds the shared mesh directly.
    if (SameGeometry(*other, *mesh)) return it->second = other;
  }
  same.push_back(mesh);
  return mesh;
}

// Fills the plan for one frame, reusing what it held before for its allocations. With shadows
// false no view gets a shadow map. The plan points at meshes, programs and textures owned
// elsewhere, among them the pooled ribbons that the next Build overwrites, so it has to be drawn
// before Build runs again.
void FrameBuilder::Build(const Scene& scene, glm::ivec2 screen, bool shadows,
                         const LightingSettings& lighting, FramePlan& plan) {
  // What is kept up to date only for drawing catches up first (see RenderRegistry).
  if (const RenderRegistry* registry = RenderRegistry::Find(scene)) registry->PrepareToDraw();
  // Reset once a frame and not once a view: plans built earlier in the same frame point at these
  // pooled meshes, and starting over for the next view would overwrite their ribbons.
  _ribbonsUsed = 0;
  // Views into render textures first, each a plan of its own (kept from frame to frame for their
  // allocations); then the screen's.
  size_t targets = 0;
  if (const RenderRegistry* registry = RenderRegistry::Find(scene)) {
    for (const Camera* camera : registry->Cameras()) {
      if (!camera->TargetTexture() || camera->IsDestroying() || !camera->IsActiveAndEnabled()) continue;
      // Growing the list may move the plans already in it, so the reference below is taken
      // afterwards and not kept beyond this pass of the loop.
      if (plan.TargetViews.size() <= targets) plan.TargetViews.emplace_back();
      FramePlan& view = plan.TargetViews[targets++];
      Reset(view);
      // Reset leaves TargetViews alone, because the screen's plan must keep its views when it is
      // reset below; a view's own list is therefore emptied here.
      view.TargetViews.clear();
      SetupView(*camera, view);
      view.View.Target = camera->TargetTexture();
      CollectScene(scene, shadows ? camera : nullptr, lighting, view);
    }
  }
  // Drops plans left from a frame with more target cameras: with three then and two now, the third
  // would otherwise be drawn again with old contents.
  plan.TargetViews.resize(targets);

  Reset(plan);
  const Camera* camera = Camera::Main(scene);
  // A main camera that draws into a texture was handled above, so the screen then gets no scene,
  // though the interface is still collected.
  if (camera && !camera->TargetTexture()) {
    SetupView(*camera, plan);
    CollectScene(scene, shadows ? camera : nullptr, lighting, plan);
  }
  CollectInterface(scene, screen, plan);
  // The screen's plan ends up with the textures of all views, the render targets included, so its
  // list alone names what the frame uses.
  for (const FramePlan& view : plan.TargetViews) {
    AddTexture(view.View.Target, plan);
    for (const Texture2D* texture : view.Textures) AddTexture(texture, plan);
  }
}

// Empties the lists but keeps their storage.
void FrameBuilder::Reset(FramePlan& plan) {
  plan.View = ViewSetup{};
  plan.Meshes.clear();
  plan.Shadows.clear();
  plan.Particles.clear();
  plan.WorldTextVertices.clear();
  plan.WorldText.clear();
  plan.InterfaceVertices.clear();
  plan.Interface.clear();
  plan.Textures.clear();
  // Entry 0 of the palette is the identity. Rigid instances carry bone offset 0, and skinned ones
  // are placed from 1 upward.
  plan.Bones.assign(1, glm::mat4(1.0f));
  plan.Glyphs = 0;
}

// Copies out of the camera what the later steps read. It must run before CollectScene, which cuts
// its frustum from ViewProjection and measures depths from CameraPosition along CameraForward.
void FrameBuilder::SetupView(const Camera& camera, FramePlan& plan) const {
  ViewSetup& v = plan.View;
  v.HasCamera = true;
  v.View = camera.ViewMatrix();
  v.Projection = camera.ProjectionMatrix();
  v.ViewProjection = v.Projection * v.View;
  const Transform& t = camera.GetTransform();
  v.CameraPosition = t.Position();
  v.CameraRight = t.Right();
  v.CameraUp = t.Up();
  v.CameraForward = t.Forward();
  v.Background = camera.BackgroundColor();
}

// Fits an orthographic light box around the slice of the view that holds content, and returns how
// far a shadow may reach along the light. It reads the camera's axes from plan.View, so SetupView
// has to come first.
FrameBuilder::ShadowReach FrameBuilder::SetupShadows(const Camera& camera, const LightingSettings& lighting,
                                                     const ContentRange& content, FramePlan& plan) const {
  const float contentNear = content.Near;
  const float contentFar = content.Far;
  ViewSetup& v = plan.View;
  // The shadow map covers the part of the view that has something in it, up to ShadowDistance,
  // seen along the light: in a field seen from the front that is a slab around its face, not
  // the whole depth of the frustum, which keeps the map's texels small and its casters few. (A
  // slab that starts at the camera would be stretched across half the field by an oblique light.)
  const float nearD = std::max(camera.NearClipPlane(), std::min(contentNear, lighting.ShadowDistance));
  // With clip planes 0.3 and 1000, a ShadowDistance of 50 and content from 12 to 20, the slice is
  // 12 to 20. If the content starts at 80, near stops at 50 and far becomes 50.01; the added 0.01
  // keeps the slice from having no depth.
  const float farD =
      std::max(nearD + 0.01f, std::min({camera.FarClipPlane(), lighting.ShadowDistance, contentFar}));
  std::array<glm::vec3, 8> corners;
  int n = 0;
  for (float d : {nearD, farD}) {
    // OrthographicSize is half the view's height and the same at both depths. In perspective the
    // half height grows with distance: a 60 degree field of view at depth 10 gives 10 * tan(30
    // degrees), about 5.77.
    float hy = camera.OrthographicSize();
    if (!camera.Orthographic()) hy = d * std::tan(glm::radians(camera.FieldOfView()) * 0.5f);
    const float hx = hy * camera.Aspect();
    for (float sx : {-1.0f, 1.0f}) {
      for (float sy : {-1.0f, 1.0f}) {
        corners[static_cast<size_t>(n++)] =
            v.CameraPosition + v.CameraRight * (sx * hx) + v.CameraUp * (sy * hy) + v.CameraForward * d;
      }
    }
  }
  glm::vec3 center(0.0f);
  for (const glm::vec3& c : corners) center += c / 8.0f;
  // A light direction of almost no length cannot be normalised, so such a light shines straight
  // down.
  glm::vec3 dir =
      glm::length(lighting.Direction) > 1e-5f ? glm::normalize(lighting.Direction) : glm::vec3(0, -1, 0);
  // lookAt needs an up vector that is not parallel to the view direction, so a nearly vertical
  // light takes z instead of y.
  const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  const glm::mat4 lightView = glm::lookAt(center - dir, center, up);
  glm::vec3 lo(1e30f), hi(-1e30f);
  for (const glm::vec3& c : corners) {
    const glm::vec3 p = glm::vec3(lightView * glm::vec4(c, 1.0f));
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  // Casters between the light and the view's box throw shadows into it: reach back toward the
  // light well past the box.
  const float back = lighting.ShadowDistance;
  // The light looks down its negative z, so near and far are the negated bounds. With z from -6 to
  // 4 and back at 50, near is -54 and far is 6. The returned sweep is then 50 + 10 = 60 long, the
  // full depth of this box, so that BatchShadowCasters does not cut a shadow short.
  const glm::mat4 lightProj = glm::ortho(lo.x, hi.x, lo.y, hi.y, -hi.z - back, -lo.z);
  // Provisional: CollectScene turns it off again when no caster is left.
  v.HasShadows = true;
  v.LightViewProjection = lightProj * lightView;
  // The farthest a caster in the map's box can be from what it shades, along the light.
  return ShadowReach{dir * (back + (hi.z - lo.z))};
}

// Runs the steps for one view in an order they depend on: the candidates give the content range
// that the shadow box is fitted to, the box selects the casters, and sorting waits until the steps
// that append to plan.Meshes are done. A null shadowCamera means a view without shadows; reach
// then keeps its defaults and BatchShadowCasters returns at once.
void FrameBuilder::CollectScene(const Scene& scene, const Camera* shadowCamera,
                                const LightingSettings& lighting, FramePlan& plan) {
  const RenderRegistry* registry = RenderRegistry::Find(scene);
  if (!registry) return;
  const Frustum viewFrustum = FrustumOf(plan.View.ViewProjection);
  const ContentRange content = GatherCandidates(*registry, viewFrustum, shadowCamera != nullptr, plan);
  ShadowReach reach;
  if (shadowCamera) reach = SetupShadows(*shadowCamera, lighting, content, plan);
  BatchShadowCasters(viewFrustum, content, reach, plan);
  // Nothing casts into the view: no shadow pass, and receivers are drawn without the map's taps
  // (an empty map reads as lit everywhere, so the picture is the same).
  if (plan.View.HasShadows && std::none_of(plan.Shadows.begin(), plan.Shadows.end(),
                                           [](const ShadowBatch& b) { return !b.Instances.empty(); })) {
    plan.View.HasShadows = false;
  }
  // _batchIndex holds positions in plan.Meshes, so batches may be appended after this step, but
  // none may be moved until it has finished.
  BatchMeshes(plan);
  BatchLines(*registry, viewFrustum, plan);
  BatchInstancedRenderers(*registry, plan);
  GatherParticles(*registry, plan);
  SortBatches(plan);
  LayOutWorldText(*registry, viewFrustum, plan);
}

// Collects the mesh renderers this view may need, either because they are seen or because they may
// cast a shadow into it, and measures the depths and the receivers' box of those in view. Lines,
// particles and instanced renderers do not enter that range.
FrameBuilder::ContentRange FrameBuilder::GatherCandidates(const RenderRegistry& registry,
                                                          const Frustum& viewFrustum, bool shadows,
                                                          const FramePlan& plan) {
  const ViewSetup& view = plan.View;
  _candidates.clear();
  // The answers of SharedGeometry are dropped for each view, since they are keyed by mesh address
  // and would be wrong once a mesh had been edited or another one had taken its address.
  _sharedGeometry.clear();
  _geometryBySize.clear();
  ContentRange content;
  for (const MeshRenderer* renderer : registry.MeshRenderers()) {
    if (!renderer->IsEnabled() || renderer->IsDestroying() || !renderer->Object().IsActiveInHierarchy()) continue;
    const Mesh* mesh = renderer->DrawnMesh();
    if (!mesh || mesh->SubMeshCount() == 0 || mesh->VertexCount() == 0) continue;
    Candidate c{renderer, mesh, renderer->GetTransform().LocalToWorldMatrix(), {}, {}, false, false};
    // A bone list shorter than the vertices (a mesh half rebuilt) draws rigid rather than read
    // past the end of its GPU copy.
    c.Skinned = mesh->HasBoneWeights() && mesh->BoneWeights().size() == mesh->Vertices().size() &&
                !renderer->BoneMatrices().empty();
    WorldBounds(renderer->LocalBounds(), c.Model, c.Center, c.Extents);
    c.InView = Intersects(viewFrustum, c.Center, c.Extents);
    if (c.InView) {
      // Depth is measured along the view direction, and the box is treated as a sphere around its
      // corners. A centre 10 ahead with extents (1, 2, 2), whose length is 3, widens the range to
      // 7..13. This covers the box however it is turned.
      const float depth = glm::dot(c.Center - view.CameraPosition, view.CameraForward);
      const float extent = glm::length(c.Extents);
      content.Near = std::min(content.Near, depth - extent);
      content.Far = std::max(content.Far, depth + extent);
      if (renderer->ReceiveShadows()) {
        content.ReceiversLo = glm::min(content.ReceiversLo, c.Center - c.Extents);
        content.ReceiversHi = glm::max(content.ReceiversHi, c.Center + c.Extents);
      }
    }
    // A renderer out of view is kept only while shadows are wanted and it casts them; BatchMeshes
    // skips it later through InView.
    if (c.InView || (shadows && renderer->CastShadows())) _candidates.push_back(c);
  }
  return content;
}

// Groups the casters into instanced draws of index ranges. Materials matter here just for whether
// they cast and whether they skin, so renderers that look different but share geometry still share
// a shadow batch.
void FrameBuilder::BatchShadowCasters(const Frustum& viewFrustum, const ContentRange& content,
                                      const ShadowReach& reach, FramePlan& plan) {
  if (!plan.View.HasShadows) return;
  const Frustum lightFrustum = FrustumOf(plan.View.LightViewProjection);
  // From mesh, first index, index count and skinning to the batch's position in plan.Shadows.
  // Positions stay valid while that list grows, where pointers would not.
  std::map<ShadowKey, size_t> index;
  for (Candidate& c : _candidates) {
    // A caster counts when it is in the map's box and its shadow can fall on a receiver where it
    // is seen (a caster out of view may still darken what is in it; one in view whose shadow
    // reaches no receiver shows nowhere). The map is only read by receivers.
    c.InShadow = c.Renderer->CastShadows() && Intersects(lightFrustum, c.Center, c.Extents) &&
                 ShadowFallsInView(viewFrustum, content.ReceiversLo, content.ReceiversHi, c.Center, c.Extents,
                                   reach.Sweep);
    if (!c.InShadow) continue;
    const Mesh* mesh = SharedGeometry(c.Geometry);
    const auto& subMeshes = mesh->SubMeshes();
    // Sub-mesh i is drawn with material i, so sub-meshes without a material and materials without
    // a sub-mesh are left out.
    const int subs = std::min(mesh->SubMeshCount(), c.Renderer->MaterialCount());
    // The casting sub-meshes, those that follow each other in the index list as one range. A
    // skinned caster's sub-mesh casts its posed shadow where its program skins, as it is drawn,
    // so a range also ends where that changes.
    std::uint32_t start = 0, end = 0;
    // Take sub-meshes over indices 0..36, 36..60 and 60..90 of which the middle one casts nothing.
    // The first extends the range to 36, the third does not start there, so 0..36 is written out
    // and 60..90 begins anew. Had all three cast, one draw of 0..90 would do.
    bool rangeSkinned = false;
    const auto flush = [&] {
      if (end == start) return;
      // PlaceBones can refuse when the palette is full. The key is built from its answer, so such
      // a caster joins the rigid batch with bone offset 0.
      const bool skinned = rangeSkinned && PlaceBones(c, plan);
      auto [it, added] = index.try_emplace(ShadowKey{mesh, start, end - start, skinned}, plan.Shadows.size());
      if (added) plan.Shadows.push_back(ShadowBatch{mesh, start, end - start, skinned, {}});
      plan.Shadows[it->second].Instances.push_back(MeshInstance{c.Model, skinned ? c.BoneOffset : 0u});
    };
    for (int i = 0; i < subs; ++i) {
      const Material* material = c.Renderer->SharedMaterial(i);
      const SubMesh& sub = subMeshes[static_cast<size_t>(i)];
      // Empty sub-meshes and materials with a render queue of 3000 or more cast no shadow.
      if (!material || sub.IndexCount == 0 || material->RenderQueue() >= 3000) continue;
      const bool skinned = c.Skinned && _shaders.Find(material->Shader()).Skinned;
      if (sub.IndexStart != end || skinned != rangeSkinned) {
        flush();
        start = sub.IndexStart;
        end = sub.IndexStart;
        rangeSkinned = skinned;
      }
      end += sub.IndexCount;
    }
    // The loop writes a range out only when the next one begins, so the last is still open here.
    flush();
  }
}

// Copies a renderer's bone matrices into the plan's palette once a view and reports whether it can
// be drawn skinned. The shadow step and BatchMeshes may both ask for the same candidate;
// BonesPlaced makes later calls return the first answer, and both then use one BoneOffset.
bool FrameBuilder::PlaceBones(Candidate& c, FramePlan& plan) {
  if (!c.Skinned || c.BonesPlaced) return c.Skinned;
  c.BonesPlaced = true;
  const std::span<const glm::mat4> bones = c.Renderer->BoneMatrices();
  const size_t used = static_cast<size_t>(c.Geometry->BoneCount());
  // The limit counts the identity at entry 0 as well. A renderer is placed whole or not at all.
  if (plan.Bones.size() + used > FramePlan::kMaxBones) {
    if (!_paletteFullWarned) {
      _paletteFullWarned = true;
      Log::Warning("[FrameBuilder.PlaceBones] more than " + std::to_string(FramePlan::kMaxBones) +
                   " bones in one frame: the skinned renderers past them show their bind pose");
    }
    // Clearing Skinned makes the refusal last for the rest of this view, so later sub-meshes and
    // the visible draw are rigid too and agree with the shadow.
    c.Skinned = false;
    return false;
  }
  // The first renderer placed starts at 1, after the identity; if its mesh has 20 bones, the next
  // one starts at 21.
  c.BoneOffset = static_cast<std::uint32_t>(plan.Bones.size());
  // Only the bones the mesh names; those it names past the matrices given stay at the bind pose.
  const size_t given = std::min(used, bones.size());
  plan.Bones.insert(plan.Bones.end(), bones.begin(), bones.begin() + static_cast<std::ptrdiff_t>(given));
  // A mesh that names 20 bones while 18 matrices are given gets 18 copies and 2 identities. The
  // block has to be as long as the mesh expects, or its last bones would read the next renderer's
  // matrices.
  plan.Bones.resize(plan.Bones.size() + (used - given), glm::mat4(1.0f));
  return true;
}

// Gives equal lists of values the same small id, which is their position in _states. The hash
// narrows the search and the comparison decides, so a clash of hashes cannot merge two different
// looks. Ids hold until BatchMeshes clears the table; BatchLines goes on adding to it within the
// same view.
int FrameBuilder::InternState(std::vector<ShaderValue>& values) {
  std::vector<int>& same = _stateIndex[HashValues(values)];
  for (int id : same) {
    if (_states[static_cast<size_t>(id)] == values) return id;
  }
  const int id = static_cast<int>(_states.size());
  _states.push_back(values);
  same.push_back(id);
  return id;
}

// Merges visible sub-meshes into instanced batches. A hundred renderers with the same mesh,
// material and settings make one batch of a hundred instances. If one of them overrides an
// ordinary property it gets a batch of its own; if it overrides an instanced property it stays,
// because those values are stored for each instance and are no part of the key.
void FrameBuilder::BatchMeshes(FramePlan& plan) {
  const ViewSetup& view = plan.View;
  _batchIndex.clear();
  _states.clear();
  _stateIndex.clear();
  std::vector<ShaderValue> values;
  for (Candidate& c : _candidates) {
    // Candidates out of view were kept for their shadows alone.
    if (!c.InView) continue;
    const MeshRenderer& renderer = *c.Renderer;
    const Mesh* mesh = SharedGeometry(c.Geometry);
    const auto& subMeshes = mesh->SubMeshes();
    const int subs = std::min(mesh->SubMeshCount(), renderer.MaterialCount());
    const float depth = glm::dot(c.Center - view.CameraPosition, view.CameraForward);
    for (int i = 0; i < subs; ++i) {
      const Material* material = renderer.SharedMaterial(i);
      if (!material || subMeshes[static_cast<size_t>(i)].IndexCount == 0) continue;
      const ShaderDefinition& program = _shaders.Find(material->Shader());
      // Each program is reported once, as the list of those already named is not cleared from
      // frame to frame.
      if (c.Skinned && !program.Skinned &&
          std::find(_unskinnedPrograms.begin(), _unskinnedPrograms.end(), &program) == _unskinnedPrograms.end()) {
        _unskinnedPrograms.push_back(&program);
        Log::Warning("[FrameBuilder.BatchMeshes] shader '" + program.Name +
                     "' does not skin: skinned renderers drawn with it show their bind pose");
      }
      // The program is asked first, so a shader that does not skin takes no room in the palette.
      const bool skinned = program.Skinned && PlaceBones(c, plan);
      values.clear();
      for (const ShaderProperty& p : program.Properties) values.push_back(ResolveValue(renderer, i, p));
      const BatchKey key{mesh,
                         i,
                         &program,
                         material->RenderQueue(),
                         renderer.SortingOrder(),
                         renderer.ReceiveShadows(),
                         skinned,
                         InternState(values)};
      auto [it, added] = _batchIndex.try_emplace(key, plan.Meshes.size());
      if (added) {
        MeshBatch& batch = plan.Meshes.emplace_back();
        batch.Geometry = mesh;
        batch.SubMesh = i;
        batch.Program = &program;
        batch.Queue = key.Queue;
        batch.SortingOrder = key.SortingOrder;
        batch.ReceiveShadows = key.ReceiveShadows;
        batch.Skinned = skinned;
        batch.Properties = values;
        // Start values beyond real depths, so that the first instance sets both bounds.
        batch.ViewDepth = -1e30f;
        batch.NearDepth = 1e30f;
      }
      // Looked up again by position, because adding a batch may have moved the list and the index
      // entry may be an old one.
      MeshBatch& batch = plan.Meshes[it->second];
      batch.Main.push_back(MeshInstance{c.Model, skinned ? c.BoneOffset : 0u});
      for (const ShaderProperty& p : program.InstanceProperties) {
        const ShaderValue v = ResolveValue(renderer, i, p);
        // One vec4 for each slot, in property order, which is the layout InstanceValue computes
        // its offsets from. Main and InstanceValues have to grow together, one full set of slots
        // for each instance.
        for (int slot = 0; slot < p.Slots(); ++slot) batch.InstanceValues.push_back(v.Value[slot]);
      }
      batch.ViewDepth = std::max(batch.ViewDepth, depth);
      batch.NearDepth = std::min(batch.NearDepth, depth);
    }
  }
}

// Turns trails and lines into camera-facing strips and joins those with the same program, queue,
// sorting order and values into one mesh. The strips depend on the camera, so they are built anew
// for each view.
void FrameBuilder::BatchLines(const RenderRegistry& registry, const Frustum& viewFrustum, FramePlan& plan) {
  if (registry.Trails().empty() && registry.Lines().empty()) return;
  const ViewSetup& view = plan.View;
  // Scratch kept from frame to frame, so that steady frames allocate nothing.
  size_t groupCount = 0;
  std::vector<LineGroup>& groups = _lineGroups;
  std::vector<glm::vec3>& points = _linePoints;
  std::vector<float>& widths = _lineWidths;
  std::vector<float>& along = _lineAlong;
  std::vector<glm::vec4>& colors = _lineColors;
  std::vector<ShaderValue> values;

  // Takes the strip now in the scratch lists and appends it to a fitting group. It needs at least
  // two points, and widths, colors and along must be as long as points, since AppendRibbon indexes
  // all four alike.
  const auto add = [&](const Material* material, int sortingOrder) {
    if (!material || points.size() < 2) return;
    glm::vec3 lo(1e30f), hi(-1e30f);
    float widest = 0.0f;
    for (size_t i = 0; i < points.size(); ++i) {
      lo = glm::min(lo, points[i]);
      hi = glm::max(hi, points[i]);
      widest = std::max(widest, std::abs(widths[i]));
    }
    const glm::vec3 center = (lo + hi) * 0.5f;
    // A vertex lies half a width from its point, in a direction that depends on the view, so the
    // box grows by half the largest width on all sides.
    const glm::vec3 extents = (hi - lo) * 0.5f + glm::vec3(widest * 0.5f);
    if (!Intersects(viewFrustum, center, extents)) return;
    const ShaderDefinition& program = _shaders.Find(material->Shader());
    values.clear();
    for (const ShaderProperty& p : program.Properties) values.push_back(ResolveMaterialValue(*material, p));
    // Instanced values join the state here: a group is one mesh drawn as one instance.
    for (const ShaderProperty& p : program.InstanceProperties) values.push_back(ResolveMaterialValue(*material, p));
    const int state = InternState(values);
    // Groups past groupCount are left from earlier calls and kept for their storage; the search
    // must not match them.
    const auto used = groups.begin() + static_cast<std::ptrdiff_t>(groupCount);
    auto group = std::find_if(groups.begin(), used, [&](const LineGroup& g) {
      return g.Program == &program && g.Queue == material->RenderQueue() && g.SortingOrder == sortingOrder &&
             g.State == state;
    });
    if (group == used) {
      if (groupCount == groups.size()) groups.emplace_back();
      // The iterator is taken again because emplace_back may have moved the groups.
      group = groups.begin() + static_cast<std::ptrdiff_t>(groupCount++);
      group->Program = &program;
      group->Queue = material->RenderQueue();
      group->SortingOrder = sortingOrder;
      group->State = state;
      group->Values = values;
      group->Ribbons.Clear();
      group->Far = -1e30f;
      group->Near = 1e30f;
    }
    AppendRibbon(points, widths, colors, along, view, group->Ribbons);
    const float depth = glm::dot(center - view.CameraPosition, view.CameraForward);
    group->Far = std::max(group->Far, depth);
    group->Near = std::min(group->Near, depth);
  };
  const auto clearPoints = [&] {
    points.clear();
    widths.clear();
    colors.clear();
    along.clear();
  };

  for (const TrailRenderer* trail : registry.Trails()) {
    if (!trail->IsEnabled() || trail->IsDestroying() || !trail->Object().IsActiveInHierarchy()) continue;
    const std::span<const TrailPoint> kept = trail->Points();
    if (kept.empty()) continue;
    clearPoints();
    // From the object back to the oldest point; u runs 0 at the head to 1 at the tail.
    const glm::vec3 head = trail->GetTransform().Position();
    // The object's present position leads the strip while the trail is emitting, unless it
    // coincides with the newest kept point, which would make a segment without length.
    if (trail->Emitting() && glm::distance(head, kept.back().Position) > 1e-6f) {
      points.push_back(head);
      widths.push_back(trail->WidthAt(0.0f));
      colors.push_back(trail->ColorAt(0.0f));
    }
    // Kept points run from oldest to newest, so they are read backwards. The decrement inside the
    // condition lets an unsigned index stop after 0.
    for (size_t i = kept.size(); i-- > 0;) {
      points.push_back(kept[i].Position);
      widths.push_back(trail->WidthAt(kept[i].Age));
      colors.push_back(trail->ColorAt(kept[i].Age));
    }
    for (size_t i = 0; i < points.size(); ++i) {
      // Spaced by point count, not by distance: five points get 0, 0.25, 0.5, 0.75 and 1. A lone
      // point gets 0 instead of 0 / 0 and is then dropped by add.
      along.push_back(points.size() > 1 ? static_cast<float>(i) / static_cast<float>(points.size() - 1) : 0.0f);
    }
    add(trail->SharedMaterial(), trail->SortingOrder());
  }

  for (const LineRenderer* line : registry.Lines()) {
    if (!line->IsEnabled() || line->IsDestroying() || !line->Object().IsActiveInHierarchy()) continue;
    if (line->PositionCount() < 2) continue;
    clearPoints();
    float length = 0.0f;
    for (int i = 0; i < line->PositionCount(); ++i) {
      points.push_back(line->WorldPosition(i));
      if (i > 0) length += glm::distance(points[points.size() - 2], points.back());
      // Holds the distance travelled so far; the loop below turns it into a fraction of the whole
      // length.
      along.push_back(length);
    }
    const float last = static_cast<float>(points.size() - 1);
    for (size_t i = 0; i < points.size(); ++i) {
      // Points at distances 0, 1 and 4 get 0, 0.25 and 1, so width and color change evenly along
      // the line however its points are spaced. A line whose points all coincide is spaced by
      // index instead; last is at least 1 here because shorter lines were skipped.
      along[i] = length > 1e-6f ? along[i] / length : static_cast<float>(i) / last;
      widths.push_back(line->StartWidth() + (line->EndWidth() - line->StartWidth()) * along[i]);
      colors.push_back(line->StartColor() + (line->EndColor() - line->StartColor()) * along[i]);
    }
    add(line->SharedMaterial(), line->SortingOrder());
  }

  for (size_t gi = 0; gi < groupCount; ++gi) {
    const LineGroup& g = groups[gi];
    // The pool holds pointers to meshes, so it can grow without moving the meshes that batches
    // already refer to.
    if (_ribbonsUsed == _ribbons.size()) _ribbons.push_back(std::make_unique<Mesh>());
    Mesh& mesh = *_ribbons[_ribbonsUsed++];
    mesh.Clear();
    mesh.SetVertices(g.Ribbons.Vertices);
    mesh.SetNormals(g.Ribbons.Normals);
    mesh.SetUVs(g.Ribbons.Uvs);
    mesh.SetColors(g.Ribbons.Colors);
    mesh.SetTriangles(g.Ribbons.Indices);
    MeshBatch& batch = plan.Meshes.emplace_back();
    batch.Geometry = &mesh;
    batch.SubMesh = 0;
    batch.Program = g.Program;
    batch.Queue = g.Queue;
    batch.SortingOrder = g.SortingOrder;
    batch.ReceiveShadows = false;
    // Values holds the program's ordinary properties first and its instanced ones after them, as
    // add pushed them; this is where the two parts meet.
    const size_t own = g.Program->Properties.size();
    batch.Properties.assign(g.Values.begin(), g.Values.begin() + static_cast<std::ptrdiff_t>(own));
    // The points are already in world space, so the single instance uses the identity.
    batch.Main.push_back(MeshInstance{glm::mat4(1.0f)});
    for (size_t k = 0; k < g.Program->InstanceProperties.size(); ++k) {
      const ShaderValue& v = g.Values[own + k];
      for (int slot = 0; slot < g.Program->InstanceProperties[k].Slots(); ++slot) batch.InstanceValues.push_back(v.Value[slot]);
    }
    batch.ViewDepth = g.Far;
    batch.NearDepth = g.Near;
  }
}

// Gives each visible instanced renderer a batch of its own, without merging it with others and
// without testing its instances against the view. The mesh, the material and the sub-mesh number
// are used unchecked, so this relies on IsVisible being false when any of them is unusable.
void FrameBuilder::BatchInstancedRenderers(const RenderRegistry& registry, FramePlan& plan) {
  const ViewSetup& view = plan.View;
  for (const InstancedMeshRenderer* renderer : registry.InstancedRenderers()) {
    if (!renderer->IsVisible()) continue;
    const Mesh& mesh = *renderer->GetMesh();
    if (mesh.SubMeshes()[static_cast<size_t>(renderer->SubMesh())].IndexCount == 0) continue;
    const Material& material = *renderer->GetMaterial();
    const ShaderDefinition& program = _shaders.Find(material.Shader());
    const MaterialPropertyBlock& block = renderer->PropertyBlock();
    MeshBatch& batch = plan.Meshes.emplace_back();
    batch.Geometry = &mesh;
    batch.SubMesh = renderer->SubMesh();
    batch.Program = &program;
    batch.Queue = material.RenderQueue();
    batch.SortingOrder = renderer->SortingOrder();
    batch.ReceiveShadows = renderer->ReceiveShadows();
    for (const ShaderProperty& p : program.Properties) batch.Properties.push_back(ResolveValue(block, material, p));
    const std::vector<glm::mat4>& matrices = renderer->Matrices();
    batch.Main.resize(matrices.size());
    float nearDepth = 1e30f, farDepth = -1e30f;
    for (size_t i = 0; i < matrices.size(); ++i) {
      batch.Main[i].Model = matrices[i];
      // The fourth column of the matrix is the instance's origin, which stands for its depth; the
      // size of the mesh is not counted.
      const float depth = glm::dot(glm::vec3(matrices[i][3]) - view.CameraPosition, view.CameraForward);
      nearDepth = std::min(nearDepth, depth);
      farDepth = std::max(farDepth, depth);
    }
    batch.NearDepth = nearDepth;
    batch.ViewDepth = farDepth;
    // Instance values, property by property, then interleaved instance by instance.
    const size_t slots = static_cast<size_t>(program.InstanceSlots());
    // Three instances of two slots need six entries, and slot 1 of instance 2 is at 2 * 2 + 1 = 5.
    batch.InstanceValues.resize(matrices.size() * slots);
    size_t slot = 0;
    for (const ShaderProperty& p : program.InstanceProperties) {
      const ShaderValue shared = ResolveValue(block, material, p);
      const std::vector<glm::vec4>* perInstance = renderer->FindInstanceValues(p.Name);
      // A list shorter than the matrices is allowed: the instances beyond it take the shared
      // value, and surplus entries are ignored.
      const size_t given = perInstance ? std::min(perInstance->size(), matrices.size()) : 0;
      for (int s = 0; s < p.Slots(); ++s) {
        for (size_t i = 0; i < matrices.size(); ++i) {
          // A renderer's list has one vec4 for each instance, so it fills the first slot of a
          // property; further slots take the shared value.
          batch.InstanceValues[i * slots + slot + static_cast<size_t>(s)] =
              s == 0 && i < given ? (*perInstance)[i] : shared.Value[s];
        }
      }
      slot += static_cast<size_t>(p.Slots());
    }
  }
}

// Joins particles of different effects that share a texture and a queue. Each effect's tint is
// multiplied into its particles' colors, so effects with different tints can still share a batch.
void FrameBuilder::GatherParticles(const RenderRegistry& registry, FramePlan& plan) {
  std::map<std::pair<const Texture2D*, int>, size_t> index;
  for (const ParticleSystem* effect : registry.ParticleSystems()) {
    if (!effect->IsEnabled() || effect->IsDestroying() || !effect->Object().IsActiveInHierarchy()) continue;
    // Brings the effect up to the present: it does no work in the frame but when it is looked at.
    const std::span<const Particle> particles = effect->Particles();
    if (particles.empty()) continue;
    const Material* material = effect->SharedMaterial();
    const Texture2D* map = material ? material->FindTexture("_BaseMap").value_or(nullptr) : nullptr;
    const Color tint = material ? material->FindColor("_BaseColor").value_or(Color(1.0f)) : Color(1.0f);
    // Particles are drawn at queue 3000 or later: a material at 2000 is raised to 3000, while one
    // at 3100 keeps its place.
    const int queue = material && material->RenderQueue() >= 3000 ? material->RenderQueue() : 3000;
    auto [it, added] = index.try_emplace({map, queue}, plan.Particles.size());
    if (added) plan.Particles.push_back(ParticleBatch{map, queue, {}});
    ParticleBatch& batch = plan.Particles[it->second];
    // Sizes grow with the effect's scale, as pooled effects are scaled to the cell they burst from.
    const float scale = glm::length(glm::vec3(effect->GetTransform().LocalToWorldMatrix()[0]));
    for (const Particle& p : particles) {
      batch.Particles.push_back({effect->WorldPosition(p), p.Size * scale, p.StartColor * tint});
    }
  }
}

// Puts the batches in drawing order and lists their textures. It reorders plan.Meshes, so
// positions stored in _batchIndex no longer hold after it.
void FrameBuilder::SortBatches(FramePlan& plan) {
  const ViewSetup& view = plan.View;
  std::stable_sort(plan.Meshes.begin(), plan.Meshes.end(), [](const MeshBatch& a, const MeshBatch& b) {
    if (a.Transparent() != b.Transparent()) return !a.Transparent();
    if (a.Queue != b.Queue) return a.Queue < b.Queue;
    if (a.SortingOrder != b.SortingOrder) return a.SortingOrder < b.SortingOrder;
    // Transparent batches go from far to near by their farthest instance, because blending depends
    // on what is already behind. Others go from near to far by their nearest instance, so that
    // depth testing can discard hidden pixels early; the program's index settles ties, which saves
    // switches.
    if (a.Transparent()) return a.ViewDepth > b.ViewDepth;
    if (a.NearDepth != b.NearDepth) return a.NearDepth < b.NearDepth;
    return a.Program->Index < b.Program->Index;
  });
  const auto depthOf = [&](const glm::mat4& model) {
    return glm::dot(glm::vec3(model[3]) - view.CameraPosition, view.CameraForward);
  };
  for (MeshBatch& batch : plan.Meshes) {
    for (const ShaderValue& v : batch.Properties) AddTexture(v.Texture, plan);
    if (!batch.Transparent() || batch.Main.size() < 2) continue;
    // Far to near, each instance with its own values.
    const size_t slots = static_cast<size_t>(batch.Program->InstanceSlots());
    std::vector<size_t> order(batch.Main.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Indices are sorted instead of the instances, so that Main and InstanceValues can be
    // rearranged by the same order.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return depthOf(batch.Main[a].Model) > depthOf(batch.Main[b].Model);
    });
    std::vector<MeshInstance> instances;
    std::vector<glm::vec4> values;
    instances.reserve(order.size());
    values.reserve(batch.InstanceValues.size());
    for (size_t i : order) {
      instances.push_back(batch.Main[i]);
      // With 3 slots, instance 2 owns values 6 to 8. They must move with their instance, or it
      // would be drawn with another's values.
      const auto first = batch.InstanceValues.begin() + static_cast<std::ptrdiff_t>(i * slots);
      values.insert(values.end(), first, first + static_cast<std::ptrdiff_t>(slots));
    }
    batch.Main.swap(instances);
    batch.InstanceValues.swap(values);
  }

  std::stable_sort(plan.Particles.begin(), plan.Particles.end(),
                   [](const ParticleBatch& a, const ParticleBatch& b) { return a.Queue < b.Queue; });
  for (ParticleBatch& batch : plan.Particles) {
    AddTexture(batch.BaseMap, plan);
    // Far to near across all effects in the batch; particles at equal depth may come out in either
    // order, as this sort is not stable.
    std::sort(batch.Particles.begin(), batch.Particles.end(),
              [&](const ParticleInstance& a, const ParticleInstance& b) {
                return glm::dot(a.Position - view.CameraPosition, view.CameraForward) >
                       glm::dot(b.Position - view.CameraPosition, view.CameraForward);
              });
  }
}

// Writes all visible labels as world-space quads into one draw, which works because they share the
// font's atlas. Sorting the labels beforehand is what gives correct blending inside that draw.
void FrameBuilder::LayOutWorldText(const RenderRegistry& registry, const Frustum& viewFrustum, FramePlan& plan) {
  const ViewSetup& view = plan.View;
  struct Label {
    const WorldTextLabel* Text;
    float Depth;
  };
  std::vector<Label> labels;
  for (const WorldTextLabel* label : registry.Labels()) {
    if (!label->IsEnabled() || label->IsDestroying() || !label->Object().IsActiveInHierarchy()) continue;
    if (label->Text().empty() || label->Alpha() <= 0.0f) continue;
    const glm::vec3 p = label->GetTransform().Position();
    // A rough reach that allows one font size for each byte of text, scaled by the object: 5 bytes
    // at size 0.5 and scale 2 give 5. Bytes are never fewer than characters in UTF-8, so accented
    // text makes the reach larger, not smaller.
    const float radius = label->FontSize() * static_cast<float>(label->Text().size()) *
                         glm::length(glm::vec3(label->GetTransform().LocalToWorldMatrix()[0]));
    if (!Intersects(viewFrustum, p, glm::vec3(radius))) continue;
    labels.push_back({label, glm::dot(p - view.CameraPosition, view.CameraForward)});
  }
  // The font is asked for only when a label is in view, so a scene without text never loads it
  // here.
  if (labels.empty() || !EnsureFont()) return;
  // Far to near; labels at the same depth keep the order they woke in.
  std::stable_sort(labels.begin(), labels.end(), [](const Label& a, const Label& b) { return a.Depth > b.Depth; });
  const int firstQuad = static_cast<int>(plan.WorldTextVertices.size() / 4);
  for (const Label& l : labels) {
    const TextLayout layout = _font->Layout(l.Text->Text(), 0.5f);
    const glm::mat4 model = l.Text->GetTransform().LocalToWorldMatrix();
    const float size = l.Text->FontSize();
    // A layout hangs down from its top-left corner, and this moves its middle onto the object's
    // origin. For a block of size (4, 2) the origin is (-2, 1), so the text spans x from -2 to 2
    // and y from 1 down to -1.
    const glm::vec2 origin(-layout.Size.x * 0.5f, layout.Size.y * 0.5f);
    const Color color = l.Text->GetColor();
    for (const GlyphQuad& g : layout.Glyphs) {
      const glm::vec2 lo = (origin + g.Min) * size;
      const glm::vec2 hi = (origin + g.Max) * size;
      const auto at = [&](float x, float y) { return glm::vec3(model * glm::vec4(x, y, 0.0f, 1.0f)); };
      // Corners run lower left, lower right, upper right, upper left. The interface quads use the
      // same order, and both count four vertices to a quad.
      plan.WorldTextVertices.push_back({at(lo.x, lo.y), {g.UvMin.x, g.UvMin.y}, color});
      plan.WorldTextVertices.push_back({at(hi.x, lo.y), {g.UvMax.x, g.UvMin.y}, color});
      plan.WorldTextVertices.push_back({at(hi.x, hi.y), {g.UvMax.x, g.UvMax.y}, color});
      plan.WorldTextVertices.push_back({at(lo.x, hi.y), {g.UvMin.x, g.UvMax.y}, color});
    }
  }
  const int quads = static_cast<int>(plan.WorldTextVertices.size() / 4) - firstQuad;
  if (quads > 0) {
    plan.WorldText.push_back({&_font->Atlas(), firstQuad, quads});
    plan.Glyphs += quads;
    AddTexture(&_font->Atlas(), plan);
  }
}

// Lays out the canvases in drawing order, gathers their quads into runs of one texture, and writes
// the runs out at the end. Without an event system or canvases the plan gets no interface.
void FrameBuilder::CollectInterface(const Scene& scene, glm::ivec2 screen, FramePlan& plan) {
  const PointerEventSystem* events = scene.GetSystem<PointerEventSystem>();
  if (!events) return;
  const std::vector<Canvas*> canvases = events->CanvasesInDrawOrder();
  if (canvases.empty()) return;
  const glm::vec2 pixels(static_cast<float>(screen.x), static_cast<float>(screen.y));
  const AssetStore& assets = scene.GetRuntime().Assets;
  // Needed even when there is no text, because images without a sprite are drawn from the atlas's
  // white block.
  const bool haveFont = EnsureFont();

  _interfaceQuads.clear();
  _interfaceRuns.clear();
  // A quad joins the latest run of its texture unless a quad drawn since (in a later run)
  // overlaps it: moved back past quads it does not touch, it blends into the same pixels.
  const auto quad = [&](const Texture2D* texture, glm::vec2 lo, glm::vec2 hi, glm::vec2 uvLo, glm::vec2 uvHi,
                        const glm::vec4& color) {
    auto& v = _interfaceQuads;
    // The box is put in order with min and max, since the overlap tests need lo below hi, while
    // the vertices keep the corners as given. First is taken before the four vertices are added.
    const InterfaceQuad q{glm::min(lo, hi), glm::max(lo, hi), v.size()};
    v.push_back({{lo.x, lo.y, 0.0f}, {uvLo.x, uvLo.y}, color});
    v.push_back({{hi.x, lo.y, 0.0f}, {uvHi.x, uvLo.y}, color});
    v.push_back({{hi.x, hi.y, 0.0f}, {uvHi.x, uvHi.y}, color});
    v.push_back({{lo.x, hi.y, 0.0f}, {uvLo.x, uvHi.y}, color});
    InterfaceRun* target = nullptr;
    // Searches from the latest run backwards. After an icon and then a caption, a second icon
    // beside the caption passes the caption's run and joins the first icon, so two draws serve for
    // three quads. If it overlapped the caption, the search would stop there and a new run would
    // begin, keeping the icon on top.
    for (auto run = _interfaceRuns.rbegin(); run != _interfaceRuns.rend(); ++run) {
      if (run->Texture == texture) {
        target = &*run;
        break;
      }
      // The run's box is a cheap first check. It also covers gaps between its quads, so a hit
      // there is confirmed against the quads themselves.
      const bool blocked = Overlap(run->Lo, run->Hi, q.Lo, q.Hi) &&
                           std::any_of(run->Quads.begin(), run->Quads.end(), [&](const InterfaceQuad& o) {
                             return Overlap(o.Lo, o.Hi, q.Lo, q.Hi);
                           });
      if (blocked) break;
    }
    if (!target) {
      target = &_interfaceRuns.emplace_back(InterfaceRun{texture, q.Lo, q.Hi, {}});
      AddTexture(texture, plan);
    }
    // The box must grow with each quad, or a later quad could be moved back past one that it
    // covers.
    target->Lo = glm::min(target->Lo, q.Lo);
    target->Hi = glm::max(target->Hi, q.Hi);
    target->Quads.push_back(q);
  };

  // Draws an element's image first and its text second, so the text lies on top. unitPixels is the
  // number of screen pixels to one layout unit and scales the font size.
  const auto drawElement = [&](const SceneObject& object, const ScreenRect& rect, float unitPixels) {
    if (const UIImage* image = object.GetComponent<UIImage>();
        image && image->IsEnabled() && image->Color().a > 0.0f) {
      const Texture2D* sprite = _sprites.Get(assets, image->Sprite());
      if (sprite) {
        quad(sprite, rect.Min, rect.Max, {0.0f, 0.0f}, {1.0f, 1.0f}, image->Color());
      } else if (haveFont) {
        // Both texture corners are the same point of the white block, so the rectangle shows its
        // plain color and can share a run with text.
        quad(&_font->Atlas(), rect.Min, rect.Max, _font->WhiteUv(), _font->WhiteUv(), image->Color());
      }
    }
    const UIText* text = object.GetComponent<UIText>();
    if (!haveFont || !text || !text->IsEnabled() || text->Text().empty() || text->Color().a <= 0.0f) return;
    // Alignment counts three columns to a row, starting at the upper left. A value of 5 gives
    // column 2 and row 1: ax is 1, so right, in the middle row.
    const int align = static_cast<int>(text->Alignment());
    const float ax = static_cast<float>(align % 3) * 0.5f;
    const int row = align / 3;  // 0 upper, 1 middle, 2 lower
    const TextLayout layout = _font->Layout(text->Text(), ax);
    const float px = text->FontSize() * unitPixels;
    const glm::vec2 block = layout.Size * px;
    // ax shares out the free width: a block of 80 in a rect of 200 starts 0, 60 or 120 pixels from
    // the left edge. Text wider than its rect sticks out by the same rule.
    const float left = rect.Min.x + (rect.Width() - block.x) * ax;
    // Screen y grows upward and the layout hangs from its top edge, so the lower row has to start
    // one block height above the rect's bottom.
    const float top = row == 0   ? rect.Max.y
                      : row == 1 ? rect.Center().y + block.y * 0.5f
                                 : rect.Min.y + block.y;
    for (const GlyphQuad& g : layout.Glyphs) {
      quad(&_font->Atlas(), glm::vec2(left, top) + g.Min * px, glm::vec2(left, top) + g.Max * px, g.UvMin,
           g.UvMax, text->Color());
    }
    plan.Glyphs += static_cast<int>(layout.Glyphs.size());
  };

  for (const Canvas* canvas : canvases) {
    const SceneObject& root = canvas->Object();
    if (!root.IsActiveInHierarchy()) continue;
    const LayoutSpace space = canvas->RootSpaceFor(pixels);
    // An element on the canvas's own object covers the canvas.
    drawElement(root,
                ScreenRect{Apply(space.ToScreen, space.Rect.Min), Apply(space.ToScreen, space.Rect.Max)},
                space.ToScreen.Scale.y);
    // A struct, because a lambda cannot call itself by name and the walk has to recurse.
    struct Walker {
      const decltype(drawElement)& Draw;
      void Children(const SceneObject& parent, const LayoutSpace& space) const {
        for (const Transform* child : parent.GetTransform().Children()) {
          const SceneObject& object = child->Object();
          // Checking the object's own flag is enough, since the walk reaches it only through
          // active parents and the root was checked in the hierarchy.
          if (!object.IsActiveSelf() || object.IsDestroying()) continue;
          // A nested canvas is a layer of its own, drawn in its own turn.
          if (const Canvas* nested = object.GetComponent<Canvas>(); nested && nested->IsEnabled()) continue;
          const UIRect* rect = object.GetComponent<UIRect>();
          if (!rect) {
            // An object without a UIRect draws nothing itself, but its children are placed as
            // though they belonged to its parent.
            Children(object, space);
            continue;
          }
          const UIRect::Placement placement = rect->PlaceIn(space);
          // A parent is drawn before its children and siblings in their order, so later elements
          // cover earlier ones. The quad helper keeps that result when it joins runs.
          Draw(object, placement.Screen, placement.Children.ToScreen.Scale.y);
          Children(object, placement.Children);
        }
      }
    };
    Walker{drawElement}.Children(root, space);
  }

  // Copies the quads out run by run, so that each run's vertices are contiguous and one draw
  // covers them. The start is counted in quads: with 24 vertices already written, the next run
  // begins at quad 6.
  auto& out = plan.InterfaceVertices;
  for (const InterfaceRun& run : _interfaceRuns) {
    plan.Interface.push_back(
        {run.Texture, static_cast<int>(out.size() / 4), static_cast<int>(run.Quads.size())});
    for (const InterfaceQuad& q : run.Quads) {
      // Quads were stored in the order they were drawn, and First finds one's four vertices there:
      // a First of 8 copies vertices 8 to 11.
      const auto first = _interfaceQuads.begin() + static_cast<std::ptrdiff_t>(q.First);
      out.insert(out.end(), first, first + 4);
    }
  }
}

}  // namespace engine
