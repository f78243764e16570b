#include "engine/render/assets/MeshLoader.h"

#include <tiny_obj_loader.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "engine/core/AssetStore.h"
#include "engine/render/assets/AssetPaths.h"

namespace engine {

namespace {

AssetError ObjError(std::string_view name, std::string_view what) {
  return AssetError("asset '" + std::string(name) + "': " + std::string(what));
}

// One sub-mesh in the making: its corners as indices into tinyobj's attribute lists.
struct CornerList {
  std::string Group;
  int Material = -1;
  std::vector<tinyobj::index_t> Corners;
};

// tinyobj resolves "usemtl" names only through a material library, and it splits a group where the
// material changes only when the name resolves. Materials carry no data this engine uses, so a
// library naming every material of the file is made up here, and the file is pointed at it.
std::string MaterialLibraryFor(const std::string& objText, bool& hasLibraryLine) {
  std::istringstream lines(objText);
  std::string line;
  std::string library;
  std::set<std::string> named;
  hasLibraryLine = false;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string keyword;
    std::string material;
    words >> keyword;
    if (keyword == "mtllib") hasLibraryLine = true;
    if (keyword == "usemtl" && words >> material && named.insert(material).second) {
      library += "newmtl " + material + "\n";
    }
  }
  return library;
}

// Whether every "v" line carries a colour after its position ("v x y z r g b"). tinyobj fills in
// white for vertices without one, so a file that has none must not be read with colours at all.
bool EveryVertexHasColour(const std::string& objText) {
  std::istringstream lines(objText);
  std::string line;
  bool any = false;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword != "v") continue;
    int numbers = 0;
    for (double value = 0; words >> value;) ++numbers;
    if (numbers < 6) return false;
    any = true;
  }
  return any;
}

std::vector<CornerList> ParseCorners(const std::string& text, std::string_view name,
                                     tinyobj::ObjReader& reader, bool& hasColours) {
  bool hasLibraryLine = false;
  const std::string library = MaterialLibraryFor(text, hasLibraryLine);
  hasColours = EveryVertexHasColour(text);
  tinyobj::ObjReaderConfig config;
  config.triangulate = true;
  config.vertex_color = hasColours;
  // With no library line tinyobj never reads the made-up library; one is put in front. tinyobj's
  // messages then count lines from that extra line.
  const bool needsLibraryLine = !library.empty() && !hasLibraryLine;
  const bool parsed =
      reader.ParseFromString(needsLibraryLine ? "mtllib materials.mtl\n" + text : text, library, config);
  if (!parsed) {
    std::string reason = reader.Error();
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
    throw ObjError(name, "malformed OBJ: " + (reason.empty() ? std::string("cannot parse") : reason));
  }
  // tinyobj drops faces with indices past the lists, or keeps them unchecked, and only warns; a
  // mesh missing faces must not load quietly.
  const std::string& warning = reader.Warning();
  if (warning.find("out of bounds") != std::string::npos ||
      warning.find("invalid vertex index") != std::string::npos) {
    throw ObjError(name, "face refers to a vertex that does not exist");
  }

  const tinyobj::attrib_t& attrib = reader.GetAttrib();
  for (const tinyobj::real_t value : attrib.vertices) {
    if (!std::isfinite(value)) throw ObjError(name, "vertex coordinate is not a finite number");
  }
  for (const tinyobj::real_t value : attrib.colors) {
    if (hasColours && !std::isfinite(value)) throw ObjError(name, "vertex colour is not a finite number");
  }
  const size_t positions = attrib.vertices.size() / 3;
  const size_t normals = attrib.normals.size() / 3;
  const size_t uvs = attrib.texcoords.size() / 2;

  std::vector<CornerList> lists;
  std::map<std::pair<std::string, int>, size_t> listOf;
  for (const tinyobj::shape_t& shape : reader.GetShapes()) {
    const tinyobj::mesh_t& mesh = shape.mesh;
    size_t corner = 0;
    for (size_t face = 0; face < mesh.num_face_vertices.size(); ++face) {
      const size_t count = mesh.num_face_vertices[face];
      const int material = face < mesh.material_ids.size() ? mesh.material_ids[face] : -1;
      if (count != 3) throw ObjError(name, "face with " + std::to_string(count) + " corners");
      const auto key = std::make_pair(shape.name, material);
      auto found = listOf.find(key);
      if (found == listOf.end()) {
        found = listOf.emplace(key, lists.size()).first;
        lists.push_back({shape.name, material, {}});
      }
      for (size_t k = 0; k < count; ++k) {
        const tinyobj::index_t index = mesh.indices[corner + k];
        const bool badPosition =
            index.vertex_index < 0 || static_cast<size_t>(index.vertex_index) >= positions;
        const bool badNormal = index.normal_index >= 0 && static_cast<size_t>(index.normal_index) >= normals;
        const bool badUv = index.texcoord_index >= 0 && static_cast<size_t>(index.texcoord_index) >= uvs;
        if (badPosition || badNormal || badUv)
          throw ObjError(name, "face refers to a vertex that does not exist");
        lists[found->second].Corners.push_back(index);
      }
      corner += count;
    }
  }
  if (lists.empty()) throw ObjError(name, "OBJ has no faces");
  return lists;
}

// Builds one mesh from some of the corner lists, each becoming one sub-mesh.
std::unique_ptr<Mesh> BuildMesh(const tinyobj::attrib_t& attrib, std::span<const CornerList> lists, bool hasColours) {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;
  std::vector<glm::vec4> colours;
  bool everyCornerHasNormal = true;
  bool anyCornerHasUv = false;
  for (const CornerList& list : lists) {
    for (const tinyobj::index_t& index : list.Corners) {
      everyCornerHasNormal = everyCornerHasNormal && index.normal_index >= 0;
      anyCornerHasUv = anyCornerHasUv || index.texcoord_index >= 0;
    }
  }

  std::map<std::tuple<int, int, int>, std::uint32_t> vertexOf;
  std::vector<std::vector<std::uint32_t>> triangles(lists.size());
  for (size_t s = 0; s < lists.size(); ++s) {
    for (const tinyobj::index_t& index : lists[s].Corners) {
      // Without per-corner normals, corners differing only in normal would be split for nothing.
      const int normal = everyCornerHasNormal ? index.normal_index : -1;
      const auto key = std::make_tuple(index.vertex_index, normal, index.texcoord_index);
      auto [it, isNew] = vertexOf.emplace(key, static_cast<std::uint32_t>(positions.size()));
      if (isNew) {
        const auto v = static_cast<size_t>(index.vertex_index) * 3;
        positions.emplace_back(attrib.vertices[v], attrib.vertices[v + 1], attrib.vertices[v + 2]);
        if (hasColours) colours.emplace_back(attrib.colors[v], attrib.colors[v + 1], attrib.colors[v + 2], 1.0f);
        if (everyCornerHasNormal) {
          const auto n = static_cast<size_t>(normal) * 3;
          normals.emplace_back(attrib.normals[n], attrib.normals[n + 1], attrib.normals[n + 2]);
        }
        if (anyCornerHasUv) {
          if (index.texcoord_index >= 0) {
            const auto t = static_cast<size_t>(index.texcoord_index) * 2;
            uvs.emplace_back(attrib.texcoords[t], attrib.texcoords[t + 1]);
          } else {
            uvs.emplace_back(0.0f, 0.0f);
          }
        }
      }
      triangles[s].push_back(it->second);
    }
  }

  auto mesh = std::make_unique<Mesh>();
  mesh->SetVertices(positions);
  if (anyCornerHasUv) mesh->SetUVs(uvs);
  if (hasColours) mesh->SetColors(colours);
  mesh->SetSubMeshCount(static_cast<int>(lists.size()));
  for (size_t s = 0; s < triangles.size(); ++s) mesh->SetTriangles(triangles[s], static_cast<int>(s));
  if (everyCornerHasNormal) {
    mesh->SetNormals(normals);
  } else {
    mesh->RecalculateNormals();
  }
  return mesh;
}

}  // namespace

std::unique_ptr<Mesh> LoadMesh(const AssetStore& assets, std::string_view path) {
  const std::string file = WithAssetExtension(assets, path, ".obj");
  const std::string text = assets.LoadText(file);
  tinyobj::ObjReader reader;
  bool hasColours = false;
  const std::vector<CornerList> lists = ParseCorners(text, assets.DisplayName(file), reader, hasColours);
  return BuildMesh(reader.GetAttrib(), lists, hasColours);
}

std::vector<std::unique_ptr<Mesh>> LoadMeshGroups(const AssetStore& assets, std::string_view path) {
  const std::string file = WithAssetExtension(assets, path, ".obj");
  const std::string text = assets.LoadText(file);
  tinyobj::ObjReader reader;
  bool hasColours = false;
  const std::vector<CornerList> lists = ParseCorners(text, assets.DisplayName(file), reader, hasColours);
  std::vector<std::unique_ptr<Mesh>> meshes;
  meshes.reserve(lists.size());
  for (const CornerList& list : lists) meshes.push_back(BuildMesh(reader.GetAttrib(), std::span(&list, 1), hasColours));
  return meshes;
}

}  // namespace engine
