#pragma once

#include <filesystem>
#include <glm/mat4x4.hpp>
#include <map>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/gl/FontAtlas.h"
#include "engine/render/gl/FramePlan.h"
#include "engine/render/gl/RenderSettings.h"
#include "engine/render/gl/SpriteCache.h"

namespace engine {

class Scene;
class Camera;
class MeshRenderer;
class ParticleSystem;
class SceneObject;

// Turns a scene into a FramePlan: finds the main camera, culls mesh renderers against its view
// (and casters against the shadow map's box, those out of view only when their box swept along
// the light reaches the view), groups what can share a draw into instanced batches, gathers
// particles, lays out world and interface text, and lists the textures the frame samples.
//
// What shares a draw (see FramePlan.h): renderers of the same geometry (by content, so copies of
// one mesh count as one) and the same state the shader reads; in the shadow pass, every caster of
// the same geometry whatever its materials; all world text; interface quads of one texture that
// the layering lets be drawn together.
//
// Shader names select programs: "Mine/Face" and "Mine/Wall" the mine's, names starting with
// "Unlit" the unlit one, anything else (the empty name included) the lit one. Render queues of
// 3000 and above are transparent (alpha blended, drawn far to near, not casting shadows).
//
// The font is loaded on the first frame that shows text; a font that cannot be read is logged
// once and text is then left out.
class FrameBuilder {
 public:
  explicit FrameBuilder(std::filesystem::path fontPath = kDefaultFontPath);
  FrameBuilder(const FrameBuilder&) = delete;
  FrameBuilder& operator=(const FrameBuilder&) = delete;
  ~FrameBuilder();

  static ShaderKind ShaderFor(std::string_view shaderName);

  // `screen` is the size of the screen in pixels (what the interface is laid out for).
  void Build(const Scene& scene, glm::ivec2 screen, bool shadows, const LightingSettings& lighting,
             FramePlan& plan);

  // Null until text has been drawn once (or when the font failed).
  FontAtlas* Font() const { return _font.get(); }
  // Loads the font now; false (logged) when it cannot be read.
  bool EnsureFont();

 private:
  // A mesh renderer in view, or one that may cast a shadow into it.
  struct Candidate {
    const MeshRenderer* Renderer;
    const Mesh* Geometry;
    glm::mat4 Model;
    glm::vec3 Center;
    glm::vec3 Extents;
    bool InView;
  };

  void SetupView(const Camera& camera, FramePlan& plan) const;
  // `contentNear`, `contentFar`: where along the view what is in view begins and ends.
  // Returns how far along the light a caster in the map's box can be from what it shades.
  float SetupShadows(const Camera& camera, const LightingSettings& lighting, float contentNear,
                     float contentFar, FramePlan& plan) const;
  // `shadowCamera` is the main camera when shadows are on, else null.
  void CollectScene(const Scene& scene, const Camera* shadowCamera, const LightingSettings& lighting,
                    FramePlan& plan);
  void VisitParticles(const ParticleSystem& effect, const SceneObject& object, FramePlan& plan,
                      std::map<std::pair<const Texture2D*, int>, size_t>& index) const;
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

  std::filesystem::path _fontPath;
  std::unique_ptr<FontAtlas> _font;
  bool _fontFailed = false;
  SpriteCache _sprites;
  std::vector<Candidate> _candidates;
  // Per frame: each mesh seen and the mesh drawn for it; the distinct ones by vertex and index count.
  std::unordered_map<const Mesh*, const Mesh*> _sharedGeometry;
  std::unordered_map<std::uint64_t, std::vector<const Mesh*>> _geometryBySize;
  std::vector<SpriteVertex> _interfaceQuads;
  std::vector<InterfaceRun> _interfaceRuns;
};

}  // namespace engine
