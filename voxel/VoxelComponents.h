#pragma once

#include "engine/scene/ComponentRegistry.h"

namespace MeshVoxelization {

// Registers the components of destructible voxel models under their class names, so prepared
// models and scenes can build them. Their templates also hold the engine's render and 3D physics
// components and foundation's effects, which a program registers first.
void RegisterVoxelComponents(engine::ComponentRegistry& registry);

}  // namespace MeshVoxelization
