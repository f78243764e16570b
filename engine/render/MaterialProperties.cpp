/*
 * Keeps shader inputs in one name-to-value map per kind. Setters store through Put() and then call
 * Touch(), so the version moves once the data has changed. Reads go through Lookup(), whose
 * optional the Find calls pass on; the Get calls build on those and swap an absent value for a
 * zero one. Kinds do not see each other's names, even where two share a C++ type, as vectors and
 * colours do.
 */
#include "engine/render/MaterialProperties.h"

namespace engine {

namespace {
template <class Map, class V>
void Put(Map& map, std::string_view name, const V& value) {
  // The maps compare with std::less<>, so the string_view is searched for as it is; a std::string
  // is built only for a new name.
  auto it = map.find(name);
  if (it == map.end()) {
    map.emplace(std::string(name), value);
  } else {
    it->second = value;
  }
}

template <class Map>
auto Lookup(const Map& map, std::string_view name) -> std::optional<typename Map::mapped_type> {
  auto it = map.find(name);
  if (it == map.end()) return std::nullopt;
  // Returns a copy, so the caller's value stays as it was when the entry is later set again or
  // cleared.
  return it->second;
}
}  // namespace

void MaterialProperties::SetTexture(std::string_view name, const Texture2D* texture) {
  Put(_textures, name, texture);
  // Put() does not compare values, so setting the same texture again still counts as a change.
  Touch();
}
void MaterialProperties::SetFloat(std::string_view name, float value) {
  Put(_floats, name, value);
  Touch();
}
void MaterialProperties::SetInt(std::string_view name, int value) {
  Put(_ints, name, value);
  Touch();
}
void MaterialProperties::SetVector(std::string_view name, const glm::vec4& value) {
  Put(_vectors, name, value);
  Touch();
}
void MaterialProperties::SetColor(std::string_view name, const Color& value) {
  Put(_colors, name, value);
  Touch();
}
void MaterialProperties::SetMatrix(std::string_view name, const glm::mat4& value) {
  Put(_matrices, name, value);
  Touch();
}

const Texture2D* MaterialProperties::GetTexture(std::string_view name) const {
  // A name set to null and a name not set both give null here; FindTexture() tells them apart.
  return FindTexture(name).value_or(nullptr);
}
float MaterialProperties::GetFloat(std::string_view name) const {
  return FindFloat(name).value_or(0.0f);
}
int MaterialProperties::GetInt(std::string_view name) const {
  return FindInt(name).value_or(0);
}
glm::vec4 MaterialProperties::GetVector(std::string_view name) const {
  return FindVector(name).value_or(glm::vec4(0.0f));
}
Color MaterialProperties::GetColor(std::string_view name) const {
  return FindColor(name).value_or(Color(0.0f));
}
glm::mat4 MaterialProperties::GetMatrix(std::string_view name) const {
  // Zero in all sixteen entries, not the identity.
  return FindMatrix(name).value_or(glm::mat4(0.0f));
}

std::optional<const Texture2D*> MaterialProperties::FindTexture(std::string_view name) const {
  return Lookup(_textures, name);
}
std::optional<float> MaterialProperties::FindFloat(std::string_view name) const {
  return Lookup(_floats, name);
}
std::optional<int> MaterialProperties::FindInt(std::string_view name) const {
  return Lookup(_ints, name);
}
std::optional<glm::vec4> MaterialProperties::FindVector(std::string_view name) const {
  return Lookup(_vectors, name);
}
std::optional<Color> MaterialProperties::FindColor(std::string_view name) const {
  return Lookup(_colors, name);
}
std::optional<glm::mat4> MaterialProperties::FindMatrix(std::string_view name) const {
  return Lookup(_matrices, name);
}

bool MaterialProperties::HasProperty(std::string_view name) const {
  return _textures.count(name) || _floats.count(name) || _ints.count(name) || _vectors.count(name) ||
         _colors.count(name) || _matrices.count(name);
}

bool MaterialProperties::IsEmpty() const {
  return _textures.empty() && _floats.empty() && _ints.empty() && _vectors.empty() && _colors.empty() &&
         _matrices.empty();
}

void MaterialProperties::ClearProperties() {
  _textures.clear();
  _floats.clear();
  _ints.clear();
  _vectors.clear();
  _colors.clear();
  _matrices.clear();
  // The version goes on from its old value, so a number seen before the clear is not repeated.
  Touch();
}

}  // namespace engine
