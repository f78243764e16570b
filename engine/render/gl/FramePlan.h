#pragma once

#include <cstddef>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <optional>
#include <string_view>
#include <vector>

namespace engine {

class Mesh;
class RenderTexture;
class Texture2D;

// What a frame draws, worked out from the scene on the CPU: both renderers execute the same plan,
// which is why their counts agree. Everything here is valid for one frame only: meshes and
// textures are the scene's, observed.

struct ShaderDefinition;

// The value of one shader property for a draw or an instance: the texture for a texture property
// (null: plain white), else the number(s): x for floats and ints, the first column for vectors and
// colours, all of it for a matrix.
struct ShaderValue {
  const Texture2D* Texture = nullptr;
  glm::mat4 Value{0.0f};

  bool operator==(const ShaderValue& o) const { return Texture == o.Texture && Value == o.Value; }
};

// Per instance: where it stands and, in a skinned batch, where its bones start in the plan's
// Bones (its mesh's bone i is Bones[BoneOffset + i]). Its instanced property values are the
// batch's InstanceValues.
struct MeshInstance {
  glm::mat4 Model{1.0f};
  std::uint32_t BoneOffset = 0;
};

// Renderers that draw one sub-mesh with the same program, queue, sorting order, shadow receiving
// and property values become one instanced draw. A program's instanced properties (such as
// _BaseColor) do not split batches: two characters of different colours (own material instances, or
// one material and two property blocks) still share a draw. Properties the program does not read
// are not looked at. Meshes are grouped by content, not by object: renderers that each own a copy
// of the same geometry share a draw (Geometry is then one of the copies). Skinned renderers of one
// mesh share a draw too, each instance with its own bones; they never share one with rigid
// renderers of that mesh.
struct MeshBatch {
  const Mesh* Geometry = nullptr;
  int SubMesh = 0;
  const ShaderDefinition* Program = nullptr;
  // Instances placed by their bones (a skinned renderer, a mesh with bone weights and a program
  // that skins).
  bool Skinned = false;
  int Queue = 2000;
  int SortingOrder = 0;
  bool ReceiveShadows = true;
  // One per Program->Properties, in its order.
  std::vector<ShaderValue> Properties;
  // Instances inside the camera's view.
  std::vector<MeshInstance> Main;
  // Program->InstanceSlots() vec4 per instance, in Main's order.
  std::vector<glm::vec4> InstanceValues;
  // How far along the view its farthest and nearest instances' centres are: transparent batches
  // are drawn far to near by the first, opaque ones near to far by the second (so that what is
  // hidden behind near surfaces fails the depth test before it is shaded).
  float ViewDepth = 0.0f;
  float NearDepth = 0.0f;

  bool Transparent() const { return Queue >= 3000; }
  std::uint32_t TriangleCount() const;
  // The value of the program's property `name`; null when the program has no such property.
  const ShaderValue* Property(std::string_view name) const;
  // The first vec4 of instance `instance`'s value of the instanced property `name`; none when the
  // program has no such instanced property.
  std::optional<glm::vec4> InstanceValue(size_t instance, std::string_view name) const;
};

// The shadow map takes depth only, so a caster's material does not matter there: the casting
// sub-meshes of one geometry that follow each other in its index list are one range, and every
// caster of the same geometry and range is one instanced draw, whatever it wears (skinned casters
// apart from rigid ones, as they take the skinning depth program).
struct ShadowBatch {
  const Mesh* Geometry = nullptr;
  std::uint32_t IndexStart = 0;
  std::uint32_t IndexCount = 0;
  bool Skinned = false;
  // Casters inside the shadow map's box.
  std::vector<MeshInstance> Instances;

  std::uint32_t TriangleCount() const { return IndexCount / 3; }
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

// A run of quads (four vertices each, two triangles) sharing one texture. Interface quads join
// an earlier run of their texture when no quad drawn in between overlaps them (blending then
// gives the same picture), so the runs are as few as the layering allows; world text is one run.
struct SpriteBatch {
  const Texture2D* Texture = nullptr;
  int FirstQuad = 0;
  int QuadCount = 0;
};

struct ViewSetup {
  bool HasCamera = false;
  // The render texture the view draws into; null for the screen.
  const RenderTexture* Target = nullptr;
  glm::mat4 View{1.0f};
  glm::mat4 Projection{1.0f};
  glm::mat4 ViewProjection{1.0f};
  glm::vec3 CameraPosition{0.0f};
  glm::vec3 CameraRight{1.0f, 0.0f, 0.0f};
  glm::vec3 CameraUp{0.0f, 1.0f, 0.0f};
  glm::vec3 CameraForward{0.0f, 0.0f, 1.0f};
  // The screen ignores its alpha; a render texture is cleared to it, alpha included.
  glm::vec4 Background{0.0f, 0.0f, 0.0f, 1.0f};
  bool HasShadows = false;
  glm::mat4 LightViewProjection{1.0f};
};

struct FramePlan {
  // The most bones one view's palette holds (what the GPU copy of it fits in everywhere: 256
  // bones a row of a texture 1024 rows high); past it, skinned renderers draw in their bind pose.
  static constexpr std::size_t kMaxBones = 256 * 1024;

  // The views of cameras with a target texture, drawn before this one in this order, each a plan
  // of its own without interface (and without views of its own).
  std::vector<FramePlan> TargetViews;
  ViewSetup View;
  // Opaque batches by queue and sorting order, then transparent ones far to near.
  std::vector<MeshBatch> Meshes;
  // The shadow pass (empty without shadows).
  std::vector<ShadowBatch> Shadows;
  std::vector<ParticleBatch> Particles;
  // World-space text: quads in WorldText order, all in the font atlas.
  std::vector<SpriteVertex> WorldTextVertices;
  std::vector<SpriteBatch> WorldText;
  // The interface, bottom canvas first, in pixels of the screen.
  std::vector<SpriteVertex> InterfaceVertices;
  std::vector<SpriteBatch> Interface;
  // The skinning matrices of every skinned instance this view draws, one run per instance (in its
  // shadow pass and its main pass alike). Bones[0] is the identity: what rigid draws read.
  std::vector<glm::mat4> Bones;
  // Every texture the plan samples, once each: what may need an upload this frame. The screen's
  // plan lists those of its target views too, and their targets.
  std::vector<const Texture2D*> Textures;
  int Glyphs = 0;
};

}  // namespace engine
