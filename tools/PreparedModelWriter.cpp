/*
 * Turns a prepared voxel model into two texts, a JSON scene tree and an OBJ mesh. The template
 * writer first works out the path of every bone and part, then builds the nodes recursively, and
 * objects refer to each other by those paths. Both texts take the parts in the order of the
 * model's Parts list, which is how a part's group number finds its mesh. The JSON type keeps keys
 * in the order they are added, so that order is part of the output.
 */
#include "tools/PreparedModelWriter.h"

#include <cmath>
#include <fmt/format.h>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace tools {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kPartShader = "Lit";
constexpr float kProxyBlockMass = 2.0f;

// Rounding in double also keeps the text short: 0.1f would otherwise print as 0.10000000149011612.
// For example 0.123456 becomes 0.12346, and -0.000001 rounds to a negative zero that is replaced
// by 0.
double Round(float value) {
  const double rounded = std::round(static_cast<double>(value) * 1e5) / 1e5;
  return rounded == 0.0 ? 0.0 : rounded;  // no "-0"
}
Json Vec(const glm::vec3& v) { return Json::array({Round(v.x), Round(v.y), Round(v.z)}); }
Json Vec(const glm::vec2& v) { return Json::array({Round(v.x), Round(v.y)}); }
// In nlohmann::json a braced list of pairs that each start with a string becomes an object, so
// this is {"ref": path} and not an array.
Json Ref(const std::string& path) { return Json{{"ref", path}}; }

// Writes a record's plain values, through the same Fields visitor the engine reads them with.
struct JsonFieldWriter {
  // Refers to the object PlainFields is filling, so the writer must not outlive that call.
  Json& Out;
  void operator()(const char* name, const float& v) { Out[name] = Round(v); }
  void operator()(const char* name, const std::int32_t& v) { Out[name] = v; }
  void operator()(const char* name, const bool& v) { Out[name] = v; }
  void operator()(const char* name, const std::string& v) { Out[name] = v; }
};
template <class Record>
Json PlainFields(const Record& record) {
  // The keys are the names the record's own Fields hands to the writer, in the order it visits
  // them.
  Json out = Json::object();
  JsonFieldWriter writer{out};
  Record::Fields(record, writer);
  return out;
}

Json Component(const char* type, Json fields) {
  Json c = Json::object();
  c["type"] = type;
  c["fields"] = std::move(fields);
  return c;
}

// Builds the template of one model. It holds the model by reference, so the model must outlive it,
// and keeps two path tables indexed like Bones and Parts. The paths must agree with the node names
// that Bone, Part and ProxyBlock write, or the references would point nowhere.
class TemplateWriter {
 public:
  explicit TemplateWriter(const PreparedVoxelModel& model) : _model(model) {
    for (size_t b = 0; b < model.Bones.size(); ++b) {
      const int parent = model.Bones[b].Parent;
      // Reads the parent's finished path, so a parent must come before its children in Bones.
      // "Hips" followed by its child "Spine" gives "Hips" and "Hips/Spine".
      _bonePaths.push_back(parent < 0 ? model.Bones[b].Name
                                      : _bonePaths[static_cast<size_t>(parent)] + "/" + model.Bones[b].Name);
    }
    for (const PreparedPart& part : model.Parts) {
      // A part without a bone hangs straight under the root, so its name is its whole path.
      _partPaths.push_back(part.Bone < 0 ? part.Name : _bonePaths[static_cast<size_t>(part.Bone)] + "/" + part.Name);
    }
  }

  Json Root() const {
    Json root = Json::object();
    root["name"] = _model.Name;
    int vertices = 0;
    // Counts the vertices of all parts; the bones and parts below write their own smaller counts
    // under the same field name.
    for (const PreparedPart& part : _model.Parts) vertices += static_cast<int>(part.Vertices.size());
    Json components = Json::array();
    Json children = Json::array();
    if (_model.IsCharacter()) {
      Json fields = Json::object();
      Json lists = Json::array();
      // Each cut line becomes one object with its bones as references, in the model's order.
      for (const std::vector<int>& line : _model.CutLines) {
        Json bones = Json::array();
        for (const int b : line) bones.push_back(Ref(_bonePaths[static_cast<size_t>(b)]));
        lists.push_back(Json{{"ConsiderBones", bones}});
      }
      fields["_destructibleVoxelBoneSplitterLists"] = lists;
      // This record is default-constructed, so the template carries its default values and nothing
      // from the model.
      fields["_destructibleVoxelPartsAttributes"] = PlainFields(MeshVoxelization::DestructibleVoxelPartsAttributes{});
      fields["_vertexCount"] = vertices;
      fields["_partsCount"] = static_cast<int>(_model.Parts.size());
      // Bone 0 is taken as the root of the skeleton, so a character needs at least one bone.
      fields["_rootBone"] = Ref(_bonePaths.front());
      // The reference is written only if the head bone exists and has a block, the same condition
      // under which Bone adds the ProxyBlock node. Otherwise it is null.
      fields["_headProxyBlock"] = _model.HeadBone >= 0 && _model.Bones[static_cast<size_t>(_model.HeadBone)].HasProxyBlock
                                      ? Ref(_bonePaths[static_cast<size_t>(_model.HeadBone)] + "/ProxyBlock")
                                      : Json(nullptr);
      Json anchors = Json::array();
      // The position in the list is the anchor type, so the order of WeaponAnchorBones matters. A
      // negative bone keeps its entry with a null target, and the later types do not shift.
      for (size_t k = 0; k < _model.WeaponAnchorBones.size(); ++k) {
        const int b = _model.WeaponAnchorBones[k];
        anchors.push_back(Json{{"WeaponAnchorType", static_cast<int>(k)},
                               {"TargetTransform", b < 0 ? Json(nullptr) : Ref(_bonePaths[static_cast<size_t>(b)])}});
      }
      fields["_weaponAnchorInfos"] = anchors;
      MeshVoxelization::DestructibleVoxelSkinnedMeshAttributes skinned;
      // The flag follows the list: it is on exactly when the model names at least one critical
      // bone.
      skinned.EnabledCricicalBones = !_model.CriticalBones.empty();
      Json skinnedFields = PlainFields(skinned);
      Json critical = Json::array();
      for (const int b : _model.CriticalBones) critical.push_back(Ref(_bonePaths[static_cast<size_t>(b)]));
      // Added by hand after the plain values, because the field writer has no overload for a list
      // of references.
      skinnedFields["CriticalBones"] = critical;
      fields["_destructibleVoxelSkinnedMeshAttributes"] = skinnedFields;
      fields["_destructibleVoxelBoneAttributes"] = PlainFields(MeshVoxelization::DestructibleVoxelBoneAttributes{});
      components.push_back(Component("DestructibleVoxelSkinnedMesh", fields));
      // Starts the recursion that writes the skeleton. Bones that cannot be reached from bone 0
      // through Children get no node.
      children.push_back(Bone(0));
    } else {
      Json fields = Json::object();
      fields["_destructibleVoxelPartsAttributes"] = PlainFields(MeshVoxelization::DestructibleVoxelPartsAttributes{});
      fields["_vertexCount"] = vertices;
      fields["_partsCount"] = static_cast<int>(_model.Parts.size());
      fields["_destructibleVoxelStaticMeshAttributes"] =
          PlainFields(MeshVoxelization::DestructibleVoxelStaticMeshAttributes{});
      components.push_back(Component("DestructibleVoxelStaticMesh", fields));
      components.push_back(Component("DestructibleVoxelSubstance", Json{{"_destructibleVoxelStaticMesh", Ref("")}}));
      // There is no bone to subtract, so each part's position is its centre in the model.
      for (size_t p = 0; p < _model.Parts.size(); ++p) children.push_back(Part(static_cast<int>(p), glm::vec3(0.0f)));
    }
    root["components"] = components;
    root["children"] = children;
    return root;
  }

 private:
  // Writes one bone with everything under it, calling itself for each child. Children must form a
  // tree that agrees with Parent, since the nesting comes from Children while the paths in the
  // references were built from Parent.
  Json Bone(int index) const {
    const PreparedBone& bone = _model.Bones[static_cast<size_t>(index)];
    const std::string& path = _bonePaths[static_cast<size_t>(index)];
    // Bone positions are stored in model space and the node needs an offset from its parent: a
    // bone at height 1.4 under one at 1.0 is written as 0.4.
    const glm::vec3 parentPosition =
        bone.Parent < 0 ? glm::vec3(0.0f) : _model.Bones[static_cast<size_t>(bone.Parent)].Position;
    Json node = Json::object();
    node["name"] = bone.Name;
    node["position"] = Vec(bone.Position - parentPosition);

    Json fields = Json::object();
    Json children = Json::array();
    for (const int c : bone.Children) children.push_back(Ref(_bonePaths[static_cast<size_t>(c)]));
    fields["Children"] = children;
    fields["Parent"] = bone.Parent < 0 ? Json(nullptr) : Ref(_bonePaths[static_cast<size_t>(bone.Parent)]);
    Json parts = Json::array();
    // Counts just the parts this bone holds itself; those of child bones are not added.
    int vertices = 0;
    for (const int p : bone.Parts) {
      parts.push_back(Ref(_partPaths[static_cast<size_t>(p)]));
      vertices += static_cast<int>(_model.Parts[static_cast<size_t>(p)].Vertices.size());
    }
    fields["VoxelParts"] = parts;
    fields["_enabledChainDestructibleChildren"] = bone.EnabledChainDestructibleChildren;
    fields["_destructibleVoxelProxyBlock"] = bone.HasProxyBlock ? Ref(path + "/ProxyBlock") : Json(nullptr);
    fields["_initialPartsHitPoint"] = -1;
    fields["_vertexCount"] = vertices;
    fields["_partsCount"] = static_cast<int>(bone.Parts.size());
    node["components"] = Json::array({Component("DestructibleVoxelBone", fields)});

    Json nodes = Json::array();
    // Parts come first, then the proxy block, then the child bones. The bone's position is passed
    // on so that Part can make its own offset from it.
    for (const int p : bone.Parts) nodes.push_back(Part(p, bone.Position));
    if (bone.HasProxyBlock) nodes.push_back(ProxyBlock(index));
    for (const int c : bone.Children) nodes.push_back(Bone(c));
    node["children"] = nodes;
    return node;
  }

  // Writes one part and its voxels. The caller gives the position of the node the part hangs
  // under: the bone's position, or zero in a prop.
  Json Part(int index, const glm::vec3& parentPosition) const {
    const PreparedPart& part = _model.Parts[static_cast<size_t>(index)];
    const std::string& path = _partPaths[static_cast<size_t>(index)];
    Json node = Json::object();
    node["name"] = part.Name;
    node["position"] = Vec(part.Center - parentPosition);
    // Turns part indices into references by path. An empty list stays an empty array, not null.
    auto refs = [&](const std::vector<int>& list) {
      Json out = Json::array();
      for (const int p : list) out.push_back(Ref(_partPaths[static_cast<size_t>(p)]));
      return out;
    };
    Json fields = Json::object();
    // The mesh, collider and renderer references all name this same node, because those components
    // are attached to it below.
    fields["_proxyMeshObj"] = Ref(path);
    fields["_parentVoxelBone"] = part.Bone < 0 ? Json(nullptr) : Ref(_bonePaths[static_cast<size_t>(part.Bone)]);
    fields["_collider"] = Ref(path);
    fields["_meshRenderer"] = Ref(path);
    fields["_sameLinePartsList"] = refs(part.SameLine);
    fields["_neighborPartsList"] = refs(part.Neighbors);
    fields["_neighborBottomPartsList"] = refs(part.BottomNeighbors);
    fields["_voxelsCount"] = static_cast<int>(part.Voxels.size());
    fields["_vertexCount"] = static_cast<int>(part.Vertices.size());
    Json material = Json::object();
    material["shader"] = kPartShader;
    material["textures"] = Json::array({Json{{"name", "_BaseMap"}, {"value", kVoxelPalettePath}}});
    // The group number is the part's index in the model. WriteObj writes a group for every part,
    // even one without triangles, so the numbers stay in step.
    node["components"] = Json::array({
        Component("DestructibleVoxelParts", fields),
        Component("MeshFilter", Json{{"mesh", std::string(kPreparedModelFolder) + "/" + _model.Name + ".obj"}, {"group", index}}),
        Component("MeshRenderer", Json{{"materials", Json::array({material})}}),
        Component("BoxCollider", Json{{"_isTrigger", true}, {"_size", Vec(part.Size)}}),
    });
    Json voxels = Json::array();
    // Voxel names count within the part, while the list holds indices into the whole model: a part
    // with voxels 7 and 9 gets V0 and V1.
    for (size_t k = 0; k < part.Voxels.size(); ++k) {
      const PreparedVoxel& voxel = _model.Voxels[static_cast<size_t>(part.Voxels[k])];
      Json v = Json::object();
      v["name"] = "V" + std::to_string(k);
      v["active"] = false;
      // Relative to the part's centre, as the mesh vertices are, so the voxels line up with the
      // mesh they stand for.
      v["position"] = Vec(voxel.Center - part.Center);
      Json uvs = Json::array();
      for (const glm::vec2& uv : voxel.UVs) uvs.push_back(Vec(uv));
      Json faces = Json::array();
      for (const auto d : voxel.ApertureFaceDirections) faces.push_back(static_cast<int>(d));
      v["components"] = Json::array({Component(
          "DestructibleVoxel",
          Json{{"_voxel", Json{{"GridIndices", Json::array({voxel.Grid.x, voxel.Grid.y, voxel.Grid.z})}, {"UVs", uvs}}},
               {"ApertureFaceDirections", faces}})});
      voxels.push_back(v);
    }
    node["children"] = voxels;
    return node;
  }

  // Writes the solid block that stands in for a bone's core, as three nested nodes. The references
  // to the body and the collider are spelled out by name, so renaming a node below means changing
  // them too.
  Json ProxyBlock(int boneIndex) const {
    const PreparedBone& bone = _model.Bones[static_cast<size_t>(boneIndex)];
    const std::string path = _bonePaths[static_cast<size_t>(boneIndex)] + "/ProxyBlock";
    // The head gets a different component type as well as two more fields; the rest is the same
    // for every bone.
    const bool isHead = boneIndex == _model.HeadBone;
    Json fields = Json::object();
    fields["_rigidbody"] = Ref(path);
    fields["_collider"] = Ref(path + "/Block/Collider");
    if (isHead) {
      fields["_lookAtCameraRate"] = Round(0.1f);
      fields["_enabledLookAtCamera"] = true;
    }
    Json block = Json::object();
    block["name"] = "Block";
    // The size goes on this inner node, which leaves the ProxyBlock node with the Rigidbody
    // unscaled.
    block["scale"] = Vec(bone.ProxyBlock.Size);
    Json colour = Json{{"name", "_BaseColor"}, {"value", Json::array({0.16, 0.13, 0.11, 1.0})}};
    block["components"] = Json::array({Component("MeshFilter", Json{{"primitive", "Cube"}}),
                                       Component("MeshRenderer", Json{{"materials", Json::array({Json{
                                                                          {"shader", "Lit"}, {"colors", Json::array({colour})}}})}})});
    Json collider = Json::object();
    collider["name"] = "Collider";
    collider["tag"] = "DestructibleVoxelProxyBlock";
    collider["components"] = Json::array({Component("BoxCollider", Json{{"_isTrigger", true}})});
    block["children"] = Json::array({collider});

    Json node = Json::object();
    node["name"] = "ProxyBlock";
    // An offset from the bone, since this node is written as the bone's child.
    node["position"] = Vec(bone.ProxyBlock.Center - bone.Position);
    node["components"] = Json::array(
        {Component(isHead ? "DestructibleVoxelProxyBlockHead" : "DestructibleVoxelProxyBlock", fields),
         Component("Rigidbody", Json{{"_mass", Round(kProxyBlockMass)}, {"_useGravity", false}, {"_isKinematic", true}})});
    node["children"] = Json::array({block});
    return node;
  }

  const PreparedVoxelModel& _model;
  std::vector<std::string> _bonePaths;
  std::vector<std::string> _partPaths;
};

std::string Number(float value) {
  return fmt::format("{}", Round(value));
}

// Builds the mesh text in one pass over the parts. Faces are collected in a string of their own,
// because the vertex lines they refer to are still growing and must come first in the result.
std::string WriteObj(const PreparedVoxelModel& model) {
  std::string obj = "# " + model.Name + ": one group a part, vertices relative to the part's centre\n";
  // Normals are the six axes; texture coordinates and positions are shared where they repeat.
  std::map<std::string, int> positions, uvs, normals;
  std::string vLines, vtLines, vnLines, faces;
  // Gives each distinct text a number, counting from 1 as OBJ does. The first text gets 1, a
  // repeat gets 1 again and adds no line, and the next new one gets 2. Since the key is the
  // rounded text, values that round alike share an entry.
  auto index = [](std::map<std::string, int>& table, std::string& lines, const char* keyword, const std::string& text) {
    auto [it, isNew] = table.emplace(text, static_cast<int>(table.size()) + 1);
    if (isNew) lines += std::string(keyword) + " " + text + "\n";
    return it->second;
  };
  for (const PreparedPart& part : model.Parts) {
    faces += "g " + part.Name + "\n";
    // Holds the finished "v/vt/vn" text of each vertex of this part, ready for the triangles.
    // Normals and Uvs must be at least as long as Vertices, as all three are read by the same
    // index.
    std::vector<std::string> corners(part.Vertices.size());
    for (size_t i = 0; i < part.Vertices.size(); ++i) {
      const glm::vec3& p = part.Vertices[i];
      const glm::vec3& n = part.Normals[i];
      const glm::vec2& t = part.Uvs[i];
      const int v = index(positions, vLines, "v", Number(p.x) + " " + Number(p.y) + " " + Number(p.z));
      const int vt = index(uvs, vtLines, "vt", Number(t.x) + " " + Number(t.y));
      const int vn = index(normals, vnLines, "vn", Number(n.x) + " " + Number(n.y) + " " + Number(n.z));
      corners[i] = std::to_string(v) + "/" + std::to_string(vt) + "/" + std::to_string(vn);
    }
    // Takes three indices at a time and ignores an incomplete triple at the end. An index beyond
    // the part's vertices makes at() throw instead of writing a wrong face.
    for (size_t t = 0; t + 2 < part.Triangles.size(); t += 3) {
      // Triangle indices run on across the part's voxels from 0.
      faces += "f " + corners.at(part.Triangles[t]) + " " + corners.at(part.Triangles[t + 1]) + " " +
               corners.at(part.Triangles[t + 2]) + "\n";
    }
  }
  return obj + vLines + vtLines + vnLines + faces;
}

}  // namespace

PreparedModelFiles WritePreparedModel(const PreparedVoxelModel& model) {
  // A model without parts is refused before anything is built, so the caller gets both texts or an
  // exception.
  if (model.Parts.empty()) throw std::invalid_argument("model '" + model.Name + "' has no parts");
  PreparedModelFiles files;
  // Without an indent argument dump writes everything on one line, so the closing newline is the
  // only line break between tokens.
  files.TemplateJson = TemplateWriter(model).Root().dump() + "\n";
  files.MeshObj = WriteObj(model);
  return files;
}

}  // namespace tools
