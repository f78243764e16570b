/*
 * Makes and deletes OpenGL names by kind: Make picks the creating call, Reset the matching
 * deleting one, and move assignment frees the held name through Reset before it takes over the
 * other's.
 */
#include "engine/render/gl/GlObject.h"

#include <utility>

namespace engine {

GlObject GlObject::Make(Kind kind) {
  GLuint id = 0;
  switch (kind) {
    case Kind::Buffer:
      glGenBuffers(1, &id);
      break;
    case Kind::VertexArray:
      glGenVertexArrays(1, &id);
      break;
    case Kind::Texture:
      glGenTextures(1, &id);
      break;
    case Kind::Framebuffer:
      glGenFramebuffers(1, &id);
      break;
    case Kind::Renderbuffer:
      glGenRenderbuffers(1, &id);
      break;
    case Kind::Program:
      id = glCreateProgram();
      break;
    case Kind::Shader:
      // Nothing is created here, so the wrapper returned for this kind has id 0 and tests false.
      break;
  }
  return GlObject(kind, id);
}

GlObject& GlObject::operator=(GlObject&& other) noexcept {
  // Moving onto itself must do nothing, or Reset would delete the name being kept.
  if (this != &other) {
    Reset();
    _kind = other._kind;
    _id = std::exchange(other._id, 0);
  }
  return *this;
}

void GlObject::Reset() {
  if (_id == 0) return;
  switch (_kind) {
    case Kind::Buffer:
      glDeleteBuffers(1, &_id);
      break;
    case Kind::VertexArray:
      glDeleteVertexArrays(1, &_id);
      break;
    case Kind::Texture:
      glDeleteTextures(1, &_id);
      break;
    case Kind::Framebuffer:
      glDeleteFramebuffers(1, &_id);
      break;
    case Kind::Renderbuffer:
      glDeleteRenderbuffers(1, &_id);
      break;
    case Kind::Program:
      glDeleteProgram(_id);
      break;
    case Kind::Shader:
      glDeleteShader(_id);
      break;
  }
  // Makes a second Reset, such as the destructor's, return at once.
  _id = 0;
}

}  // namespace engine
