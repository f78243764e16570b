#pragma once

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Texture2D;

// Colours are four floats in 0..1 (linear RGBA as the game gives them).
using Color = glm::vec4;

// Named shader inputs of six kinds, as shader contracts name them ("_BaseMap", "_MaskMap",
// "_TilingScale", "_AtlasNum", "_BaseColor"). What a shader reads, and of which kind, its
// definition says (ShaderLibrary); the renderer binds each to the uniform of the same name. The same name may be set in several kinds; a shader
// reads the kind its contract says. Textures are observers: the texture's owner keeps it alive
// while these properties refer to it.
//
// The base of Material (the values a shader draws with) and of MaterialPropertyBlock (per-renderer
// overrides). Every change bumps Version() so a renderer can tell when to send values again.
class MaterialProperties {
 public:
  void SetTexture(std::string_view name, const Texture2D* texture);
  void SetFloat(std::string_view name, float value);
  void SetInt(std::string_view name, int value);
  void SetVector(std::string_view name, const glm::vec4& value);
  void SetColor(std::string_view name, const Color& value);
  void SetMatrix(std::string_view name, const glm::mat4& value);

  // The value, or a zero one (null texture, 0, zero vector, clear colour) when it is not set.
  const Texture2D* GetTexture(std::string_view name) const;
  float GetFloat(std::string_view name) const;
  int GetInt(std::string_view name) const;
  glm::vec4 GetVector(std::string_view name) const;
  Color GetColor(std::string_view name) const;
  glm::mat4 GetMatrix(std::string_view name) const;

  // The value if set; what a renderer uses to layer overrides over a material.
  std::optional<const Texture2D*> FindTexture(std::string_view name) const;
  std::optional<float> FindFloat(std::string_view name) const;
  std::optional<int> FindInt(std::string_view name) const;
  std::optional<glm::vec4> FindVector(std::string_view name) const;
  std::optional<Color> FindColor(std::string_view name) const;
  std::optional<glm::mat4> FindMatrix(std::string_view name) const;

  // Set in any kind.
  bool HasProperty(std::string_view name) const;
  bool IsEmpty() const;
  void ClearProperties();

  const std::map<std::string, const Texture2D*, std::less<>>& Textures() const { return _textures; }
  const std::map<std::string, float, std::less<>>& Floats() const { return _floats; }
  const std::map<std::string, int, std::less<>>& Ints() const { return _ints; }
  const std::map<std::string, glm::vec4, std::less<>>& Vectors() const { return _vectors; }
  const std::map<std::string, Color, std::less<>>& Colors() const { return _colors; }
  const std::map<std::string, glm::mat4, std::less<>>& Matrices() const { return _matrices; }

  std::uint64_t Version() const { return _version; }

 protected:
  void Touch() { ++_version; }

 private:
  std::map<std::string, const Texture2D*, std::less<>> _textures;
  std::map<std::string, float, std::less<>> _floats;
  std::map<std::string, int, std::less<>> _ints;
  std::map<std::string, glm::vec4, std::less<>> _vectors;
  std::map<std::string, Color, std::less<>> _colors;
  std::map<std::string, glm::mat4, std::less<>> _matrices;
  std::uint64_t _version = 1;
};

}  // namespace engine
