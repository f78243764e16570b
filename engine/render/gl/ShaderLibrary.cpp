/*
 * Turns JSON shader definitions into checked ShaderDefinition values and hands them out by name.
 * Find looks in the loaded definitions, then among the names known to have no file, and only then
 * goes to Load, which reads the file and passes its text to Parse. Parse fills plain records from
 * the JSON, and Convert and the checks after it turn them into typed properties or throw a
 * ShaderDefinitionError at the first fault. Lookups add to two maps that are never trimmed here,
 * so a file is not read again once its definition is stored.
 */
#include "engine/render/gl/ShaderLibrary.h"

#include <fstream>
#include <sstream>

#include "engine/core/Json.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

// A property as the JSON spells it. Type stays text until Convert matches it, so an empty type is
// refused there with the entry's position in the message.
struct PropertyRecord {
  std::string Name;
  std::string Type;
  glm::vec4 Default{0.0f};
  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("name", self.Name);
    visit("type", self.Type);
    visit("default", self.Default);
  }
};

struct UVChannelRecord {
  std::string Name;
  int Channel = 1;
  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("name", self.Name);
    visit("channel", self.Channel);
  }
};

// The JSON shape of a definition, with property types and cull still as text. Name, File and Index
// are not read from it; Load sets them.
struct DefinitionRecord {
  std::vector<std::string> Vertex;
  std::vector<std::string> Fragment;
  std::vector<std::string> Defines;
  std::vector<PropertyRecord> Properties;
  std::vector<PropertyRecord> Instanced;
  bool Skinned = false;
  std::vector<UVChannelRecord> UVChannels;
  std::string Cull = "off";
  template <class Self, class Visitor>
  static void Fields(Self& self, Visitor& visit) {
    visit("vertex", self.Vertex);
    visit("fragment", self.Fragment);
    visit("defines", self.Defines);
    visit("properties", self.Properties);
    visit("instanced", self.Instanced);
    visit("skinned", self.Skinned);
    visit("uvChannels", self.UVChannels);
    visit("cull", self.Cull);
  }
};

// `list` is the JSON key the records came from and serves only the messages. Positions count from
// 0, so a fault in the third instanced property is reported at "instanced[2]".
std::vector<ShaderProperty> Convert(const std::vector<PropertyRecord>& records, std::string_view source,
                                    const char* list) {
  std::vector<ShaderProperty> out;
  for (size_t i = 0; i < records.size(); ++i) {
    const PropertyRecord& r = records[i];
    const std::string where = std::string(source) + ": " + list + "[" + std::to_string(i) + "]";
    if (r.Name.empty()) throw ShaderDefinitionError(where + ".name: a property needs a name");
    ShaderProperty p;
    p.Name = r.Name;
    static const std::pair<const char*, ShaderPropertyType> kTypes[] = {
        {"texture", ShaderPropertyType::Texture}, {"float", ShaderPropertyType::Float},
        {"int", ShaderPropertyType::Int},         {"vector", ShaderPropertyType::Vector},
        {"color", ShaderPropertyType::Color},     {"matrix", ShaderPropertyType::Matrix}};
    bool known = false;
    for (const auto& [text, type] : kTypes) {
      // The match is exact, case included: "Color" is refused where "color" is taken.
      if (r.Type == text) {
        p.Type = type;
        known = true;
      }
    }
    if (!known) {
      throw ShaderDefinitionError(where + ".type: '" + r.Type +
                                  "' is not one of texture, float, int, vector, color, matrix");
    }
    p.Default = r.Default;
    // `out` holds the entries before this one, so the message points at the later of the two.
    for (const ShaderProperty& earlier : out) {
      if (earlier.Name == p.Name) throw ShaderDefinitionError(where + ".name: '" + p.Name + "' is listed twice");
    }
    out.push_back(std::move(p));
  }
  return out;
}

}  // namespace

// A matrix and a colour give 4 + 1 = 5, which puts the first texture-coordinate set at attribute 8
// + 5 = 13.
int ShaderDefinition::InstanceSlots() const {
  int slots = 0;
  for (const ShaderProperty& p : InstanceProperties) slots += p.Slots();
  return slots;
}

int ShaderDefinition::PropertyIndex(std::string_view name) const {
  for (size_t i = 0; i < Properties.size(); ++i) {
    if (Properties[i].Name == name) return static_cast<int>(i);
  }
  return -1;
}

int ShaderDefinition::InstancePropertyIndex(std::string_view name) const {
  for (size_t i = 0; i < InstanceProperties.size(); ++i) {
    if (InstanceProperties[i].Name == name) return static_cast<int>(i);
  }
  return -1;
}

ShaderLibrary::ShaderLibrary(std::filesystem::path shaderDir) : _dir(std::move(shaderDir)) {}
ShaderLibrary::~ShaderLibrary() = default;

// Works on text alone and opens no file; the source files it lists are not checked for existence.
ShaderDefinition ShaderLibrary::Parse(std::string_view text, std::string_view source) {
  DefinitionRecord record;
  try {
    ReadRecord(ParseJson(text, source), record, source);
  } catch (const JsonRecordError& e) {
    // Rethrown as the library's own type, with the message kept, so callers handle one kind of
    // error.
    throw ShaderDefinitionError(e.what());
  }
  ShaderDefinition d;
  if (record.Vertex.empty()) throw ShaderDefinitionError(std::string(source) + ": vertex: no source files");
  if (record.Fragment.empty())
    throw ShaderDefinitionError(std::string(source) + ": fragment: no source files");
  d.VertexSources = std::move(record.Vertex);
  d.FragmentSources = std::move(record.Fragment);
  d.Defines = std::move(record.Defines);
  d.Properties = Convert(record.Properties, source, "properties");
  d.InstanceProperties = Convert(record.Instanced, source, "instanced");
  d.Skinned = record.Skinned;
  // "off" needs no branch of its own, since CullBackFaces starts out false.
  if (record.Cull == "back") {
    d.CullBackFaces = true;
  } else if (record.Cull != "off") {
    throw ShaderDefinitionError(std::string(source) + ": cull: '" + record.Cull +
                                "' is not one of off, back");
  }
  for (size_t i = 0; i < record.UVChannels.size(); ++i) {
    const UVChannelRecord& r = record.UVChannels[i];
    const std::string where = std::string(source) + ": uvChannels[" + std::to_string(i) + "]";
    if (r.Name.empty()) throw ShaderDefinitionError(where + ".name: a texture-coordinate set needs a name");
    if (r.Channel < 1 || r.Channel > 7) {
      throw ShaderDefinitionError(where + ".channel: " + std::to_string(r.Channel) + " is not one of 1 to 7");
    }
    d.UVChannels.push_back({r.Name, r.Channel});
  }
  // Vertex attributes 8..15 carry instance values and further texture coordinates (GL guarantees
  // sixteen), and a skinned program's bones take the last three of them.
  const int slots = d.Skinned ? kMaxSkinnedInstanceSlots : kMaxInstanceSlots;
  const std::string skinned = d.Skinned ? " in a skinned program" : "";
  if (d.InstanceSlots() > slots) {
    throw ShaderDefinitionError(std::string(source) + ": instanced: more than " + std::to_string(slots) +
                                " vec4 slots per instance" + skinned);
  }
  // The tighter check comes second so that an overfull instanced list is blamed on its own field.
  // In a skinned program a matrix and a colour take 5 slots and pass the first check; one
  // texture-coordinate set more makes 6 and fails here.
  if (d.InstanceSlots() + static_cast<int>(d.UVChannels.size()) > slots) {
    throw ShaderDefinitionError(std::string(source) +
                                ": uvChannels: instanced slots and texture-coordinate sets take more than " +
                                std::to_string(slots) + " attributes" + skinned);
  }
  return d;
}

const ShaderDefinition& ShaderLibrary::Find(std::string_view name) {
  // Done before the lookups, so the empty name and the default's own name share one entry.
  if (name.empty()) name = kDefaultShader;
  if (auto it = _definitions.find(name); it != _definitions.end()) return *it->second;
  // A name found here stays with the default for the library's life, even if its file appears
  // later.
  if (auto it = _fallbacks.find(name); it != _fallbacks.end()) return *it->second;
  return Load(std::string(name));
}

// Expects a name that is in neither map. If parsing throws, nothing is stored, and the next Find
// of that name reads the file again.
const ShaderDefinition& ShaderLibrary::Load(const std::string& name) {
  const std::filesystem::path file = _dir / (name + ".json");
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    // This throw also ends the recursion: the fallback below asks Find for the default, which
    // would otherwise come back here without end.
    if (name == kDefaultShader) {
      throw ShaderDefinitionError(file.string() + ": cannot open the default shader's definition");
    }
    Log::Warning("[ShaderLibrary.Find] no shader definition " + file.string() + "; '" + name +
                 "' draws as " + kDefaultShader);
    // Goes through Find so that a default already loaded is reused. If it throws, the name is not
    // recorded as a fallback.
    const ShaderDefinition& fallback = Find(kDefaultShader);
    // A borrowed pointer: the definition belongs to _definitions, from which nothing is erased.
    _fallbacks.emplace(name, &fallback);
    return fallback;
  }
  std::ostringstream text;
  text << in.rdbuf();
  auto definition = std::make_unique<ShaderDefinition>(Parse(text.str(), file.string()));
  definition->Name = name;
  definition->File = file;
  // Taken before the insertion, so the first definition gets 0 and the next 1. Names that fall
  // back use up no index.
  definition->Index = static_cast<int>(_definitions.size());
  return *_definitions.emplace(name, std::move(definition)).first->second;
}

}  // namespace engine
