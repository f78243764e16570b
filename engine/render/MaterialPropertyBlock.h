#pragma once

#include "engine/render/MaterialProperties.h"

namespace engine {

// Per-renderer overrides of material properties, applied at draw time over every material of the
// renderer without copying any of them: a thousand characters in a thousand colours share one
// material. A renderer holds its block by value (MeshRenderer::SetPropertyBlock copies it).
class MaterialPropertyBlock : public MaterialProperties {
 public:
  void Clear() { ClearProperties(); }
};

}  // namespace engine
