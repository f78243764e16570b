#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/render/Mesh.h"

namespace engine {

class AssetStore;

// Reads a Wavefront OBJ under the assets folder into one mesh. ".obj" may be left out of `path`.
//
// Each group ("g"/"o") becomes a sub-mesh, in the order the groups first appear, and so does each
// material ("usemtl") within a group; a group named again later adds to its first sub-mesh. A
// body written as "g outer" then "g inner" thus has sub-mesh 0 for the outer material and 1
// for the inner, matching its renderer's material list. Faces with more than three corners are
// fanned into triangles. Material libraries are not read: only the material names matter.
//
// Vertices are the distinct (position, normal, uv) corners of the faces. When any corner lacks a
// normal the mesh gets smooth normals instead; texture coordinates are kept when any corner has
// one (corners without get (0, 0)). When every "v" line carries a colour after its position
// ("v x y z r g b", as many tools write them) the mesh has those colours with alpha 1, else none.
// Bounds are those of the positions.
//
// Throws AssetError naming the file when it is missing, malformed, refers to an index that does
// not exist, holds a coordinate that is not a finite number, or has no face.
std::unique_ptr<Mesh> LoadMesh(const AssetStore& assets, std::string_view path);

// The same file read as separate meshes, one per sub-mesh LoadMesh would make, in the same order,
// each holding only its own vertices and a single sub-mesh. Coordinates are kept as written, so
// the fracture pieces of a body, drawn at the body's origin, reassemble it; a piece's own centre
// is its bounds' centre.
std::vector<std::unique_ptr<Mesh>> LoadMeshGroups(const AssetStore& assets, std::string_view path);

}  // namespace engine
