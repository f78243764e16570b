#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/render/Mesh.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/gl/FrameBuilder.h"
#include "engine/render/gl/GlObject.h"
#include "engine/render/gl/Renderer.h"
#include "engine/render/gl/ShaderProgram.h"
#include "engine/render/gl/UploadTracker.h"

namespace engine {

// The OpenGL backend: OpenGL 3.3 core, or OpenGL ES 3.0 with the same shader sources.
//
// A frame: the plan (FrameBuilder) → texture and mesh uploads of what changed → the main light's
// shadow map → the scene into an offscreen target at the preset's render scale and MSAA (or
// straight into the window at scale 1 without MSAA) → resolved and upscaled (bilinear) into the
// window's framebuffer → the canvases on top at the screen's full resolution. The picture is in
// the window's back buffer until the caller swaps (ReadPixels, screenshots read it there).
//
// Requires a current context of one of those versions for its whole life, the same one in every
// call; it must be destroyed before that context. Programs come from the shader definitions of
// `shaderDir` (assets/Shaders, see ShaderLibrary): the default one and the renderer's own (shadow,
// particles, sprites) at construction, any other the first time a batch draws with it. A source
// that does not build throws ShaderError naming the definition.
//
// Cameras with a target texture draw into it before the shadow map and the screen's view (each
// view with its own shadow pass); a render texture's GPU copy is its colour image and, when it has
// one, a depth buffer, kept while the texture lives. A float render texture a device cannot draw
// into (OpenGL ES without EXT_color_buffer_float) is logged once and its cameras skipped.
//
// Textures upload in their own format (RGBA8, RGBA16F as half floats, RGBA32F as floats), so a
// shader samples float textures' values as they were written, outside 0..1 too; on OpenGL ES a
// 32-bit float texture is sampled with nearest filtering unless the driver filters it linearly.
//
// Mesh programs get a material's properties at the uniforms of the same name (textures on units
// 0 and up, in the order the definition lists them), instanced properties at attributes of the
// same name, and the frame's own inputs: uViewProj, uLightViewProj, uLightDir, uLightColor,
// uAmbient, uShadowStrength, uShadowTexel, uShadowMap (unit 15), uOpaque (see Shaders/Lighting.glsl),
// and RECEIVE_SHADOWS defined in the variant drawn for batches that receive shadows. Skinned
// programs are built with SKINNED defined and read the view's bone palette, uBones (unit 14; see
// Shaders/Skinning.glsl); material textures take units 0 to 13.
class GlRenderer final : public Renderer, public RenderTextureDevice {
 public:
  explicit GlRenderer(const std::filesystem::path& shaderDir,
                      std::filesystem::path fontPath = kDefaultFontPath);
  ~GlRenderer() override;
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  void Resize(int width, int height) override;
  void SetPreset(const RenderPreset& preset) override;
  const RenderPreset& Preset() const override { return _preset; }
  void SetLighting(const LightingSettings& lighting) override { _lighting = lighting; }
  void BeginFrame() override;
  void RenderScene(const Scene& scene) override;
  // Ends the frame (releases GPU copies of data unused for a while); the caller swaps buffers.
  void EndFrame() override;
  const FrameStats& Stats() const override { return _stats; }

  // Where the frame goes in the window's framebuffer: `area` (x, y, width, height, the size of the
  // screen) of a `window`-sized framebuffer, the rest cleared to black. Until set, the frame fills
  // the framebuffer's lower-left ScreenSize() pixels.
  void SetPresentArea(glm::ivec2 window, glm::ivec4 area);

  // Builds the program a material's shader name selects now rather than when it first draws
  // (a loading screen's work); throws ShaderError or ShaderDefinitionError as drawing would.
  void Prepare(std::string_view shaderName) {
    for (bool receiveShadows : {false, true}) ProgramFor(_builder.Shaders().Find(shaderName), receiveShadows);
  }

  glm::ivec2 ScreenSize() const { return _screen; }
  // The size the scene is drawn at: the screen times the render scale, at least 1 × 1.
  glm::ivec2 RenderSize() const;
  ShaderDialect Dialect() const { return _dialect; }
  // The frame just drawn, RGBA8, bottom row first, ScreenSize() texels; call it after
  // RenderScene and before the buffers are swapped.
  std::vector<std::uint8_t> ReadPixels() const;

  // Render textures' GPU copies, for Texture2D::ReadPixels; call outside RenderScene.
  std::vector<glm::vec4> ReadTexels(const RenderTexture& texture, const TextureRegion& region) override;
  void Forget(const RenderTexture& texture) override;

 private:
  struct GpuMesh {
    GlObject Vao, Vertices, Indices;
    GlObject Bones;  // a skinned mesh's bone indices and weights; none for a rigid one
    std::uint64_t Version = 0;
    std::int64_t LastUsed = 0;
    // Where each texture-coordinate set beyond 0 starts in Vertices, in bytes; 0 when absent.
    std::array<size_t, Mesh::kUVChannels> ChannelOffsets{};
  };
  struct GpuTexture {
    GlObject Texture;
    FilterMode Filter = FilterMode::Bilinear;
    WrapMode Wrap = WrapMode::Repeat;
    // Render textures drawn into: the framebuffer holding Texture and its depth buffer.
    GlObject Framebuffer, Depth;
    bool TargetFailed = false;
  };
  struct Target {
    GlObject Framebuffer, Color, Depth;
    glm::ivec2 Size{0};
    int Samples = 1;
  };

  void CreatePrograms(const std::filesystem::path& shaderDir);
  void CreateStaticGeometry();
  void EnsureTargets();
  void MakeTarget(Target& target, glm::ivec2 size, int samples, bool depth);
  void EnsureShadowMap(int resolution);
  void UploadTextures();
  // Creates the texture's GPU copy or sends what changed (see UploadTracker) and its sampler state.
  GpuTexture& SyncTexture(const Texture2D& texture);
  // False (logged once) when the device cannot draw into it.
  bool EnsureTargetFramebuffer(const RenderTexture& texture, GpuTexture& gpu);
  void DrawTargetViews();
  // Whether textures of `format` can be sampled with linear filtering on this context.
  bool Filterable(TextureFormat format) const;
  GpuMesh& MeshFor(const Mesh& mesh);
  void BindTexture(int unit, const Texture2D* texture);
  void DrawShadowPass();
  void DrawScenePass();
  // `instances` of the instance stream from `firstInstance` on, drawing an index range of `mesh`.
  // A compiled mesh program: the uniform of each of its definition's properties, and the texture
  // unit of each texture property (-1 for the others).
  struct MeshProgram {
    ShaderProgram Program;
    std::vector<GLint> Locations;
    std::vector<int> Units;
    std::int64_t Pass = -1;  // the view its view inputs were last set for
  };
  // Each definition is built twice: with RECEIVE_SHADOWS defined for batches that take the shadow
  // map, and without.
  MeshProgram& ProgramFor(const ShaderDefinition& definition, bool receiveShadows);
  struct ProgramKey {
    const ShaderDefinition* Definition;
    bool ReceiveShadows;
    bool operator==(const ProgramKey&) const = default;
  };
  struct ProgramKeyHash {
    std::size_t operator()(const ProgramKey& k) const {
      return std::hash<const void*>{}(k.Definition) ^ static_cast<std::size_t>(k.ReceiveShadows);
    }
  };
  void BindProperties(const MeshProgram& program, const ShaderDefinition& definition,
                      const std::vector<ShaderValue>& values);
  // `instances` instances, their data `instanceBytes` into the instance stream with `slots` vec4
  // of property values each, drawing an index range of `mesh`.
  // `skinned`: the instances carry their first bone, and the mesh's bones feed the vertices.
  // `program` (null in the shadow pass) says which texture-coordinate sets to stream per vertex.
  void DrawInstanced(const Mesh& mesh, std::uint32_t indexStart, std::uint32_t indexCount, size_t instances,
                     size_t instanceBytes, int slots, bool skinned, const ShaderDefinition* program = nullptr);
  // The view's bone palette into the bone texture (unit 14), which skinned programs read.
  void UploadBones();
  void DrawParticles();
  void DrawSprites(const std::vector<SpriteBatch>& runs, int quadBase, const glm::mat4& matrix);
  void UploadStreams();

  ShaderDialect _dialect;
  bool _floatLinear = true;
  FrameBuilder _builder;
  FramePlan _plan;
  RenderPreset _preset;
  LightingSettings _lighting;
  glm::ivec2 _screen{540, 1170};
  glm::ivec2 _window{0};
  glm::ivec4 _presentArea{0};
  FrameStats _stats;
  std::int64_t _frame = 0;
  // The view being drawn (the screen's plan or one of its target views), and a count of views
  // drawn, which tells programs when their view inputs are stale.
  const FramePlan* _pass = &_plan;
  std::int64_t _passCount = 0;

  std::unordered_map<ProgramKey, std::unique_ptr<MeshProgram>, ProgramKeyHash> _programs;
  ShaderProgram _shadowProgram, _skinnedShadowProgram, _particleProgram, _spriteProgram;

  UploadTracker _uploads{this};
  std::unordered_map<const Texture2D*, GpuTexture> _textures;
  std::unordered_map<const Mesh*, GpuMesh> _meshes;
  GlObject _white;

  // Per-frame streams: mesh instances (both passes), particles, text and interface vertices.
  GlObject _instanceBuffer, _particleBuffer, _spriteBuffer, _spriteIndices;
  GlObject _particleVao, _particleCorners, _particleIndices, _spriteVao;
  size_t _spriteIndexQuads = 0;
  std::vector<float> _instanceData;
  std::vector<float> _particleData;
  std::vector<size_t> _mainOffsets, _shadowOffsets;  // where each batch's instances start, in bytes
  std::vector<size_t> _particleOffsets;
  // The frame's bone palette: RGBA32F, 256 bones (768 texels) a row, as many rows as it took yet.
  GlObject _bonePalette;
  int _paletteRows = 0;
  std::vector<float> _boneTexels;

  glm::ivec4 Area() const;

  Target _sceneTarget;    // render size, multisampled or not; none when the window's own serves
  Target _resolveTarget;  // render size, single sample, when MSAA and scaling both apply
  GlObject _shadowFramebuffer, _shadowDepth;
  int _shadowResolution = 0;
};

}  // namespace engine
