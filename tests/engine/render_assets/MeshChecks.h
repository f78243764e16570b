#pragma once

#include <glm/vec3.hpp>
#include <string>

#include "engine/render/Mesh.h"

namespace render_assets_test {

// What is wrong with a sub-mesh as a solid, or empty when nothing is: every edge must be met by
// exactly one reversed edge of another triangle (closed, consistently wound), every triangle must
// wind the way its vertex normals face, and the enclosed volume must be positive (faces outward).
// Corners are compared on the 0.0001 grid the files are written with.
std::string SolidProblems(const engine::Mesh& mesh, int subMesh = -1);

// The signed volume a sub-mesh (-1: all) encloses.
double SignedVolume(const engine::Mesh& mesh, int subMesh = -1);

// The centre of mass of the solid a sub-mesh (-1: all) encloses, at uniform density.
glm::dvec3 Centroid(const engine::Mesh& mesh, int subMesh = -1);

}  // namespace render_assets_test
