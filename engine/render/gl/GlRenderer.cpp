/*
 * Draws one scene per frame with OpenGL: a CPU-side plan is built, its textures, meshes,
 * instances, bones and quads are uploaded, and then the views of render textures are drawn,
 * followed by the screen's view and the interface. The passes read the plan through _pass and the
 * byte or element offsets that UploadStreams left for that same view, so _pass must be set and the
 * streams uploaded before a shadow or scene pass runs. GPU copies of meshes and textures are
 * cached by object address, refreshed when their content changes and dropped in EndFrame after
 * going unused. A frame runs BeginFrame, RenderScene, EndFrame, with the GL context current
 * throughout.
 */
#include "engine/render/gl/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"
#include "engine/render/Mesh.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture2D.h"

namespace engine {

namespace {

constexpr int kVertexFloats = 12;   // position 3, normal 3, uv 2, colour 4
constexpr int kModelFloats = 16;    // an instance's model matrix, before its property values
constexpr int kParticleFloats = 8;  // position 3 + size, colour 4
constexpr GLuint kModelAttrib = kModelAttribute;
constexpr GLuint kInstanceValueAttrib = kInstanceValueAttribute;
// A skinned vertex's bones: four indices (uint32) then four weights (float).
constexpr GLsizei kBoneVertexBytes = 4 * sizeof(std::uint32_t) + 4 * sizeof(float);
// The shadow map's unit and the bone palette's, above every unit a material's textures take.
constexpr int kShadowUnit = 15;
constexpr int kBoneUnit = 14;
// A material's textures take units 0 to 13, so binding them leaves the bone palette on 14 and the
// shadow map on 15 in place for the whole pass.
constexpr int kMaterialUnits = kBoneUnit;
// Bones a row of the bone palette, three texels each (Skinning.glsl reads it so); GL 3.3
// guarantees textures of 1024 x 1024.
constexpr int kPaletteRowBones = 256;
// 256 bones at three texels each make a row 768 texels wide, within the guaranteed 1024.
constexpr int kPaletteWidth = kPaletteRowBones * 3;

// With a buffer bound, GL reads the pointer argument of attribute and index calls as a byte offset
// into that buffer; this makes the cast in one place.
const void* Offset(size_t bytes) {
  return reinterpret_cast<const void*>(bytes);
}

// Floats of one instance in the instance stream: its model matrix, `slots` vec4 of property
// values and, skinned, its first bone.
size_t InstanceFloats(int slots, bool skinned) {
  // With one property slot and skinning this gives 16 + 4 + 1 = 21 floats. AppendInstances must
  // write exactly this many per instance, since the attribute stride is computed from it.
  return static_cast<size_t>(kModelFloats + 4 * slots + (skinned ? 1 : 0));
}

// Points the instance attributes of the bound vertex array at a run of instances that starts
// `base` bytes into the bound instance buffer. Attributes 13 to 15 are instance values for a
// program with that many slots and a skinned draw's bones otherwise (per vertex from the mesh's
// bone buffer, set by the caller, and the instance's first bone); when disabled they read their
// constant values, which place a rigid draw of a skinned program by the palette's identity.
void SetInstanceAttributes(size_t base, int slots, bool skinned) {
  // For one slot and skinning the stride is 21 * 4 = 84 bytes: the matrix at 0, the slot at 64 and
  // the bone offset at 80, each counted from `base`.
  const auto stride = static_cast<GLsizei>(InstanceFloats(slots, skinned) * sizeof(float));
  // Visits every model and value attribute, not just those in use, because a vertex array
  // remembers its last layout: a program with fewer slots drawing the same mesh would otherwise
  // keep reading arrays that an earlier draw enabled.
  for (GLuint i = 0; i < 4 + static_cast<GLuint>(kMaxInstanceSlots); ++i) {
    const GLuint attrib = kModelAttrib + i;
    if (skinned && attrib >= kBoneIndexAttribute) continue;
    if (i >= 4 + static_cast<GLuint>(slots)) {
      glDisableVertexAttribArray(attrib);
      continue;
    }
    glEnableVertexAttribArray(attrib);
    // Set again on each call because the same attribute may have been fed per vertex (divisor 0)
    // by an earlier draw of this mesh, as a bone weight or a further texture-coordinate set.
    glVertexAttribDivisor(attrib, 1);
    glVertexAttribPointer(attrib, 4, GL_FLOAT, GL_FALSE, stride, Offset(base + i * 4 * sizeof(float)));
  }
  if (skinned) {
    glEnableVertexAttribArray(kBoneOffsetAttribute);
    glVertexAttribDivisor(kBoneOffsetAttribute, 1);
    glVertexAttribPointer(kBoneOffsetAttribute, 1, GL_FLOAT, GL_FALSE, stride,
                          Offset(base + (static_cast<size_t>(kModelFloats) + 4 * static_cast<size_t>(slots)) * sizeof(float)));
  }
}

// Writes instances in the layout that SetInstanceAttributes reads: matrix, slots, then the bone
// offset if skinned. `values` must hold `slots` entries per instance, in instance order: with two
// slots, instance 3 takes values[6] and values[7]. With zero slots it is not read, so shadow
// batches pass an empty list.
void AppendInstances(const std::vector<MeshInstance>& instances, const std::vector<glm::vec4>& values,
                     int slots, bool skinned, std::vector<float>& out) {
  for (size_t i = 0; i < instances.size(); ++i) {
    const float* m = glm::value_ptr(instances[i].Model);
    out.insert(out.end(), m, m + 16);
    for (int k = 0; k < slots; ++k) {
      const glm::vec4& v = values[i * static_cast<size_t>(slots) + static_cast<size_t>(k)];
      out.insert(out.end(), {v.x, v.y, v.z, v.w});
    }
    // Exact as a float: the palette holds far fewer than 2^24 bones.
    if (skinned) out.push_back(static_cast<float>(instances[i].BoneOffset));
  }
}

// Reads a whole shader source in binary mode, so its bytes arrive unchanged. `definition` serves
// the error message alone: it names the file that asked for the missing source.
std::string ReadSource(const std::filesystem::path& file, const std::filesystem::path& definition) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ShaderError(definition.string() + ": cannot open the shader source " + file.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

// Needs a current GL context, as it compiles programs and creates objects. The dialect comes first
// because both the float filtering check and the program builds depend on it. Throws when a shader
// source cannot be opened or the shadow map's framebuffer is incomplete.
GlRenderer::GlRenderer(const std::filesystem::path& shaderDir, std::filesystem::path fontPath)
    : _dialect(CurrentShaderDialect()), _builder(shaderDir, std::move(fontPath)) {
  _floatLinear = _dialect == ShaderDialect::Core330 || epoxy_has_gl_extension("GL_OES_texture_float_linear");
  CreatePrograms(shaderDir);
  CreateStaticGeometry();
  // A single white texel, what BindTexture falls back to for a null texture. Multiplying by it
  // changes nothing, so untextured draws need no separate path.
  _white = GlObject::Make(GlObject::Kind::Texture);
  glBindTexture(GL_TEXTURE_2D, _white.Id());
  const std::uint8_t white[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // A one-texel map gives the shadow unit a real depth texture with comparison enabled from the
  // start, so DrawScenePass has something to bind even when the preset has shadows switched off.
  EnsureShadowMap(1);
}

GlRenderer::~GlRenderer() = default;

// Builds the fixed programs and sets the samplers that stay the same. A sampler's unit is stored
// in the program object, so setting it once here lasts as long as the program does.
void GlRenderer::CreatePrograms(const std::filesystem::path& dir) {
  _shadowProgram = ShaderProgram::FromFiles(dir / "Shadow.vert", dir / "Shadow.frag", _dialect);
  // The shadow pass of skinned casters: the same depth program placing vertices by their bones.
  _skinnedShadowProgram = ShaderProgram::FromSources(
      ReadSource(dir / "Skinning.glsl", dir / "Shadow.vert") + "\n" + ReadSource(dir / "Shadow.vert", dir / "Shadow.vert"),
      ReadSource(dir / "Shadow.frag", dir / "Shadow.frag"), _dialect, {"SKINNED"},
      (dir / "Skinning.glsl").string() + " + Shadow.vert");
  _skinnedShadowProgram.Use();
  glUniform1i(_skinnedShadowProgram.Uniform("uBones"), kBoneUnit);
  _particleProgram = ShaderProgram::FromFiles(dir / "Particle.vert", dir / "Particle.frag", _dialect);
  _spriteProgram = ShaderProgram::FromFiles(dir / "Sprite.vert", dir / "Sprite.frag", _dialect);
  _particleProgram.Use();
  glUniform1i(_particleProgram.Uniform("uBaseMap"), 0);
  _spriteProgram.Use();
  glUniform1i(_spriteProgram.Uniform("uTexture"), 0);
  glUseProgram(0);
  // The default mesh program now, so a broken install fails at start rather than mid-game.
  ProgramFor(_builder.Shaders().Find(ShaderLibrary::kDefaultShader), true);
}

// Returns the program for a definition and shadow choice, compiling it on first use; a definition
// has at most two variants. The key holds the definition's address, so the definitions must stay
// where they are while the cache lives. The programs are held by unique_ptr, so the returned
// reference survives later insertions. If a build throws, nothing is cached and the next call
// tries again.
GlRenderer::MeshProgram& GlRenderer::ProgramFor(const ShaderDefinition& definition, bool receiveShadows) {
  auto it = _programs.find({&definition, receiveShadows});
  if (it != _programs.end()) return *it->second;
  const std::filesystem::path& dir = _builder.Shaders().Folder();
  std::string vertex, fragment;
  for (const std::string& file : definition.VertexSources) vertex += ReadSource(dir / file, definition.File) + "\n";
  for (const std::string& file : definition.FragmentSources)
    fragment += ReadSource(dir / file, definition.File) + "\n";
  // Instanced properties arrive at the attributes of the same name, from 8 on in the listed order.
  std::vector<std::pair<std::string, GLuint>> attributes;
  // Locations advance by each property's slot count: a one-slot property at 8 and a two-slot one
  // at 9 put the third at 11. UploadStreams writes the values in this same order, so the two must
  // change together.
  GLuint location = kInstanceValueAttrib;
  for (const ShaderProperty& p : definition.InstanceProperties) {
    attributes.emplace_back(p.Name, location);
    location += static_cast<GLuint>(p.Slots());
  }
  for (size_t i = 0; i < definition.UVChannels.size(); ++i) {
    attributes.emplace_back(definition.UVChannels[i].Name, static_cast<GLuint>(definition.UVChannelAttribute(i)));
  }
  // Both defines select code at compile time: SKINNED follows the definition, while
  // RECEIVE_SHADOWS follows the caller's choice and is why that flag is part of the cache key.
  std::vector<std::string> defines = definition.Defines;
  if (definition.Skinned) defines.emplace_back("SKINNED");
  if (receiveShadows) defines.emplace_back("RECEIVE_SHADOWS");
  auto program = std::make_unique<MeshProgram>();
  program->Program =
      ShaderProgram::FromSources(vertex, fragment, _dialect, defines, definition.File.string(), attributes);
  const ShaderProgram& gl = program->Program;
  gl.Use();
  // Locations and Units run parallel to definition.Properties, and BindProperties indexes them by
  // the same k. Texture properties take units 0, 1, 2 and so on in listed order; other types store
  // -1. For a texture, a float and a texture, Units is 0, -1, 1.
  int unit = 0;
  for (const ShaderProperty& p : definition.Properties) {
    program->Locations.push_back(gl.Uniform(p.Name.c_str()));
    program->Units.push_back(p.Type == ShaderPropertyType::Texture ? unit : -1);
    if (p.Type == ShaderPropertyType::Texture) {
      // The fifteenth texture property would get unit 14, which holds the bone palette, so it is
      // refused here rather than left to overwrite the palette's binding.
      if (unit >= kMaterialUnits) {
        throw ShaderError(definition.File.string() + ": more than " + std::to_string(kMaterialUnits) +
                          " texture properties");
      }
      glUniform1i(program->Locations.back(), unit++);
    }
  }
  glUniform1i(gl.Uniform("uShadowMap"), kShadowUnit);
  glUniform1i(gl.Uniform("uBones"), kBoneUnit);
  glUseProgram(0);
  return *_programs.emplace(ProgramKey{&definition, receiveShadows}, std::move(program)).first->second;
}

void GlRenderer::CreateStaticGeometry() {
  _instanceBuffer = GlObject::Make(GlObject::Kind::Buffer);
  // What attributes 13 to 15 read when no array feeds them (a rigid draw of a skinned program):
  // bone 0 of the palette, the identity, with all the weight. Context state, set once.
  glVertexAttribI4ui(kBoneIndexAttribute, 0, 0, 0, 0);
  glVertexAttrib4f(kBoneWeightAttribute, 1.0f, 0.0f, 0.0f, 0.0f);
  // The w of 1 has no part in placing the draw: the attribute is fed as a single float, so its x,
  // 0, is the bone offset that rigid draws read.
  glVertexAttrib4f(kBoneOffsetAttribute, 0.0f, 0.0f, 0.0f, 1.0f);
  _bonePalette = GlObject::Make(GlObject::Kind::Texture);
  _particleBuffer = GlObject::Make(GlObject::Kind::Buffer);
  _spriteBuffer = GlObject::Make(GlObject::Kind::Buffer);
  _spriteIndices = GlObject::Make(GlObject::Kind::Buffer);

  // Particles: one quad, instanced.
  _particleVao = GlObject::Make(GlObject::Kind::VertexArray);
  _particleCorners = GlObject::Make(GlObject::Kind::Buffer);
  _particleIndices = GlObject::Make(GlObject::Kind::Buffer);
  glBindVertexArray(_particleVao.Id());
  // The corners are centred on the origin with sides of length 1, and the two triangles share the
  // diagonal from corner 0 to corner 2.
  const float corners[8] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
  const std::uint32_t quad[6] = {0, 1, 2, 0, 2, 3};
  glBindBuffer(GL_ARRAY_BUFFER, _particleCorners.Id());
  glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), Offset(0));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _particleIndices.Id());
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, _particleBuffer.Id());
  // The pointers for these two are left out here because DrawParticles sets them per batch: each
  // batch starts at a different byte of the shared particle buffer.
  for (GLuint a = 1; a <= 2; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }

  // Text and interface quads: a stream of vertices and a shared list of quad indices.
  _spriteVao = GlObject::Make(GlObject::Kind::VertexArray);
  glBindVertexArray(_spriteVao.Id());
  glBindBuffer(GL_ARRAY_BUFFER, _spriteBuffer.Id());
  constexpr GLsizei stride = sizeof(SpriteVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(SpriteVertex, Position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(SpriteVertex, Uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, Offset(offsetof(SpriteVertex, Color)));
  // The index buffer binding is part of the vertex array, so it is made while _spriteVao is bound.
  // The buffer has no contents yet; UploadStreams fills it once there are quads to draw.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _spriteIndices.Id());
  glBindVertexArray(0);
}

glm::ivec2 GlRenderer::RenderSize() const {
  const float s = std::clamp(_preset.RenderScale, 0.01f, 1.0f);
  return {std::max(1, static_cast<int>(std::lround(static_cast<float>(_screen.x) * s))),
          std::max(1, static_cast<int>(std::lround(static_cast<float>(_screen.y) * s)))};
}

// Records the size and no more; targets follow at the next RenderScene through EnsureTargets. A
// side of 0, as a minimised window may report, becomes 1.
void GlRenderer::Resize(int width, int height) {
  _screen = {std::max(width, 1), std::max(height, 1)};
}

// Takes effect at the next RenderScene, which reads the preset for the target size, the sample
// count and the shadow resolution.
void GlRenderer::SetPreset(const RenderPreset& preset) {
  _preset = preset;
}

// Replaces `target` with a new framebuffer of renderbuffers. They can be blitted from but not
// sampled, which is enough here. Colour and depth must get the same sample count, or the
// framebuffer is incomplete. The new framebuffer is left bound, so callers bind their own before
// drawing.
void GlRenderer::MakeTarget(Target& target, glm::ivec2 size, int samples, bool depth) {
  // Assigning an empty Target deletes the old objects before new storage is allocated, so both
  // sizes are not held at once.
  target = Target{};
  target.Size = size;
  target.Samples = samples;
  target.Framebuffer = GlObject::Make(GlObject::Kind::Framebuffer);
  target.Color = GlObject::Make(GlObject::Kind::Renderbuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, target.Framebuffer.Id());
  glBindRenderbuffer(GL_RENDERBUFFER, target.Color.Id());
  if (samples > 1) {
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, size.x, size.y);
  } else {
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
  }
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target.Color.Id());
  if (depth) {
    target.Depth = GlObject::Make(GlObject::Kind::Renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, target.Depth.Id());
    if (samples > 1) {
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, size.x, size.y);
    } else {
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target.Depth.Id());
  }
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    throw std::runtime_error("GlRenderer: an offscreen target of " + std::to_string(size.x) + "x" +
                             std::to_string(size.y) + " with " + std::to_string(samples) +
                             " samples is not complete");
  }
}

// Decides which offscreen images this frame needs, reallocating on a change of size or sample
// count. At full scale without multisampling there are none and the scene goes straight to the
// window; RenderScene recognises that case by the empty _sceneTarget. The requested sample count
// is capped at what the driver supports.
void GlRenderer::EnsureTargets() {
  GLint maxSamples = 1;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  const int samples = std::min(EffectiveMsaa(_preset.MsaaSamples), std::max(1, static_cast<int>(maxSamples)));
  const glm::ivec2 render = RenderSize();
  const bool direct = render == _screen && samples == 1;
  if (direct) {
    _sceneTarget = Target{};
  } else if (_sceneTarget.Size != render || _sceneTarget.Samples != samples) {
    MakeTarget(_sceneTarget, render, samples, true);
  }
  // A multisampled blit cannot scale, so a scene that is both multisampled and smaller than the
  // screen needs a single-sample copy between. With 4 samples at 960 x 540 on a 1920 x 1080 screen
  // both targets exist; at full scale the scene target alone does.
  const bool needResolve = samples > 1 && render != _screen;
  if (!needResolve) {
    _resolveTarget = Target{};
  } else if (_resolveTarget.Size != render) {
    MakeTarget(_resolveTarget, render, 1, false);
  }
}

// Makes the depth texture and its framebuffer, unless the resolution is the current one. One map
// serves all views in turn: each shadow pass clears and refills it before that view's scene is
// drawn.
void GlRenderer::EnsureShadowMap(int resolution) {
  resolution = std::max(resolution, 1);
  if (resolution == _shadowResolution) return;
  _shadowResolution = resolution;
  _shadowDepth = GlObject::Make(GlObject::Kind::Texture);
  glBindTexture(GL_TEXTURE_2D, _shadowDepth.Id());
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, resolution, resolution, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // Comparison mode makes a shadow sampler return the outcome of the depth test instead of the
  // stored depth; with linear filtering the hardware may blend the outcomes of neighbouring
  // texels, which softens the edge.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  _shadowFramebuffer = GlObject::Make(GlObject::Kind::Framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, _shadowFramebuffer.Id());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _shadowDepth.Id(), 0);
  // The framebuffer has no colour attachment, so drawing to and reading from colour are turned
  // off; desktop GL 3.3 may otherwise treat it as incomplete.
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    throw std::runtime_error("GlRenderer: the shadow map of " + std::to_string(resolution) +
                             " texels is not complete");
  }
  // An empty map reads as "lit" everywhere until the first shadow pass writes it.
  glClear(GL_DEPTH_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Starts the counters anew and advances the frame number that MeshFor stamps on meshes and
// EndFrame measures their age by.
void GlRenderer::BeginFrame() {
  _stats = FrameStats{};
  ++_frame;
}

namespace {

// The GL description of a texel format: how it is stored and how its texels travel.
struct GlTexelFormat {
  GLint Internal;
  GLenum Format;
  GLenum Type;
};

GlTexelFormat GlFormatOf(TextureFormat format) {
  switch (format) {
    case TextureFormat::RGBA8:
      return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
    case TextureFormat::RGBA16F:
      return {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT};
    case TextureFormat::RGBA32F:
      return {GL_RGBA32F, GL_RGBA, GL_FLOAT};
  }
  // Reached for a value outside the enumerators; it also gives every path a return value.
  return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
}

}  // namespace

bool GlRenderer::Filterable(TextureFormat format) const {
  // OpenGL ES 3.0 samples 32-bit float textures only with nearest filtering unless the driver
  // offers linear filtering of them; a linear filter there makes the texture incomplete, and it
  // would read as black. Desktop OpenGL filters every format.
  return format != TextureFormat::RGBA32F || _dialect != ShaderDialect::Es300 || _floatLinear;
}

void GlRenderer::UploadTextures() {
  // Covers every texture the plan samples, including those of the target views and the targets
  // themselves, so later passes find their textures in the cache and bind them without uploading.
  for (const Texture2D* texture : _plan.Textures) SyncTexture(*texture);
}

// Brings the GPU copy of one texture up to date and returns its cache entry. The upload tracker
// says whether the whole image, a rectangle or nothing has to travel. The texture is left bound on
// whichever unit is active, so a pass must bind its own textures afterwards.
GlRenderer::GpuTexture& GlRenderer::SyncTexture(const Texture2D& texture) {
  const UploadDecision d = _uploads.Check(texture);
  auto [it, added] = _textures.try_emplace(&texture);
  GpuTexture& gpu = it->second;
  if (added || !gpu.Texture) gpu.Texture = GlObject::Make(GlObject::Kind::Texture);
  glBindTexture(GL_TEXTURE_2D, gpu.Texture.Id());
  if (d.Needed) {
    ++_stats.TextureUploads;
    _stats.UploadedTexels += static_cast<std::int64_t>(d.Region.Width) * d.Region.Height;
    const GlTexelFormat format = GlFormatOf(texture.Format());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // A new entry has no storage yet, so it takes the full path even when the tracker names a mere
    // rectangle; glTexSubImage2D needs storage to write into.
    if (d.Full || added) {
      glTexImage2D(GL_TEXTURE_2D, 0, format.Internal, texture.Width(), texture.Height(), 0, format.Format,
                   format.Type, texture.TexelData());
      added = true;
    } else {
      // Only the changed rectangle travels: the rows are read out of the whole image in place.
      glPixelStorei(GL_UNPACK_ROW_LENGTH, texture.Width());
      // For a change of 16 x 8 texels at (64, 32) in a 2048-wide image, GL steps 2048 texels per
      // row, skips 32 rows and 64 texels, and reads 128 texels. The three settings are global and
      // go back to 0 below, because the other uploads expect tightly packed rows.
      glPixelStorei(GL_UNPACK_SKIP_PIXELS, d.Region.X);
      glPixelStorei(GL_UNPACK_SKIP_ROWS, d.Region.Y);
      glTexSubImage2D(GL_TEXTURE_2D, 0, d.Region.X, d.Region.Y, d.Region.Width, d.Region.Height, format.Format,
                      format.Type, texture.TexelData());
      glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
      glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
      glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    }
  }
  // `added` is also true after a full upload, so filtering is worked out again when the format may
  // have changed. There are no mipmaps, hence a minifying filter without them: GL's default one
  // would leave the texture incomplete.
  if (added || gpu.Filter != texture.Filter() || gpu.Wrap != texture.Wrap()) {
    gpu.Filter = texture.Filter();
    gpu.Wrap = texture.Wrap();
    const bool linear = gpu.Filter == FilterMode::Bilinear && Filterable(texture.Format());
    const GLint filter = linear ? GL_LINEAR : GL_NEAREST;
    const GLint wrap = gpu.Wrap == WrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  }
  return gpu;
}

// Gives a render texture's cache entry a framebuffer on first use. The texture must have been
// through SyncTexture before, as the attachment needs storage. False means its view is to be
// skipped; TargetFailed remembers that, so neither the attempt nor the error message repeats for
// the same entry.
bool GlRenderer::EnsureTargetFramebuffer(const RenderTexture& texture, GpuTexture& gpu) {
  if (gpu.Framebuffer) return true;
  if (gpu.TargetFailed) return false;
  gpu.Framebuffer = GlObject::Make(GlObject::Kind::Framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, gpu.Framebuffer.Id());
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gpu.Texture.Id(), 0);
  if (texture.HasDepth()) {
    gpu.Depth = GlObject::Make(GlObject::Kind::Renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, gpu.Depth.Id());
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, texture.Width(), texture.Height());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, gpu.Depth.Id());
  }
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status == GL_FRAMEBUFFER_COMPLETE) return true;
  // Float colour buffers are optional on OpenGL ES 3.0 (EXT_color_buffer_float): a device without
  // them cannot draw into this texture. Said once; the texture keeps its uploaded texels.
  char code[16];
  std::snprintf(code, sizeof(code), "0x%x", static_cast<unsigned>(status));
  Log::Error("[GlRenderer.RenderTexture] render texture '" + texture.Name() + "' (" +
             std::to_string(texture.Width()) + "x" + std::to_string(texture.Height()) + " " +
             TextureFormatName(texture.Format()) + ") cannot be drawn into on this device (framebuffer status " +
             code + "); its cameras are skipped");
  gpu.Framebuffer.Reset();
  gpu.Depth.Reset();
  gpu.TargetFailed = true;
  return false;
}

// Reads a region back as floats, row by row from region.Y upwards; an RGBA8 byte of 51 becomes
// 0.2. The texture is synced first, so pending CPU changes are included. The call waits for the
// GPU to finish drawing into the texture. An empty region returns an empty list. The previous read
// framebuffer is bound again on both paths that changed it.
std::vector<glm::vec4> GlRenderer::ReadTexels(const RenderTexture& texture, const TextureRegion& region) {
  GpuTexture& gpu = SyncTexture(texture);
  std::vector<glm::vec4> values(static_cast<size_t>(region.Width) * static_cast<size_t>(region.Height));
  if (values.empty()) return values;
  GLint previous = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  // A texture that cannot be drawn into can still be read through a framebuffer on most devices;
  // where even that fails, its CPU texels are what it holds.
  GlObject scratch;
  GLuint framebuffer = gpu.Framebuffer.Id();
  if (!framebuffer) {
    scratch = GlObject::Make(GlObject::Kind::Framebuffer);
    framebuffer = scratch.Id();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gpu.Texture.Id(), 0);
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    // Walks the region in the order glReadPixels fills its output, so callers get the same layout
    // from either path.
    size_t i = 0;
    for (int y = region.Y; y < region.Y + region.Height; ++y) {
      for (int x = region.X; x < region.X + region.Width; ++x) values[i++] = texture.GetTexel(x, y);
    }
    return values;
  }
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  if (texture.Format() == TextureFormat::RGBA8) {
    std::vector<std::uint8_t> bytes(values.size() * 4);
    glReadPixels(region.X, region.Y, region.Width, region.Height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    for (size_t i = 0; i < values.size(); ++i) {
      values[i] = glm::vec4(bytes[i * 4], bytes[i * 4 + 1], bytes[i * 4 + 2], bytes[i * 4 + 3]) / 255.0f;
    }
  } else {
    // Halves read as floats: every half is one, and RGBA with FLOAT is the read every float
    // colour buffer supports, on OpenGL ES too.
    glReadPixels(region.X, region.Y, region.Width, region.Height, GL_RGBA, GL_FLOAT, values.data());
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
  return values;
}

// Drops the tracker's record together with the GPU copy. Both must go: with the record left
// behind, a later sync could find nothing to upload for a texture name that has no storage yet.
// Deleting the entry deletes GL objects, so the context must be current.
void GlRenderer::Forget(const RenderTexture& texture) {
  _uploads.Forget(texture);
  _textures.erase(&texture);
}

// Draws each camera view that has a target texture, running the same steps as the screen's view:
// meshes, streams, shadows, scene. The views share one set of stream buffers and one shadow map,
// so each has to be uploaded and drawn before the next begins. A view whose texture is not cached
// or cannot be drawn into is skipped.
void GlRenderer::DrawTargetViews() {
  for (const FramePlan& view : _plan.TargetViews) {
    const RenderTexture& target = *view.View.Target;
    auto it = _textures.find(&target);
    if (it == _textures.end() || !EnsureTargetFramebuffer(target, it->second)) continue;
    _pass = &view;
    // A new number per view tells DrawScenePass that the matrices and light values stored in each
    // program belong to an earlier view.
    ++_passCount;
    for (const MeshBatch& b : view.Meshes) MeshFor(*b.Geometry);
    for (const ShadowBatch& b : view.Shadows) MeshFor(*b.Geometry);
    UploadStreams();
    if (view.View.HasShadows) DrawShadowPass();
    glBindFramebuffer(GL_FRAMEBUFFER, it->second.Framebuffer.Id());
    glViewport(0, 0, target.Width(), target.Height());
    const glm::vec4 bg = view.View.Background;
    glClearColor(bg.r, bg.g, bg.b, bg.a);
    // Clearing depth obeys the depth mask, so writes must be on here or the old depths would
    // remain.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | (target.HasDepth() ? GL_DEPTH_BUFFER_BIT : 0));
    // Without a depth buffer the depth test passes everything: draws land in plan order.
    DrawScenePass();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  _pass = &_plan;
}

// Returns the GPU copy of a mesh, uploading it when it is new or its version changed, and marks it
// as used this frame so that EndFrame keeps it. RenderScene and DrawTargetViews call it for all
// batches ahead of drawing; DrawInstanced calls it again and normally gets the cached entry back.
// An upload leaves the mesh's vertex array bound.
GlRenderer::GpuMesh& GlRenderer::MeshFor(const Mesh& mesh) {
  auto [it, added] = _meshes.try_emplace(&mesh);
  GpuMesh& gpu = it->second;
  gpu.LastUsed = _frame;
  // A version is never given twice (MeshVersion), so the same one at the same address is the same
  // content, even when the mesh uploaded before was freed and another made where it stood.
  if (!added && gpu.Version == mesh.Version()) return gpu;
  // The vertex array and buffers are made once and survive later versions: new content goes into
  // the same buffer names, so the attribute pointers set here stay valid.
  if (!gpu.Vao) {
    gpu.Vao = GlObject::Make(GlObject::Kind::VertexArray);
    gpu.Vertices = GlObject::Make(GlObject::Kind::Buffer);
    gpu.Indices = GlObject::Make(GlObject::Kind::Buffer);
    glBindVertexArray(gpu.Vao.Id());
    glBindBuffer(GL_ARRAY_BUFFER, gpu.Vertices.Id());
    constexpr GLsizei stride = kVertexFloats * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, Offset(0));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, Offset(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, Offset(6 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, Offset(8 * sizeof(float)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.Indices.Id());
    for (GLuint i = 0; i < 4 + static_cast<GLuint>(kMaxInstanceSlots); ++i) glVertexAttribDivisor(kModelAttrib + i, 1);
  }
  // Lists the mesh leaves empty get defaults: facing the camera, untextured, white.
  const size_t n = mesh.Vertices().size();
  // A list counts when it has one entry per vertex; one of any other length is replaced by the
  // default as a whole, which also keeps the loop below from reading past its end.
  const bool hasN = mesh.Normals().size() == n, hasUv = mesh.UVs().size() == n,
             hasC = mesh.Colors().size() == n;
  std::vector<float> interleaved(n * kVertexFloats);
  for (size_t i = 0; i < n; ++i) {
    float* v = &interleaved[i * kVertexFloats];
    const glm::vec3 p = mesh.Vertices()[i];
    const glm::vec3 nn = hasN ? mesh.Normals()[i] : glm::vec3(0.0f, 0.0f, -1.0f);
    const glm::vec2 uv = hasUv ? mesh.UVs()[i] : glm::vec2(0.0f);
    const glm::vec4 c = hasC ? mesh.Colors()[i] : glm::vec4(1.0f);
    const float values[kVertexFloats] = {p.x, p.y, p.z, nn.x, nn.y, nn.z, uv.x, uv.y, c.r, c.g, c.b, c.a};
    std::memcpy(v, values, sizeof(values));
  }
  // Further texture-coordinate sets follow the interleaved block, one after another.
  gpu.ChannelOffsets.fill(0);
  for (int channel = 1; channel < Mesh::kUVChannels; ++channel) {
    const std::vector<glm::vec4>& uvs = mesh.UVChannel(channel);
    if (n == 0 || uvs.size() != n) continue;
    // An offset of 0 means "no such set" to DrawInstanced. No real set can have it, since the
    // interleaved block comes first: with 100 vertices that block is 100 * 12 * 4 = 4800 bytes, so
    // the first further set starts at 4800 and, at 16 bytes a vertex, the next at 6400.
    gpu.ChannelOffsets[static_cast<size_t>(channel)] = interleaved.size() * sizeof(float);
    interleaved.insert(interleaved.end(), &uvs[0].x, &uvs[0].x + 4 * n);
  }
  // Bound before the index upload because the element buffer binding belongs to the vertex array:
  // with another one bound, the indices would land in that mesh's buffer.
  glBindVertexArray(gpu.Vao.Id());
  glBindBuffer(GL_ARRAY_BUFFER, gpu.Vertices.Id());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)),
               interleaved.data(), GL_STATIC_DRAW);
  const auto indices = mesh.Triangles(-1);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size_bytes()), indices.data(),
               GL_STATIC_DRAW);
  // Bones in a buffer of their own, which skinned draws point attributes 13 and 14 at.
  if (mesh.HasBoneWeights() && mesh.BoneWeights().size() == n) {
    if (!gpu.Bones) gpu.Bones = GlObject::Make(GlObject::Kind::Buffer);
    std::vector<std::uint8_t> bones(n * static_cast<size_t>(kBoneVertexBytes));
    for (size_t i = 0; i < n; ++i) {
      const glm::uvec4 index = mesh.BoneIndices()[i];
      const glm::vec4 weight = mesh.BoneWeights()[i];
      const std::uint32_t indexValues[4] = {index.x, index.y, index.z, index.w};
      // Indices and weights share a 32-byte record, 16 bytes each, matching the offsets that
      // DrawInstanced passes. The indices stay integers, to be read with glVertexAttribIPointer
      // and not converted to float.
      std::memcpy(&bones[i * kBoneVertexBytes], indexValues, sizeof(indexValues));
      std::memcpy(&bones[i * kBoneVertexBytes + sizeof(indexValues)], glm::value_ptr(weight), 4 * sizeof(float));
    }
    glBindBuffer(GL_ARRAY_BUFFER, gpu.Bones.Id());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bones.size()), bones.data(), GL_STATIC_DRAW);
  } else {
    // A mesh that lost its bone weights since the last upload gives the old buffer back, rather
    // than keeping bones of another vertex count.
    gpu.Bones = GlObject{};
  }
  gpu.Version = mesh.Version();
  return gpu;
}

// Binds the cached GPU copy to a unit, or the white texel when the texture is null or has no cache
// entry. It does not upload, and it leaves `unit` active.
void GlRenderer::BindTexture(int unit, const Texture2D* texture) {
  glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  GLuint id = _white.Id();
  if (texture) {
    if (auto it = _textures.find(texture); it != _textures.end()) id = it->second.Texture.Id();
  }
  glBindTexture(GL_TEXTURE_2D, id);
}

// Packs everything the current view draws into shared buffers and records where each batch begins.
// It must run after _pass is set and before that view's passes. The buffers are respecified with
// each call, so the driver can hand out fresh storage while earlier draws still read the old.
void GlRenderer::UploadStreams() {
  _instanceData.clear();
  _mainOffsets.assign(_pass->Meshes.size(), 0);
  _shadowOffsets.assign(_pass->Shadows.size(), 0);
  if (_pass->View.HasShadows) {
    for (size_t i = 0; i < _pass->Shadows.size(); ++i) {
      // _shadowOffsets and _mainOffsets hold bytes, because layouts differ from batch to batch and
      // an instance index would not locate a run. Two rigid casters ahead of a batch put it at 2 *
      // 16 * 4 = 128.
      _shadowOffsets[i] = _instanceData.size() * sizeof(float);
      AppendInstances(_pass->Shadows[i].Instances, {}, 0, _pass->Shadows[i].Skinned, _instanceData);
    }
  }
  for (size_t i = 0; i < _pass->Meshes.size(); ++i) {
    const MeshBatch& b = _pass->Meshes[i];
    _mainOffsets[i] = _instanceData.size() * sizeof(float);
    AppendInstances(b.Main, b.InstanceValues, b.Program->InstanceSlots(), b.Skinned, _instanceData);
  }
  UploadBones();
  glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer.Id());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_instanceData.size() * sizeof(float)),
               _instanceData.empty() ? nullptr : _instanceData.data(), GL_STREAM_DRAW);

  _particleData.clear();
  _particleOffsets.clear();
  for (const ParticleBatch& b : _pass->Particles) {
    // Counted in particles, unlike the byte offsets above; DrawParticles multiplies by the stride.
    // After a first batch of 100 particles the second starts at 100, which is byte 3200.
    _particleOffsets.push_back(_particleData.size() / kParticleFloats);
    for (const ParticleInstance& p : b.Particles) {
      _particleData.insert(_particleData.end(), {p.Position.x, p.Position.y, p.Position.z, p.Size, p.Color.r,
                                                 p.Color.g, p.Color.b, p.Color.a});
    }
  }
  glBindBuffer(GL_ARRAY_BUFFER, _particleBuffer.Id());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_particleData.size() * sizeof(float)),
               _particleData.empty() ? nullptr : _particleData.data(), GL_STREAM_DRAW);

  // World text first, then the interface, in one buffer.
  const size_t quads = (_pass->WorldTextVertices.size() + _pass->InterfaceVertices.size()) / 4;
  glBindBuffer(GL_ARRAY_BUFFER, _spriteBuffer.Id());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads * 4 * sizeof(SpriteVertex)), nullptr,
               GL_STREAM_DRAW);
  const size_t worldBytes = _pass->WorldTextVertices.size() * sizeof(SpriteVertex);
  if (worldBytes)
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(worldBytes), _pass->WorldTextVertices.data());
  if (!_pass->InterfaceVertices.empty()) {
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(worldBytes),
                    static_cast<GLsizeiptr>(_pass->InterfaceVertices.size() * sizeof(SpriteVertex)),
                    _pass->InterfaceVertices.data());
  }
  // The index pattern depends on the quad's number alone, so the list is rebuilt only when more
  // quads are needed than it covers, and it at least doubles then. Quad 1 gives 4, 5, 6, 4, 6, 7.
  if (quads > _spriteIndexQuads) {
    _spriteIndexQuads = std::max(quads, _spriteIndexQuads * 2);
    std::vector<std::uint32_t> indices;
    indices.reserve(_spriteIndexQuads * 6);
    for (std::uint32_t q = 0; q < _spriteIndexQuads; ++q) {
      indices.insert(indices.end(), {4 * q, 4 * q + 1, 4 * q + 2, 4 * q, 4 * q + 2, 4 * q + 3});
    }
    // The list is uploaded through the sprite vertex array, since whichever one was bound before
    // would have its own index buffer replaced.
    glBindVertexArray(_spriteVao.Id());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _spriteIndices.Id());
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
  }
}

// Writes the view's skinning matrices into the palette texture and leaves it bound on the bone
// unit, where both the shadow pass and the scene pass read it. The full palette is sent for each
// view, so nothing has to be carried over when the texture is reallocated.
void GlRenderer::UploadBones() {
  // Three texels a bone, the rows of its 3 x 4 matrix, kPaletteRowBones bones a texture row.
  const size_t bones = _pass->Bones.size();
  _boneTexels.resize(bones * 12);
  for (size_t b = 0; b < _pass->Bones.size(); ++b) {
    const glm::mat4& m = _pass->Bones[b];
    float* out = &_boneTexels[b * 12];
    for (int r = 0; r < 3; ++r) {
      // glm indexes by column and then row, so this gathers row r across the four columns. The
      // fourth row, 0 0 0 1 for an affine matrix, is left out: 12 floats a bone instead of 16.
      out[r * 4 + 0] = m[0][r];
      out[r * 4 + 1] = m[1][r];
      out[r * 4 + 2] = m[2][r];
      out[r * 4 + 3] = m[3][r];
    }
  }
  // Rounds up: 600 bones need (600 + 255) / 256 = 3 rows.
  const int rows = static_cast<int>((bones + kPaletteRowBones - 1) / kPaletteRowBones);
  glActiveTexture(GL_TEXTURE0 + kBoneUnit);
  glBindTexture(GL_TEXTURE_2D, _bonePalette.Id());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  if (rows > _paletteRows) {
    // Grown by doubling, so a crowd that grows a little each frame does not reallocate each frame.
    _paletteRows = std::max(rows, _paletteRows * 2);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kPaletteWidth, _paletteRows, 0, GL_RGBA, GL_FLOAT, nullptr);
    // Read with texelFetch only; float textures filter nowhere on OpenGL ES 3.0.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  // The upload is split because the last row is usually partial and the source array ends with the
  // last bone. For 600 bones, two full rows go first, then 88 bones as 264 texels into row 2, read
  // from float 2 * 256 * 12 = 6144 on.
  const int full = static_cast<int>(bones / kPaletteRowBones);
  const int rest = static_cast<int>(bones % kPaletteRowBones);
  if (full > 0)
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kPaletteWidth, full, GL_RGBA, GL_FLOAT, _boneTexels.data());
  if (rest > 0) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, full, rest * 3, 1, GL_RGBA, GL_FLOAT,
                    &_boneTexels[static_cast<size_t>(full) * kPaletteRowBones * 12]);
  }
  glActiveTexture(GL_TEXTURE0);
}

// Draws one index range of a mesh for a run of instances that starts `instanceBytes` into the
// instance buffer. The caller has the program in use and its uniforms set. A skinned draw needs a
// mesh with bone weights, for those create gpu.Bones. `program` may be left null, as the shadow
// pass does, when no further texture-coordinate sets are read.
void GlRenderer::DrawInstanced(const Mesh& mesh, std::uint32_t indexStart, std::uint32_t indexCount,
                               size_t instances, size_t instanceBytes, int slots, bool skinned,
                               const ShaderDefinition* program) {
  GpuMesh& gpu = MeshFor(mesh);
  glBindVertexArray(gpu.Vao.Id());
  if (skinned) {
    glBindBuffer(GL_ARRAY_BUFFER, gpu.Bones.Id());
    glEnableVertexAttribArray(kBoneIndexAttribute);
    glVertexAttribDivisor(kBoneIndexAttribute, 0);
    glVertexAttribIPointer(kBoneIndexAttribute, 4, GL_UNSIGNED_INT, kBoneVertexBytes, Offset(0));
    glEnableVertexAttribArray(kBoneWeightAttribute);
    glVertexAttribDivisor(kBoneWeightAttribute, 0);
    glVertexAttribPointer(kBoneWeightAttribute, 4, GL_FLOAT, GL_FALSE, kBoneVertexBytes,
                          Offset(4 * sizeof(std::uint32_t)));
  }
  glBindBuffer(GL_ARRAY_BUFFER, _instanceBuffer.Id());
  // SetInstanceAttributes points at the bound array buffer, so the instance buffer is bound just
  // before it, after the bone pointers have captured theirs.
  SetInstanceAttributes(instanceBytes, slots, skinned);
  // Follows SetInstanceAttributes on purpose: that call disables the value attributes beyond the
  // program's slots, which would switch off a coordinate set placed on one of them. Divisor 0
  // makes the set advance per vertex again.
  if (program && !program->UVChannels.empty()) {
    glBindBuffer(GL_ARRAY_BUFFER, gpu.Vertices.Id());
    for (size_t i = 0; i < program->UVChannels.size(); ++i) {
      const auto attrib = static_cast<GLuint>(program->UVChannelAttribute(i));
      const size_t offset = gpu.ChannelOffsets[static_cast<size_t>(program->UVChannels[i].Channel)];
      if (offset == 0) {
        // The mesh has no such set: with the array off, each vertex reads the constant zero set
        // here instead of the array of an earlier layout.
        glDisableVertexAttribArray(attrib);
        glVertexAttrib4f(attrib, 0.0f, 0.0f, 0.0f, 0.0f);
        continue;
      }
      glEnableVertexAttribArray(attrib);
      glVertexAttribDivisor(attrib, 0);
      glVertexAttribPointer(attrib, 4, GL_FLOAT, GL_FALSE, 4 * sizeof(float), Offset(offset));
    }
  }
  glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(indexCount), GL_UNSIGNED_INT,
                          Offset(indexStart * sizeof(std::uint32_t)), static_cast<GLsizei>(instances));
  ++_stats.DrawCalls;
  _stats.Triangles += static_cast<std::int64_t>(indexCount / 3) * static_cast<std::int64_t>(instances);
}

// Fills the shared shadow map from the light's point of view for the current view, leaving the
// shadow framebuffer and its viewport in place. The caller has to bind its own target and viewport
// afterwards.
void GlRenderer::DrawShadowPass() {
  glBindFramebuffer(GL_FRAMEBUFFER, _shadowFramebuffer.Id());
  glViewport(0, 0, _shadowResolution, _shadowResolution);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  if (!_pass->View.HasShadows) return;
  // Slope-scaled offset keeps lit surfaces from shadowing themselves.
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 4.0f);
  // Both programs get the light matrix up front, because batches may switch between them in the
  // loop and each program keeps its own uniform values.
  for (const ShaderProgram* program : {&_shadowProgram, &_skinnedShadowProgram}) {
    program->Use();
    glUniformMatrix4fv(program->Uniform("uLightViewProj"), 1, GL_FALSE,
                       glm::value_ptr(_pass->View.LightViewProjection));
  }
  const ShaderProgram* current = nullptr;
  for (size_t i = 0; i < _pass->Shadows.size(); ++i) {
    const ShadowBatch& b = _pass->Shadows[i];
    if (b.Instances.empty()) continue;
    const ShaderProgram* program = b.Skinned ? &_skinnedShadowProgram : &_shadowProgram;
    if (program != current) {
      program->Use();
      current = program;
    }
    DrawInstanced(*b.Geometry, b.IndexStart, b.IndexCount, b.Instances.size(), _shadowOffsets[i], 0, b.Skinned);
    ++_stats.ShadowDrawCalls;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
}

// Draws the current view's meshes, particles and world text into the framebuffer and viewport the
// caller set and cleared. It expects blending and face culling off and depth writes on, and hands
// them back that way, so views can follow one another.
void GlRenderer::DrawScenePass() {
  const ViewSetup& view = _pass->View;
  // A direction of nearly zero length cannot be normalised without dividing by zero, so the light
  // then points straight down.
  const glm::vec3 lightDir = glm::length(_lighting.Direction) > 1e-5f ? glm::normalize(_lighting.Direction)
                                                                      : glm::vec3(0.0f, -1.0f, 0.0f);
  const glm::vec3 lightColor = _lighting.Color * _lighting.Intensity;
  glActiveTexture(GL_TEXTURE0 + kShadowUnit);
  glBindTexture(GL_TEXTURE_2D, _shadowDepth.Id());

  const MeshProgram* current = nullptr;
  // These mirror the GL state on entry, so that state calls are made only when a batch differs
  // from the one before. They are right only as long as the pass starts with both features off.
  bool blending = false;
  bool culling = false;
  for (size_t i = 0; i < _pass->Meshes.size(); ++i) {
    const MeshBatch& b = _pass->Meshes[i];
    if (b.Main.empty()) continue;
    // A batch that receives shadows still takes the plain variant in a view without them, where
    // the map may hold an earlier view's depths.
    MeshProgram& program = ProgramFor(*b.Program, b.ReceiveShadows && view.HasShadows);
    const ShaderProgram& p = program.Program;
    if (&program != current) {
      p.Use();
      current = &program;
      // The view's own inputs, the same for every mesh program, once a view per program.
      if (program.Pass != _passCount) {
        program.Pass = _passCount;
        glUniformMatrix4fv(p.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(view.ViewProjection));
        glUniformMatrix4fv(p.Uniform("uLightViewProj"), 1, GL_FALSE, glm::value_ptr(view.LightViewProjection));
        glUniform3fv(p.Uniform("uLightDir"), 1, glm::value_ptr(lightDir));
        glUniform3fv(p.Uniform("uLightColor"), 1, glm::value_ptr(lightColor));
        glUniform3fv(p.Uniform("uAmbient"), 1, glm::value_ptr(_lighting.Ambient));
        glUniform1f(p.Uniform("uShadowStrength"), view.HasShadows ? _lighting.ShadowStrength : 0.0f);
        // The width of one shadow texel in texture coordinates, 1/2048 for a 2048 map.
        glUniform1f(p.Uniform("uShadowTexel"), 1.0f / static_cast<float>(_shadowResolution));
      }
    }
    if (b.Transparent() != blending) {
      blending = b.Transparent();
      if (blending) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Transparent surfaces are tested against depth but do not write it, so one drawn earlier
        // cannot hide another behind it.
        glDepthMask(GL_FALSE);
      } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
      }
    }
    if (b.Program->CullBackFaces != culling) {
      culling = b.Program->CullBackFaces;
      if (culling) {
        glEnable(GL_CULL_FACE);
      } else {
        glDisable(GL_CULL_FACE);
      }
    }
    // Set for each batch, even when the program stays the same, because batches of one program may
    // differ in these values.
    BindProperties(program, *b.Program, b.Properties);
    glUniform1f(p.Uniform("uOpaque"), b.Transparent() ? 0.0f : 1.0f);
    const SubMesh& sub = b.Geometry->SubMeshes()[static_cast<size_t>(b.SubMesh)];
    DrawInstanced(*b.Geometry, sub.IndexStart, sub.IndexCount, b.Main.size(), _mainOffsets[i],
                  b.Program->InstanceSlots(), b.Skinned, b.Program);
    _stats.Instances += static_cast<int>(b.Main.size());
  }

  glDisable(GL_CULL_FACE);
  // Particles and world text come after all meshes, blended and without depth writes: solid
  // surfaces still hide them through the depth test, but they do not hide each other.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  DrawParticles();
  DrawSprites(_pass->WorldText, 0, view.ViewProjection);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

// Sets a batch's shared property values on the program in use. `values` follows the order of
// definition.Properties, and the loop stops at the shorter of the two lists. A texture needs a
// bind alone, as its sampler was tied to its unit in ProgramFor.
void GlRenderer::BindProperties(const MeshProgram& program, const ShaderDefinition& definition,
                                const std::vector<ShaderValue>& values) {
  for (size_t k = 0; k < values.size() && k < definition.Properties.size(); ++k) {
    const GLint location = program.Locations[k];
    const ShaderValue& v = values[k];
    switch (definition.Properties[k].Type) {
      case ShaderPropertyType::Texture:
        BindTexture(program.Units[k], v.Texture);
        break;
      case ShaderPropertyType::Float:
        glUniform1f(location, v.Value[0].x);
        break;
      case ShaderPropertyType::Int:
        // Numbers travel as floats, so an integer is rounded rather than cut off: 2.9999 gives 3,
        // not 2.
        glUniform1i(location, static_cast<GLint>(std::lround(v.Value[0].x)));
        break;
      case ShaderPropertyType::Vector:
      case ShaderPropertyType::Color:
        glUniform4fv(location, 1, glm::value_ptr(v.Value[0]));
        break;
      case ShaderPropertyType::Matrix:
        glUniformMatrix4fv(location, 1, GL_FALSE, glm::value_ptr(v.Value));
        break;
    }
  }
}

// Draws each particle batch as instances of the unit quad. The camera's right and up vectors go to
// the shader along with each particle's position and size.
void GlRenderer::DrawParticles() {
  if (_pass->Particles.empty()) return;
  const ViewSetup& view = _pass->View;
  _particleProgram.Use();
  glUniformMatrix4fv(_particleProgram.Uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(view.ViewProjection));
  glUniform3fv(_particleProgram.Uniform("uCameraRight"), 1, glm::value_ptr(view.CameraRight));
  glUniform3fv(_particleProgram.Uniform("uCameraUp"), 1, glm::value_ptr(view.CameraUp));
  glBindVertexArray(_particleVao.Id());
  glBindBuffer(GL_ARRAY_BUFFER, _particleBuffer.Id());
  constexpr GLsizei stride = kParticleFloats * sizeof(float);
  for (size_t i = 0; i < _pass->Particles.size(); ++i) {
    const ParticleBatch& b = _pass->Particles[i];
    if (b.Particles.empty()) continue;
    const size_t base = _particleOffsets[i] * stride;
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, Offset(base));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, Offset(base + 4 * sizeof(float)));
    BindTexture(0, b.BaseMap);
    // Tells the shader that the batch has no texture of its own; BindTexture has bound the white
    // texel in that case.
    glUniform1f(_particleProgram.Uniform("uRound"), b.BaseMap ? 0.0f : 1.0f);
    glDrawElementsInstanced(GL_TRIANGLES, 6, GL_UNSIGNED_INT, Offset(0),
                            static_cast<GLsizei>(b.Particles.size()));
    ++_stats.DrawCalls;
    _stats.Triangles += 2 * static_cast<std::int64_t>(b.Particles.size());
    _stats.Particles += static_cast<int>(b.Particles.size());
  }
}

// Draws runs of quads from the shared sprite buffer with one matrix. `quadBase` is the number of
// quads that lie before this list: 0 for world text, the world text's quad count for the
// interface. With 10 world quads, an interface run at quad 3 starts at quad 13, so at index byte
// 13 * 6 * 4 = 312.
void GlRenderer::DrawSprites(const std::vector<SpriteBatch>& runs, int quadBase, const glm::mat4& matrix) {
  if (runs.empty()) return;
  _spriteProgram.Use();
  glUniformMatrix4fv(_spriteProgram.Uniform("uMatrix"), 1, GL_FALSE, glm::value_ptr(matrix));
  glBindVertexArray(_spriteVao.Id());
  for (const SpriteBatch& run : runs) {
    if (run.QuadCount == 0) continue;
    BindTexture(0, run.Texture);
    const size_t first = static_cast<size_t>(quadBase + run.FirstQuad) * 6 * sizeof(std::uint32_t);
    glDrawElements(GL_TRIANGLES, run.QuadCount * 6, GL_UNSIGNED_INT, Offset(first));
    ++_stats.DrawCalls;
    _stats.Triangles += 2 * static_cast<std::int64_t>(run.QuadCount);
  }
}

// Builds and draws the whole frame. The shadow map and targets are sized first, then the plan is
// built and its textures uploaded, since both the target views and the screen's view bind textures
// from the cache. _pass points into _plan, so it holds good until the next Build.
void GlRenderer::RenderScene(const Scene& scene) {
  EnsureTargets();
  const bool shadows = _preset.ShadowMapResolution > 0;
  if (shadows) EnsureShadowMap(_preset.ShadowMapResolution);
  _builder.Build(scene, _screen, shadows, _lighting, _plan);
  _stats.Glyphs = _plan.Glyphs;
  for (const FramePlan& view : _plan.TargetViews) _stats.Glyphs += view.Glyphs;
  UploadTextures();

  // Puts the shared state into what the passes expect on entry, whatever other code did to the
  // context since the last frame.
  glDisable(GL_CULL_FACE);
  // Meshes wind counter-clockwise seen from outside; the view's flip of Z (see Camera::ViewMatrix)
  // mirrors the picture, so on the screen their front faces turn clockwise.
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

  // Render textures first, so that the screen's view samples what they show this frame.
  DrawTargetViews();

  // Streams are uploaded anew for the screen's view because each target view replaced the buffers'
  // contents and offsets with its own.
  _pass = &_plan;
  ++_passCount;
  for (const MeshBatch& b : _plan.Meshes) MeshFor(*b.Geometry);
  for (const ShadowBatch& b : _plan.Shadows) MeshFor(*b.Geometry);
  UploadStreams();
  if (_plan.View.HasShadows) DrawShadowPass();

  // The window's framebuffer: black around the game's area, which the scene then fills.
  const glm::ivec4 area = Area();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // The bars are cleared when the area does not fill the window. A 1280 x 720 area in a 1280 x 800
  // window differs in height, so the window goes black first.
  if (_window.x > 0 && _window.y > 0 && (area.z != _window.x || area.w != _window.y)) {
    glViewport(0, 0, _window.x, _window.y);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  const bool direct = !_sceneTarget.Framebuffer;
  const glm::vec4 bg = _plan.View.HasCamera ? _plan.View.Background : glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
  if (direct) {
    glViewport(area.x, area.y, area.z, area.w);
    // glClear ignores the viewport but obeys the scissor, so the scissor keeps the background
    // colour out of the bars. It is switched off again right after the clear, as it would also cut
    // later clears and blits.
    glEnable(GL_SCISSOR_TEST);
    glScissor(area.x, area.y, area.z, area.w);
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, _sceneTarget.Framebuffer.Id());
    glViewport(0, 0, _sceneTarget.Size.x, _sceneTarget.Size.y);
  }
  glClearColor(bg.r, bg.g, bg.b, 1.0f);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  if (_plan.View.HasCamera) DrawScenePass();

  if (!direct) {
    // Multisampled images resolve at their own size; scaling happens on a single-sample copy.
    const Target* source = &_sceneTarget;
    if (_resolveTarget.Framebuffer) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, _sceneTarget.Framebuffer.Id());
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, _resolveTarget.Framebuffer.Id());
      glBlitFramebuffer(0, 0, _sceneTarget.Size.x, _sceneTarget.Size.y, 0, 0, _resolveTarget.Size.x,
                        _resolveTarget.Size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      source = &_resolveTarget;
    }
    // The draw framebuffer is the window from here on. Linear filtering is used when sizes differ;
    // at equal sizes nearest copies the pixels exactly.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source->Framebuffer.Id());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    const bool scaled = source->Size != glm::ivec2(area.z, area.w);
    glBlitFramebuffer(0, 0, source->Size.x, source->Size.y, area.x, area.y, area.x + area.z, area.y + area.w,
                      GL_COLOR_BUFFER_BIT, scaled ? GL_LINEAR : GL_NEAREST);
  }

  // The interface over everything, at the screen's own resolution.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(area.x, area.y, area.z, area.w);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Maps pixels to the viewport with (0, 0) at the bottom left and y going up. The extent is the
  // screen's size, not the area's, so an interface laid out for the screen scales with the area.
  const glm::mat4 pixels =
      glm::ortho(0.0f, static_cast<float>(_screen.x), 0.0f, static_cast<float>(_screen.y));
  DrawSprites(_plan.Interface, static_cast<int>(_plan.WorldTextVertices.size() / 4), pixels);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glBindVertexArray(0);
}

// Where the game sits in the window, as x, y, width and height. Until SetPresentArea has given a
// window with a positive size, it is the whole screen from the origin.
glm::ivec4 GlRenderer::Area() const {
  return _window.x > 0 && _window.y > 0 ? _presentArea : glm::ivec4(0, 0, _screen.x, _screen.y);
}

// Stores the window's size and the game's rectangle within it, in GL window coordinates with y
// counted from the bottom. Both are read at the next RenderScene and by ReadPixels.
void GlRenderer::SetPresentArea(glm::ivec2 window, glm::ivec4 area) {
  _window = window;
  _presentArea = area;
}

// Frees GPU copies that have not been used lately. The tracker decides for textures, while meshes
// go by their LastUsed frame. Entries are keyed by address and their objects may already be gone,
// so the pointers serve as keys here and are not dereferenced. Erasing deletes GL objects and
// needs the context current.
void GlRenderer::EndFrame() {
  for (const Texture2D* gone : _uploads.EndFrame()) _textures.erase(gone);
  for (auto it = _meshes.begin(); it != _meshes.end();) {
    it = _frame - it->second.LastUsed >= UploadTracker::kEvictAfterFrames ? _meshes.erase(it) : std::next(it);
  }
}

// Returns the window's pixels as RGBA bytes, bottom row first, as GL delivers them. It reads the
// back buffer, whose contents are undefined after a swap, so it belongs between RenderScene and
// the swap.
std::vector<std::uint8_t> GlRenderer::ReadPixels() const {
  std::vector<std::uint8_t> pixels(static_cast<size_t>(_screen.x) * static_cast<size_t>(_screen.y) * 4);
  const glm::ivec4 area = Area();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(area.x, area.y, _screen.x, _screen.y, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

}  // namespace engine
