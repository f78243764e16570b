#pragma once

#include <filesystem>
#include <glm/vec4.hpp>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The kinds of values a shader reads, as MaterialProperties holds them.
enum class ShaderPropertyType { Texture, Float, Int, Vector, Color, Matrix };

// One named input of a shader program: a uniform of the same name (for `Properties`) or a vertex
// attribute of the same name, one value per instance (for `InstanceProperties`).
struct ShaderProperty {
  std::string Name;
  ShaderPropertyType Type = ShaderPropertyType::Float;
  // The value when neither the renderer's block nor its material sets it: x for floats and ints,
  // all four for vectors and colours; matrices default to identity, textures to plain white.
  glm::vec4 Default{0.0f};

  // vec4 slots one value takes in the instance stream (a matrix takes four).
  int Slots() const { return Type == ShaderPropertyType::Matrix ? 4 : 1; }
};

// A texture-coordinate set of the mesh (Mesh::UVChannel, 1 and up) that a program reads per vertex
// as a vec4 attribute of its own name.
struct ShaderUVChannel {
  std::string Name;
  int Channel = 1;
};

// A shader program as an asset: the files its stages are made of, the defines it is built with and
// the properties it reads. Materials name it by the definition's path under the shader folder
// without the extension ("Lit" is Shaders/Lit.json, "Unlit/Texture" Shaders/Unlit/Texture.json).
// A module brings its programs as definitions in a folder of its own there, so the renderer draws
// them without knowing what they are for.
//
//   {"vertex": ["Mesh.vert"], "fragment": ["Lighting.glsl", "Mesh.frag"], "defines": ["LIT"],
//    "properties": [{"name": "_BaseMap", "type": "texture"}],
//    "instanced": [{"name": "_BaseColor", "type": "color", "default": [1, 1, 1, 1]}]}
//
// Sources are paths under the shader folder, joined in order after the version line and the
// defines. Types are "texture", "float", "int", "vector", "color" and "matrix".
//
// "skinned": true marks a program that places its vertices by bones (list Skinning.glsl before its
// vertex source; it is built with SKINNED defined): it reads each vertex's bone indices and
// weights at attributes 13 and 14, the instance's first bone in the frame's bone palette at
// attribute 15, and the palette itself from the uBones texture, which the renderer fills.
// Skinned renderers need one to draw posed ("Skinned/Lit").
//
// Properties split batches: renderers whose values differ draw apart. Instanced properties do
// not: each instance carries its own value, in the order listed, to vertex attributes 8 and up
// (4 to 7 are the model matrix), so a thousand instances in a thousand colours are one draw.
// Attributes stop at 15, so a program has at most 8 vec4 slots of instanced values, and a skinned
// one 5.
//
// "uvChannels": [{"name": "aBoneInfluences", "channel": 3}] reads further texture-coordinate sets
// of the mesh per vertex (a mesh without the set gives zeros). They take the attributes after the
// instanced properties' and share their slots (eight, or five in a skinned program).
//
// "cull": "back" leaves out the triangles that face away from the camera (counter-clockwise seen
// from outside is the front), for closed meshes whose inside is never seen: half the triangles of
// a crowd never reach the rasteriser. The default, "off", draws both faces.
struct ShaderDefinition {
  std::string Name;
  std::filesystem::path File;
  std::vector<std::string> VertexSources;
  std::vector<std::string> FragmentSources;
  std::vector<std::string> Defines;
  std::vector<ShaderProperty> Properties;
  std::vector<ShaderProperty> InstanceProperties;
  bool Skinned = false;
  std::vector<ShaderUVChannel> UVChannels;
  bool CullBackFaces = false;
  // Order in which definitions were first asked for: a stable order for sorting draws.
  int Index = 0;

  // vec4 slots of one instance's values.
  int InstanceSlots() const;
  // The attribute of UVChannels[i]: after the instanced properties' (8 + InstanceSlots() + i).
  int UVChannelAttribute(size_t i) const { return 8 + InstanceSlots() + static_cast<int>(i); }
  // Position in Properties / InstanceProperties, or -1.
  int PropertyIndex(std::string_view name) const;
  int InstancePropertyIndex(std::string_view name) const;
};

class ShaderDefinitionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Vertex attribute locations every mesh program shares (a program reads those it needs).
inline constexpr unsigned kModelAttribute = 4;          // 4..7: the instance's model matrix, by columns
inline constexpr unsigned kInstanceValueAttribute = 8;  // 8 on: the program's instanced properties
inline constexpr unsigned kBoneIndexAttribute = 13;     // skinned programs: up to four bones a vertex
inline constexpr unsigned kBoneWeightAttribute = 14;    // and their weights
inline constexpr unsigned kBoneOffsetAttribute = 15;    // the instance's first bone in the palette
inline constexpr int kMaxInstanceSlots = 8;
inline constexpr int kMaxSkinnedInstanceSlots = 5;

// Reads shader definitions from a folder on first use and keeps them for its own life (batches
// point at them). The empty name is "Lit". A name without a definition file draws with "Lit" and
// is logged once as a warning naming it; a definition that cannot be read throws
// ShaderDefinitionError naming the file and the field.
class ShaderLibrary {
 public:
  static constexpr const char* kDefaultShader = "Lit";

  explicit ShaderLibrary(std::filesystem::path shaderDir);
  ShaderLibrary(const ShaderLibrary&) = delete;
  ShaderLibrary& operator=(const ShaderLibrary&) = delete;
  ~ShaderLibrary();

  const ShaderDefinition& Find(std::string_view name);
  const std::filesystem::path& Folder() const { return _dir; }

  // Parses one definition's text; `source` names it in errors.
  static ShaderDefinition Parse(std::string_view text, std::string_view source);

 private:
  const ShaderDefinition& Load(const std::string& name);

  std::filesystem::path _dir;
  std::map<std::string, std::unique_ptr<ShaderDefinition>, std::less<>> _definitions;
  // Names without a file, resolved to the default.
  std::map<std::string, const ShaderDefinition*, std::less<>> _fallbacks;
};

}  // namespace engine
