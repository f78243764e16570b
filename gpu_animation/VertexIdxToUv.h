#pragma once

#include "engine/scene/Component.h"

namespace engine {
class Mesh;
}

namespace GPUAnimationBaker {

// When the scene starts, gives every vertex of its object's mesh (its own copy: the shared mesh is
// left alone) a texture coordinate in set `channel` that addresses the centre of the vertex's own
// column of a texture P texels wide, P the smallest power of two not below the vertex count:
// vertex i gets ((i + 0.5) / P, 0). A shader can then read per-vertex data from such a texture.
class VertexIdxToUv : public engine::Component {
 public:
  int channel = 2;

  void Start() override;
  void BindFields(engine::FieldReader& fields) override;

  // The same on a mesh directly.
  static void Write(engine::Mesh& mesh, int channel);
};

}  // namespace GPUAnimationBaker
