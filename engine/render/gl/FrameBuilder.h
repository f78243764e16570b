#pragma once

#include <array>
#include <filesystem>
#include <glm/mat4x4.hpp>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/AssetStore.h"
#include "engine/render/gl/FontAtlas.h"
#include "engine/render/gl/FramePlan.h"
#include "engine/render/gl/RenderSettings.h"
#include "engine/render/gl/ShaderLibrary.h"
#include "engine/render/gl/SpriteCache.h"

namespace engine {

class Scene;
class Camera;
class MeshRenderer;
class RenderRegistry;
class WorldTextLabel;

// A ribbon's vertex lists, appended to for each line of a group and then set on its mesh.
struct RibbonBuffers {
  std::vector<glm::vec3> Vertices, Normals;
  std::vector<glm::vec2> Uvs;
  std::vector<glm::vec4> Colors;
  std::vector<std::uint32_t> Indices;
  // Empties the lists, keeping their allocations.
  void Clear() {
    Vertices.clear();
    Normals.clear();
    Uvs.clear();
    Colors.clear();
    Indices.clear();
  }
};

// Six planes (a, b, c, d) of a view-projection, inside where a·x + b·y + c·z + d >= 0.
using Frustum = std::array<glm::vec4, 6>;

// Turns a scene into a FramePlan: plans the view of every camera with a target texture (as the
// plan's TargetViews), finds the main camera, culls mesh renderers against its view
// (and casters against the shadow map's box, and only those whose box swept along the light meets
// a renderer in view that receives shadows, where it is in view), groups what can share a draw
// into instanced batches (skinned renderers with their bones gathered into one palette for the
// view), gathers particles, builds ribbons for trails and lines, lays out world and interface
// text, and lists the textures the frame samples.
//
// What shares a draw (see FramePlan.h): renderers of the same geometry (by content, so copies of
// one mesh count as one) and the same state the shader reads; in the shadow pass, every caster of
// the same geometry whatever its materials; all world text; interface quads of one texture that
// the layering lets be drawn together.
//
// A material's shader name selects a program definition of the shader folder (ShaderLibrary), which
// says what properties the program reads; those, resolved block over material over default, are
// the batch's values. Render queues of 3000 and above are transparent (alpha blended, drawn far to
// near, not casting shadows).
//
// The scene's renderers, effects and labels come from its RenderRegistry, not from a walk of the
// scene; those disabled, destroying or on an inactive object are left out.
//
// The font is loaded on the first frame that shows text; a font that cannot be read is logged
// once and text is then left out.
class FrameBuilder {
 public:
  // `shaderDir` holds the shader definitions (see ShaderLibrary).
  explicit FrameBuilder(std::filesystem::path shaderDir = DefaultAssetRoot() / "Shaders",
                        std::filesystem::path fontPath = kDefaultFontPath);
  FrameBuilder(const FrameBuilder&) = delete;
  FrameBuilder& operator=(const FrameBuilder&) = delete;
  ~FrameBuilder();

  // `screen` is the size of the screen in pixels (what the interface is laid out for).
  void Build(const Scene& scene, glm::ivec2 screen, bool shadows, const LightingSettings& lighting,
             FramePlan& plan);

  // Null until text has been drawn once (or when the font failed).
  FontAtlas* Font() const { return _font.get(); }
  // Loads the font now; false (logged) when it cannot be read.
  bool EnsureFont();
  ShaderLibrary& Shaders() { return _shaders; }

 private:
  // A mesh renderer in view, or one that may cast a shadow into it.
  struct Candidate {
    const MeshRenderer* Renderer;
    const Mesh* Geometry;
    glm::mat4 Model;
    glm::vec3 Center;
    glm::vec3 Extents;
    bool InView;
    bool InShadow;
    // Placed by bones: a skinned renderer with matrices and a mesh with bone weights. Its bones
    // join the plan's palette when it is first batched (PlaceBones).
    bool Skinned = false;
    bool BonesPlaced = false;
    std::uint32_t BoneOffset = 0;
  };
  // Where along the view what is in view begins and ends, and the world box around the renderers
  // in view that receive shadows (empty, Lo above Hi, when none does).
  struct ContentRange {
    float Near = 1e30f;
    float Far = 0.0f;
    glm::vec3 ReceiversLo{1e30f};
    glm::vec3 ReceiversHi{-1e30f};
  };
  // How far, and which way, a caster in the shadow map's box can throw its shadow.
  struct ShadowReach {
    glm::vec3 Sweep{0.0f};
  };
  // What makes renderers share a draw (see MeshBatch). State is the interned list of the
  // program's property values.
  struct BatchKey {
    const Mesh* Geometry;
    int SubMesh;
    const ShaderDefinition* Program;
    int Queue;
    int SortingOrder;
    bool ReceiveShadows;
    bool Skinned;
    int State;
    bool operator==(const BatchKey&) const = default;
  };
  struct BatchKeyHash {
    std::size_t operator()(const BatchKey& key) const;
  };

  // Empties the plan's lists (keeping their allocations), not its target views.
  static void Reset(FramePlan& plan);
  void SetupView(const Camera& camera, FramePlan& plan) const;
  ShadowReach SetupShadows(const Camera& camera, const LightingSettings& lighting, const ContentRange& content,
                           FramePlan& plan) const;
  // `shadowCamera` is the main camera when shadows are on, else null. The steps of the scene's
  // part of the plan, in order.
  void CollectScene(const Scene& scene, const Camera* shadowCamera, const LightingSettings& lighting,
                    FramePlan& plan);
  ContentRange GatherCandidates(const RenderRegistry& registry, const Frustum& viewFrustum, bool shadows,
                                const FramePlan& plan);
  void BatchShadowCasters(const Frustum& viewFrustum, const ContentRange& content, const ShadowReach& reach,
                          FramePlan& plan);
  void BatchMeshes(FramePlan& plan);
  // Appends the candidate's bones to the plan's palette once; whether it draws skinned (not when
  // the palette is full).
  bool PlaceBones(Candidate& c, FramePlan& plan);
  // Trails and lines in view, as camera-facing ribbons: those of the same program, queue, sorting
  // order and material values are one mesh, so one draw.
  void BatchLines(const RenderRegistry& registry, const Frustum& viewFrustum, FramePlan& plan);
  // Every visible InstancedMeshRenderer: one batch of its own.
  void BatchInstancedRenderers(const RenderRegistry& registry, FramePlan& plan);
  void GatherParticles(const RenderRegistry& registry, FramePlan& plan);
  void SortBatches(FramePlan& plan);
  void LayOutWorldText(const RenderRegistry& registry, const Frustum& viewFrustum, FramePlan& plan);
  // The id of this list of values in this frame: equal lists, equal ids.
  int InternState(std::vector<ShaderValue>& values);
  void CollectInterface(const Scene& scene, glm::ivec2 screen, FramePlan& plan);
  void AddTexture(const Texture2D* texture, FramePlan& plan);
  // The mesh this frame draws in place of `mesh`: the first one seen with the same content.
  const Mesh* SharedGeometry(const Mesh* mesh);

  // An interface quad's vertices (at First in _interfaceQuads) and the box it covers.
  struct InterfaceQuad {
    glm::vec2 Lo, Hi;
    size_t First;
  };
  struct InterfaceRun {
    const Texture2D* Texture;
    glm::vec2 Lo, Hi;  // around all its quads
    std::vector<InterfaceQuad> Quads;
  };

  ShaderLibrary _shaders;
  std::filesystem::path _fontPath;
  std::unique_ptr<FontAtlas> _font;
  bool _fontFailed = false;
  SpriteCache _sprites;
  std::vector<Candidate> _candidates;
  // Per frame: the batch of each key, and the distinct property value lists by their hash.
  std::unordered_map<BatchKey, size_t, BatchKeyHash> _batchIndex;
  std::vector<std::vector<ShaderValue>> _states;
  std::unordered_map<std::size_t, std::vector<int>> _stateIndex;
  // Per frame: each mesh seen and the mesh drawn for it; the distinct ones by vertex and index count.
  std::unordered_map<const Mesh*, const Mesh*> _sharedGeometry;
  std::unordered_map<std::uint64_t, std::vector<const Mesh*>> _geometryBySize;
  // Programs a skinned renderer was drawn with that do not skin, warned about once each.
  std::vector<const ShaderDefinition*> _unskinnedPrograms;
  bool _paletteFullWarned = false;
  // Ribbon meshes of trails and lines, made as frames need them and kept for the next: each view
  // of a frame takes the next unused ones, since every plan of a frame is built before any draws.
  std::vector<std::unique_ptr<Mesh>> _ribbons;
  size_t _ribbonsUsed = 0;
  // Trails and lines that share a ribbon mesh in a view (see BatchLines), and the points of the
  // one being added; kept for their allocations.
  struct LineGroup {
    const ShaderDefinition* Program = nullptr;
    int Queue = 0;
    int SortingOrder = 0;
    int State = 0;
    std::vector<ShaderValue> Values;  // the program's properties, then its instanced ones
    RibbonBuffers Ribbons;
    float Far = -1e30f;
    float Near = 1e30f;
  };
  std::vector<LineGroup> _lineGroups;
  std::vector<glm::vec3> _linePoints;
  std::vector<float> _lineWidths, _lineAlong;
  std::vector<glm::vec4> _lineColors;
  std::vector<SpriteVertex> _interfaceQuads;
  std::vector<InterfaceRun> _interfaceRuns;
};

}  // namespace engine
