#pragma once

#include <string>

#include "engine/render/MaterialProperties.h"

namespace engine {

// What a shader draws with: the shader's name and its named properties.
//
// Copyable on purpose: a renderer's own instance of a shared material (MeshRenderer::GetMaterial)
// is a copy. Shared materials are owned by whoever made them (an asset cache, a manager, a
// renderer built from a template) and observed by the renderers that draw with them.
class Material : public MaterialProperties {
 public:
  Material() = default;
  explicit Material(std::string shader) : _shader(std::move(shader)) {}

  const std::string& Shader() const { return _shader; }
  void SetShader(std::string shader) {
    _shader = std::move(shader);
    Touch();
  }
  const std::string& Name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }

  // Later queues draw later (transparent effects over opaque scenery).
  int RenderQueue() const { return _renderQueue; }
  void SetRenderQueue(int queue) {
    _renderQueue = queue;
    Touch();
  }

 private:
  std::string _shader;
  std::string _name;
  int _renderQueue = 2000;
};

}  // namespace engine
