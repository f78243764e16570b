/*
 * Turns a glTF 2.0 file, text or binary, into a skeleton, skinned meshes and animation clips.
 * tinygltf first parses the bytes, with external buffers confined to the model's folder, and a
 * builder then converts the parsed model. That conversion runs in a fixed order, since meshes and
 * clips are expressed in bone indices that exist only once the skeleton has been laid out. Numeric
 * data passes through one accessor reader that checks bounds and yields floats. Problems that make
 * the rig unusable unwind as exceptions and come back as the load's error text, while tolerable
 * ones are collected as warnings and logged.
 */
#include "engine/animation/GltfLoader.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>

#include "engine/core/Log.h"

namespace engine {
namespace {

// Thrown inside the loader to unwind to the one place that turns it into the load's error.
struct LoadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The index is used unchecked, so callers must have tested it against the node list first.
std::string NodeName(const tinygltf::Model& model, int node) {
  const std::string& name = model.nodes[static_cast<size_t>(node)].name;
  return name.empty() ? "node " + std::to_string(node) : "'" + name + "'";
}

// Every element of an accessor as floats, `components` per element. Integer components are
// scaled to 0..1 (or -1..1) when the accessor says normalized, else taken as they are.
std::vector<float> ReadAccessor(const tinygltf::Model& model, int index, int components, const std::string& what) {
  // `what` is the caller's label for the data and starts each error message, so a failure names
  // the mesh or clip it came from.
  if (index < 0 || static_cast<size_t>(index) >= model.accessors.size()) {
    throw LoadError(what + ": accessor " + std::to_string(index) + " does not exist");
  }
  const tinygltf::Accessor& accessor = model.accessors[static_cast<size_t>(index)];
  const int have = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(accessor.type));
  // Callers slice the result by their own component count, so a mismatch here would shift every
  // element after the first.
  if (have != components) {
    throw LoadError(what + ": expected " + std::to_string(components) + " components an element, found " +
                    std::to_string(have));
  }
  if (accessor.sparse.isSparse) throw LoadError(what + ": sparse accessors are not supported");
  const size_t count = accessor.count;
  if (accessor.bufferView < 0) {
    // All zeros, as glTF defines; a count no buffer bounds is still held to a sane size.
    if (count > (size_t{1} << 24)) throw LoadError(what + ": accessor " + std::to_string(index) + " is too large");
    return std::vector<float>(count * static_cast<size_t>(components), 0.0f);
  }
  if (static_cast<size_t>(accessor.bufferView) >= model.bufferViews.size()) {
    throw LoadError(what + ": buffer view " + std::to_string(accessor.bufferView) + " does not exist");
  }
  const tinygltf::BufferView& view = model.bufferViews[static_cast<size_t>(accessor.bufferView)];
  if (view.buffer < 0 || static_cast<size_t>(view.buffer) >= model.buffers.size()) {
    throw LoadError(what + ": buffer " + std::to_string(view.buffer) + " does not exist");
  }
  const std::vector<unsigned char>& data = model.buffers[static_cast<size_t>(view.buffer)].data;
  const int componentSize = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(accessor.componentType));
  if (componentSize <= 0) throw LoadError(what + ": unknown component type");
  const size_t elementSize = static_cast<size_t>(componentSize) * static_cast<size_t>(components);
  // A stride of zero means the elements are tightly packed: three floats then step by 12 bytes.
  // Interleaved vertex data gives a larger stride.
  const size_t stride = view.byteStride > 0 ? view.byteStride : elementSize;
  // Every size below comes from the file: each is checked against the buffer before it is added
  // or multiplied, so no sum can wrap around and pass the test.
  const auto pastTheEnd = [&] {
    return LoadError(what + ": accessor " + std::to_string(index) + " reaches past the end of its buffer");
  };
  // The order of the tests matters: the subtraction is reached only once byteOffset is known to
  // fit, so it cannot wrap below zero.
  if (view.byteOffset > data.size() || view.byteLength > data.size() - view.byteOffset ||
      accessor.byteOffset > view.byteLength) {
    throw pastTheEnd();
  }
  // glTF allows strides of up to 252 bytes.
  if (stride < elementSize || stride > 252) throw LoadError(what + ": byte stride " + std::to_string(stride) + " is not valid");
  const size_t begin = view.byteOffset + accessor.byteOffset;
  const size_t room = view.byteLength - accessor.byteOffset;
  // The last element needs only its own size, not a whole stride. With 40 bytes of room, stride 16
  // and 12-byte elements, two elements need 28 bytes and fit, while three need 44 and are refused.
  // The division comes first so that the product after it cannot overflow.
  if (count > 0 && (count - 1 > room / stride || stride * (count - 1) + elementSize > room)) throw pastTheEnd();
  std::vector<float> out(count * static_cast<size_t>(components), 0.0f);
  for (size_t e = 0; e < count; ++e) {
    const unsigned char* element = data.data() + begin + e * stride;
    for (int c = 0; c < components; ++c) {
      const unsigned char* p = element + static_cast<size_t>(c * componentSize);
      float v = 0.0f;
      switch (accessor.componentType) {
        // Offsets come from the file and may leave p unaligned, so multi-byte values are copied
        // out rather than read through a cast pointer.
        case TINYGLTF_COMPONENT_TYPE_FLOAT: std::memcpy(&v, p, 4); break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: v = *p; if (accessor.normalized) v /= 255.0f; break;
        case TINYGLTF_COMPONENT_TYPE_BYTE: {
          v = static_cast<float>(static_cast<signed char>(*p));
          // Signed types have one more negative value than positive: -128 / 127 is about -1.008,
          // which the clamp brings back to -1.
          if (accessor.normalized) v = std::max(v / 127.0f, -1.0f);
          break;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
          uint16_t u;
          std::memcpy(&u, p, 2);
          v = u;
          if (accessor.normalized) v /= 65535.0f;
          break;
        }
        case TINYGLTF_COMPONENT_TYPE_SHORT: {
          int16_t s;
          std::memcpy(&s, p, 2);
          v = s;
          if (accessor.normalized) v = std::max(v / 32767.0f, -1.0f);
          break;
        }
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
          uint32_t u;
          std::memcpy(&u, p, 4);
          v = static_cast<float>(u);
          break;
        }
        default: throw LoadError(what + ": unsupported component type " + std::to_string(accessor.componentType));
      }
      // Later checks compare with < and >=, which are false for NaN, so a NaN let through here
      // would slip past them.
      if (!std::isfinite(v)) throw LoadError(what + ": element " + std::to_string(e) + " is not a finite number");
      out[e * static_cast<size_t>(components) + static_cast<size_t>(c)] = v;
    }
  }
  return out;
}

// A node gives its transform either as a matrix or as separate parts; a matrix wins when both are
// there. Parts the node leaves out keep the defaults of BonePose.
BonePose NodePose(const tinygltf::Node& node) {
  BonePose pose;
  if (node.matrix.size() == 16) {
    glm::mat4 m;
    // Both glTF and glm store matrices by column, so value i goes to column i / 4, row i % 4.
    // Values 12 to 14 land in column 3, the translation.
    for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = static_cast<float>(node.matrix[static_cast<size_t>(i)]);
    pose.Translation = glm::vec3(m[3]);
    glm::mat3 r(m);
    for (int i = 0; i < 3; ++i) {
      // The length of each column is the scale along that axis, and dividing it out leaves the
      // rotation. A column (0, 2, 0) gives scale 2 and becomes (0, 1, 0). A zero column is left
      // alone to avoid dividing by zero.
      pose.Scale[i] = glm::length(r[i]);
      if (pose.Scale[i] > 0.0f) r[i] /= pose.Scale[i];
    }
    pose.Rotation = glm::normalize(glm::quat_cast(r));
    return pose;
  }
  if (node.translation.size() == 3) {
    pose.Translation = {node.translation[0], node.translation[1], node.translation[2]};
  }
  if (node.rotation.size() == 4) {
    // glTF stores x, y, z, w.
    pose.Rotation = glm::normalize(glm::quat(static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
                                             static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2])));
  }
  if (node.scale.size() == 3) pose.Scale = {node.scale[0], node.scale[1], node.scale[2]};
  return pose;
}

// Only what the model's own folder holds may be read as an external buffer, so a file cannot
// make the game read elsewhere on the machine.
struct Folder {
  // An empty root means there is no folder to read from, and both callbacks below then refuse
  // every path.
  std::filesystem::path Root;
};

// tinygltf calls this for files the model refers to; `user` is the Folder that Load registered. A
// refusal is reported through `err` and the false result.
bool ReadInsideFolder(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
  const Folder& folder = *static_cast<const Folder*>(user);
  std::error_code ec;
  // Resolving both paths removes `..` parts and follows links before they are compared. The weak
  // form also accepts a path whose last parts do not exist.
  const std::filesystem::path wanted = std::filesystem::weakly_canonical(path, ec);
  const std::filesystem::path root = std::filesystem::weakly_canonical(folder.Root, ec);
  // Paths are compared part by part, not as text: with root /models/a, the file /models/ab/x.bin
  // shares the text prefix but differs at the second part. The file is inside when the whole root
  // has been matched.
  const auto [rootEnd, wantedIt] = std::mismatch(root.begin(), root.end(), wanted.begin(), wanted.end());
  if (folder.Root.empty() || rootEnd != root.end()) {
    if (err) *err += "'" + path + "' is outside the model's folder\n";
    return false;
  }
  return tinygltf::ReadWholeFile(out, err, path, nullptr);
}

// Applies the same containment test as ReadInsideFolder, so a file outside the folder looks absent
// even if it exists.
bool FileInsideFolderExists(const std::string& path, void* user) {
  const Folder& folder = *static_cast<const Folder*>(user);
  std::error_code ec;
  const std::filesystem::path wanted = std::filesystem::weakly_canonical(path, ec);
  const std::filesystem::path root = std::filesystem::weakly_canonical(folder.Root, ec);
  const auto [rootEnd, wantedIt] = std::mismatch(root.begin(), root.end(), wanted.begin(), wanted.end());
  return !folder.Root.empty() && rootEnd == root.end() && tinygltf::FileExists(path, nullptr);
}

// Textures are not the rig's business; skipping their decoding keeps a load cheap.
bool SkipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
  // True tells tinygltf the image was dealt with, so parsing goes on without any pixels being
  // decoded.
  return true;
}

// Converts one parsed model. It keeps references to the model, the name and the warning list, so
// all three must outlive it; Load creates it, calls Build and drops it within one statement.
class Builder {
 public:
  Builder(const tinygltf::Model& model, const std::string& name, std::vector<std::string>& warnings)
      : _model(model), _name(name), _warnings(warnings) {}

  // The steps depend on each other: BuildSkeleton walks the parents that FindParents fills in, and
  // ReadMeshes and ReadClips need the joint and bone tables that BuildSkeleton leaves behind.
  std::unique_ptr<RiggedModel> Build() {
    if (_model.skins.empty()) throw LoadError("the file has no skin (no skeleton to animate)");
    if (_model.skins.size() > 1) Warn("the file has " + std::to_string(_model.skins.size()) + " skins; only the first is used");
    FindParents();
    auto result = std::make_unique<RiggedModel>();
    result->Rig = BuildSkeleton();
    ReadMeshes(*result);
    ReadClips(*result);
    return result;
  }

 private:
  void Warn(const std::string& what) { _warnings.push_back(_name + ": " + what); }

  // glTF lists only children, so the upward links are derived here. Refusing second parents and
  // cycles is what lets later code walk up with no limit of its own.
  void FindParents() {
    const size_t n = _model.nodes.size();
    _parent.assign(n, -1);
    for (size_t i = 0; i < n; ++i) {
      for (int child : _model.nodes[i].children) {
        if (child < 0 || static_cast<size_t>(child) >= n) {
          throw LoadError(NodeName(_model, static_cast<int>(i)) + " has a child " + std::to_string(child) +
                          " that does not exist");
        }
        // A slot other than -1 was already claimed by an earlier node, or by this one listing the
        // same child twice.
        if (_parent[static_cast<size_t>(child)] != -1 || child == static_cast<int>(i)) {
          throw LoadError(NodeName(_model, child) + " has more than one parent");
        }
        _parent[static_cast<size_t>(child)] = static_cast<int>(i);
      }
    }
    // With one parent each, a cycle is a walk up that never ends.
    for (size_t i = 0; i < n; ++i) {
      int at = static_cast<int>(i);
      for (size_t steps = 0; at >= 0; ++steps) {
        // A chain without a cycle visits at most n nodes, so the count can pass n only when the
        // walk is going round.
        if (steps > n) throw LoadError(NodeName(_model, static_cast<int>(i)) + " is its own ancestor");
        at = _parent[static_cast<size_t>(at)];
      }
    }
  }

  // Each ancestor is multiplied on the left, so for a node C under B under A the result is A * B *
  // C. Passing the root's parent gives the transform the skeleton stands in.
  glm::mat4 ModelMatrixOf(int node) const {
    glm::mat4 m(1.0f);
    for (int at = node; at >= 0; at = _parent[static_cast<size_t>(at)]) {
      m = NodePose(_model.nodes[static_cast<size_t>(at)]).Matrix() * m;
    }
    return m;
  }

  Skeleton BuildSkeleton() {
    const tinygltf::Skin& skin = _model.skins.front();
    if (skin.joints.empty()) throw LoadError("the skin has no joints");
    _jointOfNode.clear();
    for (size_t j = 0; j < skin.joints.size(); ++j) {
      const int node = skin.joints[j];
      if (node < 0 || static_cast<size_t>(node) >= _model.nodes.size()) {
        throw LoadError("skin joint " + std::to_string(j) + " names node " + std::to_string(node) + ", which does not exist");
      }
      // A node listed twice would have two joint numbers and so two possible inverse bind
      // matrices.
      if (!_jointOfNode.emplace(node, static_cast<int>(j)).second) {
        throw LoadError("skin lists " + NodeName(_model, node) + " twice");
      }
    }
    // Each joint's parent must be a joint too, up to one root; a joint hanging elsewhere would
    // move without the skeleton knowing.
    int root = -1;
    for (int node : skin.joints) {
      const int parent = _parent[static_cast<size_t>(node)];
      if (parent >= 0 && _jointOfNode.count(parent)) continue;
      // A joint whose parent is not a joint may be the root, but not if a joint sits further up.
      // In the chain hip, helper, knee with helper not in the skin, the knee is refused here with
      // a message naming the helper.
      for (int up = parent; up >= 0; up = _parent[static_cast<size_t>(up)]) {
        if (_jointOfNode.count(up)) {
          throw LoadError("bone " + NodeName(_model, node) + " has no parent chain: its parent " +
                          NodeName(_model, parent) + " is not a bone");
        }
      }
      // A second joint with no joint above it means two separate trees, which a single root cannot
      // cover.
      if (root >= 0) {
        throw LoadError("bone " + NodeName(_model, node) + " has no parent chain to the root bone " +
                        NodeName(_model, root));
      }
      root = node;
    }
    if (root < 0) throw LoadError("the skin's joints have no root");

    // With no matrices in the file, glTF takes each one to be the identity.
    std::vector<glm::mat4> inverseBind(skin.joints.size(), glm::mat4(1.0f));
    if (skin.inverseBindMatrices >= 0) {
      const std::vector<float> values = ReadAccessor(_model, skin.inverseBindMatrices, 16, "inverse bind matrices");
      if (values.size() != skin.joints.size() * 16) {
        throw LoadError("inverse bind matrices: " + std::to_string(values.size() / 16) + " for " +
                        std::to_string(skin.joints.size()) + " joints");
      }
      // The matrices follow the order of skin.joints, not the bone order made below, so they are
      // stored by joint and looked up when each bone is created.
      for (size_t j = 0; j < inverseBind.size(); ++j) {
        for (int k = 0; k < 16; ++k) inverseBind[j][k / 4][k % 4] = values[j * 16 + static_cast<size_t>(k)];
      }
    }

    // Parents first: a walk down from the root in the file's child order.
    std::vector<Bone> bones;
    _boneOfJoint.assign(skin.joints.size(), -1);
    // Each entry is a node and the index of its parent's bone. A bone is appended before its
    // children are pushed, so a parent's index is smaller than its children's.
    std::vector<std::pair<int, int>> stack{{root, -1}};
    while (!stack.empty()) {
      const auto [node, parentBone] = stack.back();
      stack.pop_back();
      const int joint = _jointOfNode.at(node);
      const tinygltf::Node& n = _model.nodes[static_cast<size_t>(node)];
      Bone bone;
      // The fallback uses the joint number in the skin, which can differ from the bone's index in
      // the skeleton.
      bone.Name = n.name.empty() ? "bone" + std::to_string(joint) : n.name;
      bone.Parent = parentBone;
      bone.Bind = NodePose(n);
      bone.InverseBind = inverseBind[static_cast<size_t>(joint)];
      const int index = static_cast<int>(bones.size());
      _boneOfJoint[static_cast<size_t>(joint)] = index;
      bones.push_back(std::move(bone));
      // The stack returns the last push first, so children are pushed in reverse: for children 5
      // and 7, 7 goes in first and 5 comes out first.
      for (auto it = n.children.rbegin(); it != n.children.rend(); ++it) {
        // Skipping a child that is not a joint loses no bone, as the check above has ruled out
        // joints beneath it. The walk thus reaches each joint, and no -1 stays in _boneOfJoint.
        if (_jointOfNode.count(*it)) stack.emplace_back(*it, index);
      }
    }
    // Nodes above the root are not bones, yet their transforms still place the rig. They are
    // folded into one fixed matrix here; a clip that animates one of them is refused in ReadClips.
    const int rootParentNode = _parent[static_cast<size_t>(root)];
    return Skeleton(std::move(bones), rootParentNode >= 0 ? ModelMatrixOf(rootParentNode) : glm::mat4(1.0f));
  }

  void ReadMeshes(RiggedModel& result) {
    for (size_t nodeIndex = 0; nodeIndex < _model.nodes.size(); ++nodeIndex) {
      const tinygltf::Node& node = _model.nodes[nodeIndex];
      if (node.mesh < 0) continue;
      if (static_cast<size_t>(node.mesh) >= _model.meshes.size()) {
        throw LoadError(NodeName(_model, static_cast<int>(nodeIndex)) + " names mesh " + std::to_string(node.mesh) +
                        ", which does not exist");
      }
      // The skeleton comes from skin 0, so joint numbers in a mesh bound to another skin would
      // point at the wrong bones. A node with no skin has -1 and is skipped too.
      if (node.skin != 0) {
        Warn(NodeName(_model, static_cast<int>(nodeIndex)) + " is not skinned to the skeleton; skipped");
        continue;
      }
      const tinygltf::Mesh& mesh = _model.meshes[static_cast<size_t>(node.mesh)];
      for (size_t p = 0; p < mesh.primitives.size(); ++p) {
        std::string label = "mesh '" + mesh.name + "'";
        if (mesh.primitives.size() > 1) label += " primitive " + std::to_string(p);
        result.Meshes.push_back(ReadPrimitive(mesh.primitives[p], label));
        // Primitives of one mesh share its name; the primitive number goes only into the label
        // used in messages.
        result.Meshes.back().Name = mesh.name;
      }
    }
  }

  int Attribute(const tinygltf::Primitive& primitive, const char* name) const {
    const auto it = primitive.attributes.find(name);
    return it == primitive.attributes.end() ? -1 : it->second;
  }

  SkinnedMeshData ReadPrimitive(const tinygltf::Primitive& primitive, const std::string& label) {
    // A mode of -1 is taken as not given, for which glTF's default is a triangle list.
    if (primitive.mode != TINYGLTF_MODE_TRIANGLES && primitive.mode != -1) {
      throw LoadError(label + ": only triangle lists are supported");
    }
    SkinnedMeshData out;
    const int position = Attribute(primitive, "POSITION");
    if (position < 0) throw LoadError(label + ": no POSITION");
    const std::vector<float> pos = ReadAccessor(_model, position, 3, label + " POSITION");
    // The positions set the vertex count, and each attribute read below must match it.
    const size_t n = pos.size() / 3;
    for (size_t v = 0; v < n; ++v) out.Positions.emplace_back(pos[v * 3], pos[v * 3 + 1], pos[v * 3 + 2]);

    // Reads an optional attribute. An empty result stands for an absent one, which the callers
    // test for, while a wrong element count is an error, since the loops below index these arrays
    // by vertex.
    auto readSame = [&](const char* attribute, int components) {
      const int index = Attribute(primitive, attribute);
      if (index < 0) return std::vector<float>{};
      std::vector<float> values = ReadAccessor(_model, index, components, label + " " + attribute);
      if (values.size() != n * static_cast<size_t>(components)) {
        throw LoadError(label + ": " + attribute + " has " + std::to_string(values.size() / static_cast<size_t>(components)) +
                        " elements for " + std::to_string(n) + " vertices");
      }
      return values;
    };
    const std::vector<float> normals = readSame("NORMAL", 3);
    for (size_t v = 0; v * 3 < normals.size(); ++v) out.Normals.emplace_back(normals[v * 3], normals[v * 3 + 1], normals[v * 3 + 2]);
    const std::vector<float> uvs = readSame("TEXCOORD_0", 2);
    for (size_t v = 0; v * 2 < uvs.size(); ++v) out.UVs.emplace_back(uvs[v * 2], uvs[v * 2 + 1]);
    const int colorIndex = Attribute(primitive, "COLOR_0");
    if (colorIndex >= 0) {
      // Colours may be RGB or RGBA, so the type is looked at before reading. Any other type is
      // requested as four components and fails in ReadAccessor. The checked at() throws on a bad
      // index, and Load turns that into the load's error too.
      const int components = tinygltf::GetNumComponentsInType(
          static_cast<uint32_t>(_model.accessors.at(static_cast<size_t>(colorIndex)).type));
      const std::vector<float> colors = readSame("COLOR_0", components == 3 ? 3 : 4);
      const size_t k = components == 3 ? 3 : 4;
      for (size_t v = 0; v < n; ++v) {
        // RGB colours get an alpha of 1, which keeps them opaque.
        out.Colors.emplace_back(colors[v * k], colors[v * k + 1], colors[v * k + 2], k == 4 ? colors[v * k + 3] : 1.0f);
      }
    }

    const std::vector<float> joints0 = readSame("JOINTS_0", 4);
    const std::vector<float> weights0 = readSame("WEIGHTS_0", 4);
    if (joints0.empty() || weights0.empty()) throw LoadError(label + ": no JOINTS_0 and WEIGHTS_0 (the mesh is not skinned)");
    const std::vector<float> joints1 = readSame("JOINTS_1", 4);
    const std::vector<float> weights1 = readSame("WEIGHTS_1", 4);
    if (joints1.empty() != weights1.empty()) throw LoadError(label + ": JOINTS_1 and WEIGHTS_1 must come together");
    const size_t jointCount = _boneOfJoint.size();
    size_t trimmed = 0;
    size_t renormalised = 0;
    for (size_t v = 0; v < n; ++v) {
      // Two sets of four give at most eight influences a vertex.
      std::array<std::pair<float, int>, 8> influences{};
      size_t count = 0;
      auto gather = [&](const std::vector<float>& joints, const std::vector<float>& weights) {
        for (size_t k = 0; k < 4; ++k) {
          const float w = weights[v * 4 + k];
          if (w < 0.0f) throw LoadError(label + ": vertex " + std::to_string(v) + " has a negative weight");
          // Zero weights are dropped before the joint is checked, so an unused slot may hold any
          // joint number.
          if (w == 0.0f) continue;
          const float j = joints[v * 4 + k];
          // Joints arrive as floats, so a fractional number is refused here as well as one out of
          // range; the cast below is then exact.
          if (j < 0.0f || j >= static_cast<float>(jointCount) || j != std::floor(j)) {
            throw LoadError(label + ": vertex " + std::to_string(v) + " names joint " + std::to_string(j) +
                            " of a skin with " + std::to_string(jointCount));
          }
          influences[count++] = {w, static_cast<int>(j)};
        }
      };
      gather(joints0, weights0);
      if (!joints1.empty()) gather(joints1, weights1);
      if (count > 4) {
        // Strongest first, with equal weights left in file order so that the same file gives the
        // same choice each time.
        std::stable_sort(influences.begin(), influences.begin() + static_cast<std::ptrdiff_t>(count),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        count = 4;
        ++trimmed;
      }
      float sum = 0.0f;
      for (size_t k = 0; k < count; ++k) sum += influences[k].first;
      // Guards the division below; a vertex whose weights are all zero ends up here with a count
      // of 0.
      if (sum <= 0.0f) throw LoadError(label + ": vertex " + std::to_string(v) + " has no bone weight");
      // Each vertex is divided by its sum, but only a visible difference is counted for the
      // warning. Trimming can cause one: five weights of 0.2 become four with a sum of 0.8, and
      // each turns into 0.25.
      if (std::fabs(sum - 1.0f) > 1e-3f) ++renormalised;
      glm::uvec4 bones(0);
      glm::vec4 weights(0.0f);
      for (size_t k = 0; k < count; ++k) {
        // The file numbers joints by their place in the skin, while the skeleton is ordered
        // parents first, so the number is translated. Unused slots stay at bone 0 with weight 0
        // and add nothing.
        bones[static_cast<int>(k)] = static_cast<unsigned>(_boneOfJoint[static_cast<size_t>(influences[k].second)]);
        weights[static_cast<int>(k)] = influences[k].first / sum;
      }
      out.BoneIndices.push_back(bones);
      out.BoneWeights.push_back(weights);
    }
    // Counted over the whole primitive so that a bad export gives one warning, not one for each
    // vertex.
    if (trimmed > 0) {
      Warn(label + ": " + std::to_string(trimmed) + " vertices had more than four bone influences; kept the four strongest");
    }
    if (renormalised > 0) {
      Warn(label + ": " + std::to_string(renormalised) + " vertices had weights not summing to one; normalised");
    }

    if (primitive.indices >= 0) {
      const std::vector<float> indices = ReadAccessor(_model, primitive.indices, 1, label + " indices");
      for (float i : indices) {
        if (i < 0.0f || i >= static_cast<float>(n)) {
          throw LoadError(label + ": index " + std::to_string(static_cast<long long>(i)) + " is beyond its " +
                          std::to_string(n) + " vertices");
        }
        out.Indices.push_back(static_cast<uint32_t>(i));
      }
    } else {
      // Without indices the vertices are used in order, three to a triangle, so callers can rely
      // on an index list in both cases.
      for (size_t v = 0; v < n; ++v) out.Indices.push_back(static_cast<uint32_t>(v));
    }
    // Covers both branches above, so a mesh without indices needs a vertex count divisible by
    // three.
    if (out.Indices.size() % 3 != 0) throw LoadError(label + ": index count is not a multiple of three");
    return out;
  }

  // Replaces the contents of one track with a sampler's keys. T is a three-float vector or a
  // quaternion, and its size sets the component count: 12 bytes give 3, 16 give 4.
  template <typename T>
  void FillTrack(KeyTrack<T>& track, const tinygltf::AnimationSampler& sampler, const std::string& label) {
    constexpr int components = sizeof(T) / sizeof(float);
    const std::vector<float> times = ReadAccessor(_model, sampler.input, 1, label + " key times");
    const std::vector<float> values = ReadAccessor(_model, sampler.output, components, label + " key values");
    const bool cubic = sampler.interpolation == "CUBICSPLINE";
    const size_t perKey = cubic ? 3 : 1;
    if (times.empty()) throw LoadError(label + ": no keys");
    // Five cubic rotation keys must come with 5 * 3 * 4 = 60 floats, five linear ones with 20.
    if (values.size() != times.size() * perKey * components) {
      throw LoadError(label + ": " + std::to_string(times.size()) + " key times but " +
                      std::to_string(values.size() / components) + " values");
    }
    for (size_t k = 1; k < times.size(); ++k) {
      // Equal times are allowed. ReadClips relies on this order when it takes the last key as the
      // end of the track.
      if (times[k] < times[k - 1]) throw LoadError(label + ": key times are not in order");
    }
    if (cubic) Warn(label + ": cubic spline keys are played as linear ones");
    track.Interpolation = sampler.interpolation == "STEP" ? KeyInterpolation::Step : KeyInterpolation::Linear;
    track.Times = times;
    track.Values.clear();
    // For key 2 of a cubic translation track the value starts at float (2 * 3 + 1) * 3 = 21; for a
    // linear one at 2 * 3 = 6.
    for (size_t k = 0; k < times.size(); ++k) {
      // A cubic key holds in-tangent, value, out-tangent: the value is the middle one.
      const float* v = values.data() + (k * perKey + (cubic ? 1 : 0)) * components;
      // The file stores x, y, z, w and glm's constructor takes w first. Normalising removes the
      // rounding left by keys stored as small integers.
      if constexpr (components == 4) {
        track.Values.push_back(glm::normalize(glm::quat(v[3], v[0], v[1], v[2])));
      } else {
        track.Values.push_back(T(v[0], v[1], v[2]));
      }
    }
  }

  void ReadClips(RiggedModel& result) {
    for (size_t a = 0; a < _model.animations.size(); ++a) {
      const tinygltf::Animation& animation = _model.animations[a];
      AnimationClip clip;
      clip.Name = animation.name.empty() ? "clip" + std::to_string(a) : animation.name;
      // Looping is read from a custom boolean `loop` in the animation's extras. When it is absent
      // or of another type, the clip keeps its default wrap mode.
      if (animation.extras.IsObject() && animation.extras.Has("loop") && animation.extras.Get("loop").IsBool()) {
        clip.Wrap = animation.extras.Get("loop").Get<bool>() ? AnimationWrapMode::Loop : AnimationWrapMode::Clamp;
      }
      // glTF has a channel for each animated property, while a clip has one entry for each bone.
      // This maps a bone to its entry by index, not by pointer, because clip.Channels may
      // reallocate as it grows.
      std::map<int, size_t> channelOfBone;
      for (const tinygltf::AnimationChannel& channel : animation.channels) {
        const std::string label = "clip '" + clip.Name + "'";
        // Tested before the joint lookup, as morph weights target mesh nodes, which are usually
        // not bones and would fail the load.
        if (channel.target_path == "weights") {
          Warn(label + ": morph target weights are not played; skipped");
          continue;
        }
        const auto joint = _jointOfNode.find(channel.target_node);
        if (joint == _jointOfNode.end()) {
          // The target may itself be out of range, and NodeName does not check, so the plain
          // number is used then.
          const std::string target = channel.target_node >= 0 && static_cast<size_t>(channel.target_node) < _model.nodes.size()
                                         ? NodeName(_model, channel.target_node)
                                         : "node " + std::to_string(channel.target_node);
          throw LoadError(label + " animates " + target + ", which is not a bone of the skeleton");
        }
        if (channel.sampler < 0 || static_cast<size_t>(channel.sampler) >= animation.samplers.size()) {
          throw LoadError(label + ": a channel names sampler " + std::to_string(channel.sampler) + ", which does not exist");
        }
        const int bone = _boneOfJoint[static_cast<size_t>(joint->second)];
        // emplace leaves an existing entry alone. The first channel of a bone adds an entry at the
        // current end, and its later channels find that same one, so translation and rotation of
        // one bone end up together.
        auto [slot, inserted] = channelOfBone.emplace(bone, clip.Channels.size());
        if (inserted) clip.Channels.push_back(BoneChannel{bone, {}, {}, {}});
        BoneChannel& target = clip.Channels[slot->second];
        const tinygltf::AnimationSampler& sampler = animation.samplers[static_cast<size_t>(channel.sampler)];
        const std::string trackLabel = label + " " + channel.target_path + " of " + NodeName(_model, channel.target_node);
        if (channel.target_path == "translation") {
          FillTrack(target.Translation, sampler, trackLabel);
          // FillTrack has refused empty and unordered times, so back() exists and is the latest
          // key. The clip lasts as long as its longest track: ends at 1.0 and 1.5 seconds give
          // 1.5.
          clip.Duration = std::max(clip.Duration, target.Translation.Times.back());
        } else if (channel.target_path == "rotation") {
          FillTrack(target.Rotation, sampler, trackLabel);
          clip.Duration = std::max(clip.Duration, target.Rotation.Times.back());
        } else if (channel.target_path == "scale") {
          FillTrack(target.Scale, sampler, trackLabel);
          clip.Duration = std::max(clip.Duration, target.Scale.Times.back());
        } else {
          throw LoadError(label + ": unknown channel path '" + channel.target_path + "'");
        }
      }
      result.Clips.push_back(std::move(clip));
    }
  }

  const tinygltf::Model& _model;
  const std::string& _name;
  std::vector<std::string>& _warnings;
  // Indexed by node: the parent node, or -1 for a node at the top.
  std::vector<int> _parent;
  // From node index to the joint's place in skin.joints; a node missing here is not a bone.
  std::map<int, int> _jointOfNode;
  // From a joint's place in the skin to its bone index in the skeleton.
  std::vector<int> _boneOfJoint;
};

// Shared by both public loaders. Failures found while parsing or building are returned in Error,
// not thrown.
RiggedModelLoad Load(std::span<const unsigned char> bytes, const std::string& name, const std::filesystem::path& folder) {
  RiggedModelLoad load;
  tinygltf::TinyGLTF loader;
  Folder root{folder};
  // The callbacks keep a pointer to `root`, so it has to stay alive until the parse below has
  // finished.
  tinygltf::FsCallbacks fs{&FileInsideFolderExists, &tinygltf::ExpandFilePath, &ReadInsideFolder, nullptr, &root};
  loader.SetFsCallbacks(fs);
  loader.SetImageLoader(&SkipImage, nullptr);
  tinygltf::Model model;
  std::string err;
  std::string warn;
  bool ok = false;
  // tinygltf takes the length as an unsigned int, so a larger size would be cut off by the cast
  // and only part of the data parsed.
  if (bytes.size() > 0xFFFFFFFFu) {
    load.Error = name + ": file too large";
    return load;
  }
  const auto length = static_cast<unsigned int>(bytes.size());
  // Binary glTF starts with these four bytes; anything else is parsed as JSON. The size is tested
  // first so that memcmp does not read past a shorter input.
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0) {
    ok = loader.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(), length, folder.string());
  } else {
    ok = loader.LoadASCIIFromString(&model, &err, &warn, reinterpret_cast<const char*>(bytes.data()), length,
                                    folder.string());
  }
  // Messages gathered in `err` may end in line breaks, which are trimmed so that the error stays
  // on one line.
  if (!ok) {
    while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
    load.Error = name + ": not a readable glTF file: " + (err.empty() ? "unknown error" : err);
    return load;
  }
  try {
    load.Model = Builder(model, name, load.Warnings).Build();
  } catch (const LoadError& e) {
    load.Error = name + ": " + e.what();
    load.Model.reset();
  } catch (const std::exception& e) {
    // Catches what the standard library throws during the build, such as a failed allocation or a
    // range error from at().
    load.Error = name + ": " + e.what();
    load.Model.reset();
  }
  // Runs after a failed build too, so warnings gathered before the error are still logged.
  for (const std::string& w : load.Warnings) Log::Warning("[LoadRiggedModel] " + w);
  return load;
}

}  // namespace

// Returns the first match when names repeat, or null when there is none. The pointer refers into
// Clips and lasts only while that vector is unchanged.
const AnimationClip* RiggedModel::FindClip(std::string_view name) const {
  for (const AnimationClip& clip : Clips) {
    if (clip.Name == name) return &clip;
  }
  return nullptr;
}

RiggedModelLoad LoadRiggedModel(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    RiggedModelLoad load;
    load.Error = file.string() + ": cannot be opened (missing?)";
    return load;
  }
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A bare name such as hero.gltf has an empty parent path, which would block its external
  // buffers, so the current folder is used instead.
  return Load(bytes, file.string(), file.parent_path().empty() ? std::filesystem::path(".") : file.parent_path());
}

RiggedModelLoad LoadRiggedModelFromMemory(std::span<const unsigned char> bytes, const std::string& name) {
  // With no folder, external buffer files are refused, so the bytes must carry their buffers
  // within them.
  return Load(bytes, name, {});
}

}  // namespace engine
