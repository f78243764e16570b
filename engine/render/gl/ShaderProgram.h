#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/render/gl/GlObject.h"

namespace engine {

class ShaderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The two GLSL dialects every shader source is written for: the desktop's and the phone's.
enum class ShaderDialect { Core330, Es300 };

// The dialect of the current context.
ShaderDialect CurrentShaderDialect();

// What goes before a source: the version line, for ES the default precisions (high, so that the
// same arithmetic runs on both), and one "#define NAME 1" per define.
std::string ShaderPreamble(ShaderDialect dialect, const std::vector<std::string>& defines);

// A linked program and its uniform locations. Sources are read from files so shaders can be
// edited without rebuilding; errors name the file and carry the compiler's log.
class ShaderProgram {
 public:
  // Compiles `vertexFile` and `fragmentFile` with the preamble; throws ShaderError.
  static ShaderProgram FromFiles(const std::filesystem::path& vertexFile,
                                 const std::filesystem::path& fragmentFile, ShaderDialect dialect,
                                 const std::vector<std::string>& defines = {});
  // `attributes` are bound to their locations before linking (for inputs declared without one).
  static ShaderProgram FromSources(std::string_view vertexSource, std::string_view fragmentSource,
                                   ShaderDialect dialect, const std::vector<std::string>& defines,
                                   const std::string& name,
                                   const std::vector<std::pair<std::string, GLuint>>& attributes = {});

  ShaderProgram() = default;
  GLuint Id() const { return _program.Id(); }
  void Use() const { glUseProgram(_program.Id()); }
  // -1 for a uniform the program does not have (the GL calls then do nothing).
  GLint Uniform(const char* name) const;

 private:
  GlObject _program;
  mutable std::unordered_map<std::string, GLint> _uniforms;
};

}  // namespace engine
