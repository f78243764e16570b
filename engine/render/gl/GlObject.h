#pragma once

#include <epoxy/gl.h>

namespace engine {

// One OpenGL object name, deleted with the wrapper. Move-only; a moved-from wrapper holds 0.
// Every GlObject must die while the context that made it is current (the renderer that owns them
// is destroyed before its window's context).
class GlObject {
 public:
  enum class Kind { Buffer, VertexArray, Texture, Framebuffer, Renderbuffer, Program, Shader };

  GlObject() = default;
  GlObject(Kind kind, GLuint id) : _kind(kind), _id(id) {}
  // A new object of `kind` (shaders need a stage: use the two-argument constructor).
  static GlObject Make(Kind kind);
  GlObject(GlObject&& other) noexcept : _kind(other._kind), _id(other._id) { other._id = 0; }
  GlObject& operator=(GlObject&& other) noexcept;
  GlObject(const GlObject&) = delete;
  GlObject& operator=(const GlObject&) = delete;
  ~GlObject() { Reset(); }

  GLuint Id() const { return _id; }
  explicit operator bool() const { return _id != 0; }
  void Reset();

 private:
  Kind _kind = Kind::Buffer;
  GLuint _id = 0;
};

}  // namespace engine
