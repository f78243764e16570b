#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <span>
#include <vector>

namespace engine {

// An axis-aligned box given by its centre and half size.
struct Bounds {
  glm::vec3 Center{0.0f};
  glm::vec3 Extents{0.0f};

  glm::vec3 Min() const { return Center - Extents; }
  glm::vec3 Max() const { return Center + Extents; }
  glm::vec3 Size() const { return Extents * 2.0f; }
  bool Contains(const glm::vec3& p) const;
  void Encapsulate(const glm::vec3& p);
};

// A range of the mesh's index list drawn with one material: renderer material i draws sub-mesh i.
struct SubMesh {
  std::uint32_t IndexStart = 0;
  std::uint32_t IndexCount = 0;
};

// A mesh's content stamp. Every stamp is drawn from one process-wide counter, so no two stamps are
// ever equal: a stamp names one content of one mesh. A renderer that keys its GPU copies by a
// mesh's address and stamp can then never take a new mesh built where a freed one stood, or a mesh
// copied or moved into another, for the geometry it uploaded before. Copying or moving draws fresh
// stamps for both sides (a moved-from mesh has lost its lists).
class MeshVersion {
 public:
  MeshVersion() : _value(Next()) {}
  MeshVersion(const MeshVersion&) : _value(Next()) {}
  MeshVersion(MeshVersion&& other) noexcept : _value(Next()) { other.Bump(); }
  MeshVersion& operator=(const MeshVersion&) {
    Bump();
    return *this;
  }
  MeshVersion& operator=(MeshVersion&& other) noexcept {
    Bump();
    other.Bump();
    return *this;
  }
  ~MeshVersion() = default;

  void Bump() { _value = Next(); }
  std::uint64_t Value() const { return _value; }

 private:
  // Starts at 1, so that 0 can mean "never uploaded" to a renderer.
  static std::uint64_t Next();
  std::uint64_t _value;
};

// Geometry on the CPU: per-vertex positions, normals, texture coordinates, colours and (for a
// skinned mesh) bone indices and weights, and one
// index list of triangles split into sub-meshes. A renderer keeps its GPU copy keyed by Version(),
// which every change replaces with a stamp no mesh has had before (MeshVersion), so only meshes
// that changed since the last frame are uploaded again.
//
// Attribute lists other than positions are either empty or as long as the positions; the setters
// do not check that (a mesh is often rebuilt attribute by attribute), IsConsistent() does.
// Copyable: a renderer's own copy of a shared mesh is a plain copy (with a version of its own).
class Mesh {
 public:
  Mesh() = default;

  // Empties every list and sub-mesh.
  void Clear();

  void SetVertices(std::span<const glm::vec3> vertices);
  void SetNormals(std::span<const glm::vec3> normals);
  void SetUVs(std::span<const glm::vec2> uvs);
  void SetColors(std::span<const glm::vec4> colors);
  const std::vector<glm::vec3>& Vertices() const { return _vertices; }
  const std::vector<glm::vec3>& Normals() const { return _normals; }
  const std::vector<glm::vec2>& UVs() const { return _uvs; }
  const std::vector<glm::vec4>& Colors() const { return _colors; }
  int VertexCount() const { return static_cast<int>(_vertices.size()); }

  // Skinning: per vertex up to four bones (indices into the skinning matrices a skinned renderer
  // is given) and their weights, which should sum to one; unused slots have weight 0. Both lists
  // are empty (a rigid mesh) or as long as the positions. Throws std::invalid_argument when the
  // two lists differ in length.
  void SetBoneWeights(std::span<const glm::uvec4> indices, std::span<const glm::vec4> weights);
  const std::vector<glm::uvec4>& BoneIndices() const { return _boneIndices; }
  const std::vector<glm::vec4>& BoneWeights() const { return _boneWeights; }
  bool HasBoneWeights() const { return !_boneWeights.empty(); }
  // One past the highest bone a vertex names with a weight above 0: how many skinning matrices
  // drawing it takes (0 for a rigid mesh).
  int BoneCount() const { return _boneCount; }

  // Texture-coordinate sets 1 to kUVChannels - 1, four floats a vertex, for data a shader reads per
  // vertex beyond the usual lists (a vertex index, bone indices and weights). Set 0 is UVs().
  // Throws std::out_of_range for a channel outside 1 .. kUVChannels - 1.
  static constexpr int kUVChannels = 8;
  void SetUVChannel(int channel, std::span<const glm::vec4> uvs);
  const std::vector<glm::vec4>& UVChannel(int channel) const;

  // Sets the number of sub-meshes; new ones are empty, dropped ones take their indices along.
  void SetSubMeshCount(int count);
  int SubMeshCount() const { return static_cast<int>(_subMeshes.size()); }
  // Replaces the triangles of one sub-mesh (three indices each), growing the sub-mesh list when
  // `subMesh` is past its end. Throws std::out_of_range for an index that names no vertex (so set
  // the vertices first) and std::invalid_argument when the count is not a multiple of 3.
  void SetTriangles(std::span<const std::uint32_t> indices, int subMesh = 0);
  // The triangles of one sub-mesh, or of all of them with -1.
  std::span<const std::uint32_t> Triangles(int subMesh = -1) const;
  const std::vector<SubMesh>& SubMeshes() const { return _subMeshes; }

  // Bounds of the positions; set by RecalculateBounds (and by SetVertices) or by hand.
  const Bounds& GetBounds() const { return _bounds; }
  void SetBounds(const Bounds& bounds);
  void RecalculateBounds();
  // Smooth normals: each vertex gets the normalised sum of the area-weighted normals of its triangles.
  void RecalculateNormals();

  // Changed by every change, to a value no mesh has had before; never 0 (a renderer's "never
  // uploaded").
  std::uint64_t Version() const { return _version.Value(); }
  bool IsConsistent() const;

  // A unit quad in the XY plane facing -Z (toward a camera on the -Z side looking along +Z).
  static Mesh Quad(float size = 1.0f);
  // A unit cube centred on the origin, four vertices per face so faces have flat normals.
  static Mesh Cube(float size = 1.0f);

 private:
  void Touch() { _version.Bump(); }

  std::vector<glm::vec3> _vertices;
  std::vector<glm::vec3> _normals;
  std::vector<glm::vec2> _uvs;
  std::vector<glm::vec4> _colors;
  std::vector<glm::uvec4> _boneIndices;
  std::vector<glm::vec4> _boneWeights;
  int _boneCount = 0;
  std::vector<glm::vec4> _uvChannels[kUVChannels - 1];  // sets 1 and up
  std::vector<std::uint32_t> _indices;
  std::vector<SubMesh> _subMeshes;
  Bounds _bounds;
  MeshVersion _version;
};

}  // namespace engine
