#pragma once

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <vector>

namespace engine {

class Mesh;
class Texture2D;

// What a frame draws, worked out from the scene on the CPU: both renderers execute the same plan,
// which is why their counts agree. Everything here is valid for one frame only: meshes and
// textures are the scene's, observed.

// The shader programs a material's shader name selects (see FrameBuilder::ShaderFor).
enum class ShaderKind { Lit, Unlit, MineFace, MineWall };

// Per instance: where it stands and its _BaseColor (the property blocks' usual override).
struct MeshInstance {
  glm::mat4 Model{1.0f};
  glm::vec4 Color{1.0f};
};

// Renderers that draw one sub-mesh with the same state become one instanced draw. Everything but
// the model matrix and _BaseColor is part of that state, so two diggers of different colours
// (own material instances, or one material and two property blocks) still share a draw.
struct MeshBatch {
  const Mesh* Geometry = nullptr;
  int SubMesh = 0;
  ShaderKind Shader = ShaderKind::Lit;
  int Queue = 2000;
  int SortingOrder = 0;
  const Texture2D* BaseMap = nullptr;  // null: white
  const Texture2D* MaskMap = nullptr;
  glm::vec4 TilingScale{1.0f, 1.0f, 0.0f, 0.0f};
  int AtlasNum = 1;
  bool CastShadows = true;
  bool ReceiveShadows = true;
  // Instances inside the camera's view, and casters inside the shadow map's box.
  std::vector<MeshInstance> Main;
  std::vector<MeshInstance> Shadow;
  // Transparent batches are drawn far to near by their nearest instance.
  float ViewDepth = 0.0f;

  bool Transparent() const { return Queue >= 3000; }
  std::uint32_t TriangleCount() const;
};

struct ParticleInstance {
  glm::vec3 Position{0.0f};
  float Size = 1.0f;
  glm::vec4 Color{1.0f};
};

// The particles of every effect with the same texture and queue, one instanced draw, far to near.
struct ParticleBatch {
  const Texture2D* BaseMap = nullptr;
  int Queue = 3000;
  std::vector<ParticleInstance> Particles;
};

// A textured, coloured vertex of text and interface quads.
struct SpriteVertex {
  glm::vec3 Position{0.0f};  // world units for world text; pixels (z = 0) for the interface
  glm::vec2 Uv{0.0f};
  glm::vec4 Color{1.0f};
};

// A run of quads (four vertices each, two triangles) sharing one texture.
struct SpriteBatch {
  const Texture2D* Texture = nullptr;
  int FirstQuad = 0;
  int QuadCount = 0;
};

struct ViewSetup {
  bool HasCamera = false;
  glm::mat4 View{1.0f};
  glm::mat4 Projection{1.0f};
  glm::mat4 ViewProjection{1.0f};
  glm::vec3 CameraPosition{0.0f};
  glm::vec3 CameraRight{1.0f, 0.0f, 0.0f};
  glm::vec3 CameraUp{0.0f, 1.0f, 0.0f};
  glm::vec3 CameraForward{0.0f, 0.0f, 1.0f};
  glm::vec4 Background{0.0f, 0.0f, 0.0f, 1.0f};
  bool HasShadows = false;
  glm::mat4 LightViewProjection{1.0f};
};

struct FramePlan {
  ViewSetup View;
  // Opaque batches by queue and sorting order, then transparent ones far to near.
  std::vector<MeshBatch> Meshes;
  std::vector<ParticleBatch> Particles;
  // World-space text: quads in WorldText order, all in the font atlas.
  std::vector<SpriteVertex> WorldTextVertices;
  std::vector<SpriteBatch> WorldText;
  // The interface, bottom canvas first, in pixels of the screen.
  std::vector<SpriteVertex> InterfaceVertices;
  std::vector<SpriteBatch> Interface;
  // Every texture the plan samples, once each: what may need an upload this frame.
  std::vector<const Texture2D*> Textures;
  int Glyphs = 0;
};

}  // namespace engine
