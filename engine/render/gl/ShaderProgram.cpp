/*
 * Builds GL programs from shader text and looks up their uniforms. Both stages get the same
 * preamble, are compiled separately and then linked, and any failure is thrown as a ShaderError
 * carrying the GL log. Everything here except reading files and composing the preamble calls GL,
 * so a context must be current.
 */
#include "engine/render/gl/ShaderProgram.h"

#include <fstream>
#include <sstream>

namespace engine {

namespace {

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ShaderError(file.string() + ": cannot open the shader source");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Compiles one stage; `name` only labels the error, next to the stage that failed.
GlObject Compile(GLenum stage, const std::string& source, const std::string& name) {
  GlObject shader(GlObject::Kind::Shader, glCreateShader(stage));
  const char* text = source.c_str();
  glShaderSource(shader.Id(), 1, &text, nullptr);
  glCompileShader(shader.Id());
  GLint ok = GL_FALSE;
  glGetShaderiv(shader.Id(), GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetShaderiv(shader.Id(), GL_INFO_LOG_LENGTH, &length);
    // The length counts the terminating zero and may be 0 when there is no log; at least one
    // character keeps the buffer usable. The message takes log.c_str(), which stops at the first
    // zero and so drops the padding.
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader.Id(), length, nullptr, log.data());
    throw ShaderError(name + ": " + (stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                      " shader does not compile: " + log.c_str());
  }
  return shader;
}

}  // namespace

ShaderDialect CurrentShaderDialect() {
  return epoxy_is_desktop_gl() ? ShaderDialect::Core330 : ShaderDialect::Es300;
}

std::string ShaderPreamble(ShaderDialect dialect, const std::vector<std::string>& defines) {
  // GLSL wants the version line before anything else, so the defines can only follow it. ES gives
  // sampler2DShadow no default precision, nor floats in fragment shaders, so sources that state
  // none need these lines.
  std::string text = dialect == ShaderDialect::Core330 ? "#version 330 core\n"
                                                       : "#version 300 es\n"
                                                         "precision highp float;\n"
                                                         "precision highp int;\n"
                                                         "precision highp sampler2D;\n"
                                                         "precision highp sampler2DShadow;\n";
  for (const std::string& d : defines) text += "#define " + d + " 1\n";
  return text;
}

ShaderProgram ShaderProgram::FromFiles(const std::filesystem::path& vertexFile,
                                       const std::filesystem::path& fragmentFile, ShaderDialect dialect,
                                       const std::vector<std::string>& defines) {
  // No attribute bindings are passed on this path, so locations come from the sources' own layout
  // qualifiers or from the linker.
  return FromSources(ReadFile(vertexFile), ReadFile(fragmentFile), dialect, defines,
                     vertexFile.string() + " + " + fragmentFile.filename().string());
}

ShaderProgram ShaderProgram::FromSources(std::string_view vertexSource, std::string_view fragmentSource,
                                         ShaderDialect dialect, const std::vector<std::string>& defines,
                                         const std::string& name,
                                         const std::vector<std::pair<std::string, GLuint>>& attributes) {
  const std::string preamble = ShaderPreamble(dialect, defines);
  GlObject vs = Compile(GL_VERTEX_SHADER, preamble + std::string(vertexSource), name);
  GlObject fs = Compile(GL_FRAGMENT_SHADER, preamble + std::string(fragmentSource), name);
  ShaderProgram program;
  program._program = GlObject::Make(GlObject::Kind::Program);
  const GLuint id = program._program.Id();
  glAttachShader(id, vs.Id());
  glAttachShader(id, fs.Id());
  // Bindings take effect only at the next link, so they must come before glLinkProgram.
  for (const auto& [attribute, location] : attributes) glBindAttribLocation(id, location, attribute.c_str());
  glLinkProgram(id);
  // The linked program no longer needs its shaders, and GL keeps a deleted shader alive while it
  // is attached. Detaching before the status check covers a failed link too.
  glDetachShader(id, vs.Id());
  glDetachShader(id, fs.Id());
  GLint ok = GL_FALSE;
  glGetProgramiv(id, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetProgramiv(id, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(id, length, nullptr, log.data());
    throw ShaderError(name + ": does not link: " + log.c_str());
  }
  return program;
}

GLint ShaderProgram::Uniform(const char* name) const {
  auto it = _uniforms.find(name);
  // A missing uniform's -1 is cached like any other location, so GL is asked once per name.
  // Locations are fixed by the link, and the program is not linked again here, so cached values
  // stay right.
  if (it == _uniforms.end()) it = _uniforms.emplace(name, glGetUniformLocation(_program.Id(), name)).first;
  return it->second;
}

}  // namespace engine
