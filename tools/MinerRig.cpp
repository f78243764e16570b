/*
 * Turns constant tables of bones, boxes and clips into the bytes of one binary glTF model. Bone
 * offsets are summed to bind positions, which place the boxes in model space and give the inverse
 * bind matrices; pose functions of a 0..1 phase are sampled at even steps into keyframes.
 * GlbWriter appends every array to a single buffer and hands back accessor indices, which the
 * mesh, skin and animations store. Bone indices tie it all together: the table rows, the enum, the
 * skin joints and the vertex joint numbers share one order, and a bone's node is its index plus
 * one.
 */
#include "tools/MinerRig.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace tools {
namespace {

struct BoneShape {
  const char* Name;
  // Index of the parent's row in Bones(), or -1 for a bone that hangs straight under the model's
  // root node.
  int Parent;
  glm::vec3 Offset;  // from the parent, in the bind pose (all bind rotations are identity)
};

// Parents first, so the index of a bone is its joint index too.
const std::vector<BoneShape>& Bones() {
  static const std::vector<BoneShape> bones = {
      {"Hips", -1, {0.0f, 0.95f, 0.0f}},           // 0
      {"Spine", 0, {0.0f, 0.1f, 0.0f}},            // 1
      {"Chest", 1, {0.0f, 0.2f, 0.0f}},            // 2
      {"Neck", 2, {0.0f, 0.28f, 0.0f}},            // 3
      {"Head", 3, {0.0f, 0.08f, 0.0f}},            // 4
      {"LeftShoulder", 2, {0.08f, 0.22f, 0.0f}},   // 5
      {"LeftUpperArm", 5, {0.14f, 0.0f, 0.0f}},    // 6
      {"LeftLowerArm", 6, {0.0f, -0.28f, 0.0f}},   // 7
      {"LeftHand", 7, {0.0f, -0.26f, 0.0f}},       // 8
      {"RightShoulder", 2, {-0.08f, 0.22f, 0.0f}}, // 9
      {"RightUpperArm", 9, {-0.14f, 0.0f, 0.0f}},  // 10
      {"RightLowerArm", 10, {0.0f, -0.28f, 0.0f}}, // 11
      {"RightHand", 11, {0.0f, -0.26f, 0.0f}},     // 12
      {"LeftUpperLeg", 0, {0.1f, -0.05f, 0.0f}},   // 13
      {"LeftLowerLeg", 13, {0.0f, -0.42f, 0.0f}},  // 14
      {"LeftFoot", 14, {0.0f, -0.4f, 0.0f}},       // 15
      {"LeftToes", 15, {0.0f, -0.05f, 0.1f}},      // 16
      {"RightUpperLeg", 0, {-0.1f, -0.05f, 0.0f}}, // 17
      {"RightLowerLeg", 17, {0.0f, -0.42f, 0.0f}}, // 18
      {"RightFoot", 18, {0.0f, -0.4f, 0.0f}},      // 19
      {"RightToes", 19, {0.0f, -0.05f, 0.1f}},     // 20
  };
  return bones;
}

// The enumerators must stay in the row order of Bones(), since they index that table, the bind
// positions and Moment::Degrees. kBoneCount comes last so that it equals the number of bones, 21.
enum Bone : int {
  kHips, kSpine, kChest, kNeck, kHead,
  kLShoulder, kLUpperArm, kLLowerArm, kLHand,
  kRShoulder, kRUpperArm, kRLowerArm, kRHand,
  kLUpperLeg, kLLowerLeg, kLFoot, kLToes,
  kRUpperLeg, kRLowerLeg, kRFoot, kRToes,
  kBoneCount
};

// RGBA values copied unchanged into COLOR_0 for each vertex of a box.
const glm::vec4 kShirt{0.20f, 0.36f, 0.66f, 1.0f};
const glm::vec4 kTrousers{0.36f, 0.26f, 0.16f, 1.0f};
const glm::vec4 kSkin{0.93f, 0.74f, 0.58f, 1.0f};
const glm::vec4 kHelmet{0.98f, 0.78f, 0.10f, 1.0f};
const glm::vec4 kLamp{1.0f, 1.0f, 0.85f, 1.0f};
const glm::vec4 kBoot{0.16f, 0.12f, 0.10f, 1.0f};
const glm::vec4 kGlove{0.45f, 0.30f, 0.18f, 1.0f};
const glm::vec4 kWood{0.55f, 0.36f, 0.20f, 1.0f};
const glm::vec4 kSteel{0.62f, 0.64f, 0.68f, 1.0f};

// A box riding on a bone: centre relative to the bone's bind position. With `blendParent` the
// top face's corners follow the parent bone half-way, so the joint bends smoothly.
struct BoxSpec {
  int Bone;
  glm::vec3 Centre;
  glm::vec3 Size;
  glm::vec4 Colour;
  bool BlendParent = false;
};

const std::vector<BoxSpec>& Boxes() {
  // Limb boxes are sized to reach from their joint to the next: the upper arm's centre at -0.14
  // with height 0.28 ends at -0.28, where the lower arm starts. The soles meet y = 0: the foot
  // joint is at 0.08, its box centre at 0.035 and half its height is 0.035. Changing a bone offset
  // therefore means changing the matching boxes.
  static const std::vector<BoxSpec> boxes = {
      {kHips, {0.0f, 0.0f, 0.0f}, {0.32f, 0.16f, 0.2f}, kTrousers},
      {kSpine, {0.0f, 0.1f, 0.0f}, {0.3f, 0.2f, 0.18f}, kShirt},
      {kChest, {0.0f, 0.13f, 0.0f}, {0.38f, 0.26f, 0.21f}, kShirt},
      {kNeck, {0.0f, 0.04f, 0.0f}, {0.1f, 0.08f, 0.1f}, kSkin},
      {kHead, {0.0f, 0.13f, 0.0f}, {0.24f, 0.26f, 0.24f}, kSkin},
      {kHead, {0.0f, 0.28f, 0.0f}, {0.3f, 0.08f, 0.3f}, kHelmet},
      {kHead, {0.0f, 0.22f, 0.13f}, {0.08f, 0.07f, 0.04f}, kLamp},
      {kLShoulder, {0.05f, 0.0f, 0.0f}, {0.12f, 0.1f, 0.13f}, kShirt},
      {kLUpperArm, {0.0f, -0.14f, 0.0f}, {0.1f, 0.28f, 0.1f}, kShirt},
      {kLLowerArm, {0.0f, -0.13f, 0.0f}, {0.09f, 0.26f, 0.09f}, kSkin, true},
      {kLHand, {0.0f, -0.05f, 0.0f}, {0.09f, 0.1f, 0.09f}, kGlove},
      {kRShoulder, {-0.05f, 0.0f, 0.0f}, {0.12f, 0.1f, 0.13f}, kShirt},
      {kRUpperArm, {0.0f, -0.14f, 0.0f}, {0.1f, 0.28f, 0.1f}, kShirt},
      {kRLowerArm, {0.0f, -0.13f, 0.0f}, {0.09f, 0.26f, 0.09f}, kSkin, true},
      {kRHand, {0.0f, -0.05f, 0.0f}, {0.09f, 0.1f, 0.09f}, kGlove},
      // The pickaxe: a haft forward from the right fist and a two-pointed head at its end.
      {kRHand, {0.0f, -0.05f, 0.25f}, {0.04f, 0.04f, 0.62f}, kWood},
      {kRHand, {0.0f, -0.05f, 0.54f}, {0.05f, 0.42f, 0.06f}, kSteel},
      {kLUpperLeg, {0.0f, -0.21f, 0.0f}, {0.13f, 0.42f, 0.14f}, kTrousers},
      {kLLowerLeg, {0.0f, -0.2f, 0.0f}, {0.12f, 0.4f, 0.12f}, kTrousers, true},
      {kLFoot, {0.0f, -0.045f, 0.03f}, {0.12f, 0.07f, 0.18f}, kBoot},
      {kLToes, {0.0f, -0.005f, 0.03f}, {0.12f, 0.05f, 0.07f}, kBoot},
      {kRUpperLeg, {0.0f, -0.21f, 0.0f}, {0.13f, 0.42f, 0.14f}, kTrousers},
      {kRLowerLeg, {0.0f, -0.2f, 0.0f}, {0.12f, 0.4f, 0.12f}, kTrousers, true},
      {kRFoot, {0.0f, -0.045f, 0.03f}, {0.12f, 0.07f, 0.18f}, kBoot},
      {kRToes, {0.0f, -0.005f, 0.03f}, {0.12f, 0.05f, 0.07f}, kBoot},
  };
  return boxes;
}

// Adding offsets is enough to get model-space positions because no bind rotation turns them.
// LeftHand, for example, comes to x = 0.08 + 0.14 = 0.22 and y = 0.95 + 0.1 + 0.2 + 0.22 - 0.28 -
// 0.26 = 0.93.
std::array<glm::vec3, kBoneCount> BindPositions() {
  std::array<glm::vec3, kBoneCount> at{};
  for (int i = 0; i < kBoneCount; ++i) {
    const BoneShape& b = Bones()[static_cast<size_t>(i)];
    // The parent's position is already final here, because its row comes earlier in the table.
    at[static_cast<size_t>(i)] = (b.Parent < 0 ? glm::vec3(0.0f) : at[static_cast<size_t>(b.Parent)]) + b.Offset;
  }
  return at;
}

// ---- clips ----

// Local rotations (degrees about x, then y, then z) and the hips' offset of one moment.
struct Moment {
  // Starts at zero, so a bone that a pose function leaves alone keeps its bind rotation. With +z
  // forward, a negative x angle swings a hanging limb forward and tips an upright bone such as the
  // spine backward.
  std::array<glm::vec3, kBoneCount> Degrees{};
  // Added to the hips' bind offset when the translation track is written, so zero means the rest
  // position.
  glm::vec3 HipsOffset{0.0f};
};

struct ClipPlan {
  const char* Name;
  float Duration;
  bool Loop;
  // The clip gets one key more than this number: idle has 8 intervals over 2 s, so 9 keys, 0.25 s
  // apart.
  int Keys;  // intervals; a loop's last key repeats its first
  std::function<Moment(float phase)> At;  // phase 0..1 over the clip
};

constexpr float kTau = 6.28318530718f;

Moment Idle(float p) {
  Moment m;
  // The whole pose depends on p only through sine and cosine of full turns, so phase 1 matches
  // phase 0 and the loop closes.
  const float s = std::sin(kTau * p);
  m.Degrees[kChest].x = 2.0f * s;
  // The head turns against the chest, cancelling most of its tilt so that the gaze stays nearly
  // level.
  m.Degrees[kHead].x = -1.5f * s;
  m.Degrees[kLUpperArm].z = 4.0f + 1.5f * s;
  m.Degrees[kRUpperArm].z = -4.0f - 1.5f * s;
  m.Degrees[kLLowerArm].x = -8.0f;
  m.Degrees[kRLowerArm].x = -8.0f;
  // One minus cosine keeps the offset at or below zero: it is 0 at the ends of the cycle and
  // -0.016 at its middle.
  m.HipsOffset.y = -0.008f * (1.0f - std::cos(kTau * p));
  return m;
}

// A stride: legs swing opposite each other, arms against the legs, the knee bends as the leg
// comes forward, and the hips dip twice a cycle.
Moment Stride(float p, float legSwing, float knee, float armSwing, float elbow, float lean, float bob) {
  Moment m;
  const float s = std::sin(kTau * p);
  // The clamp at zero keeps the knee from bending the wrong way. The 1.2 rad lead puts the deepest
  // bend near p = 0.06, while the left thigh is passing forward; the right knee repeats it half a
  // cycle later. At p = 0.25 in the walk, the left thigh is at -28 degrees, its knee at about 16
  // and the right knee at 0.
  const float kneeL = knee * std::max(0.0f, std::sin(kTau * p + 1.2f));
  const float kneeR = knee * std::max(0.0f, std::sin(kTau * p + 1.2f + kTau / 2));
  m.Degrees[kLUpperLeg].x = -legSwing * s;
  m.Degrees[kRUpperLeg].x = legSwing * s;
  m.Degrees[kLLowerLeg].x = kneeL;
  m.Degrees[kRLowerLeg].x = kneeR;
  m.Degrees[kLFoot].x = -0.3f * kneeL;
  m.Degrees[kRFoot].x = -0.3f * kneeR;
  m.Degrees[kLUpperArm].x = armSwing * s;
  m.Degrees[kRUpperArm].x = -armSwing * s;
  m.Degrees[kLLowerArm].x = -elbow;
  m.Degrees[kRLowerArm].x = -elbow;
  // The lean is shared equally by spine and chest, which add up down the hierarchy, and the head
  // takes back 60% of it. The run's 14 degrees become 7 + 7, with the head at -8.4.
  m.Degrees[kSpine].x = lean * 0.5f;
  m.Degrees[kChest].x = lean * 0.5f;
  // The twist grows with the arm swing: about 5.3 degrees at most for the walk's 22 and 10.8 for
  // the run's 45.
  m.Degrees[kChest].y = 6.0f * s * (armSwing / 25.0f);
  m.Degrees[kHead].x = -lean * 0.6f;
  // The doubled frequency gives two dips of depth `bob`, at p = 0.25 and 0.75, when the legs are
  // furthest apart.
  m.HipsOffset.y = -bob * 0.5f * (1.0f - std::cos(2.0f * kTau * p));
  return m;
}

// An eased step from 0 at `a` to 1 at `b`, flat at both ends and held outside them. `a` must
// differ from `b`, as their difference is the divisor. Smooth(0, 0.4, 0.1) has x = 0.25 and
// returns about 0.156.
float Smooth(float a, float b, float t) {
  const float x = std::clamp((t - a) / (b - a), 0.0f, 1.0f);
  return x * x * (3.0f - 2.0f * x);
}

// Both hands on the haft: wind up overhead, strike down in front, recover half-way.
Moment Swing(float p) {
  Moment m;
  const float raise = Smooth(0.0f, 0.4f, p);
  const float strike = Smooth(0.45f, 0.62f, p);
  const float recover = Smooth(0.7f, 1.0f, p);
  // Each stage stays at 1 once finished, so the terms accumulate: -160 degrees at the top of the
  // wind-up, -40 after the strike and -20 at the end. The gaps between the stages hold the pose
  // briefly at p = 0.4 to 0.45 and 0.62 to 0.7.
  const float arm = -160.0f * raise + 120.0f * strike + 20.0f * recover;
  m.Degrees[kLUpperArm].x = arm;
  m.Degrees[kRUpperArm].x = arm;
  m.Degrees[kLUpperArm].z = -18.0f;  // the left hand crosses to the haft
  m.Degrees[kRUpperArm].z = 12.0f;
  m.Degrees[kLLowerArm].x = -30.0f * raise + 25.0f * strike;
  m.Degrees[kRLowerArm].x = -30.0f * raise + 25.0f * strike;
  // The three weights sum to zero, so the spine returns upright: -10 at the top, 20 after the
  // strike, 0 at the end. The chest, left leg and hips offset also cancel out; changing one weight
  // means rebalancing the others.
  m.Degrees[kSpine].x = -10.0f * raise + 30.0f * strike - 20.0f * recover;
  m.Degrees[kChest].x = -8.0f * raise + 18.0f * strike - 10.0f * recover;
  m.Degrees[kLUpperLeg].x = -20.0f * strike + 20.0f * recover;
  m.Degrees[kLLowerLeg].x = 25.0f * strike - 25.0f * recover;
  m.HipsOffset.y = -0.06f * strike + 0.06f * recover;
  return m;
}

// Knocked back: the chest and head snap back and the arms fly up, then settle.
Moment Hit(float p) {
  Moment m;
  // A pulse made of a rising step times a falling one: it reaches 1 at p = 0.15, holds until 0.3
  // and is back at 0 by the end. Since every value below is scaled by it, the clip starts and ends
  // in the bind pose.
  const float jolt = Smooth(0.0f, 0.15f, p) * (1.0f - Smooth(0.3f, 1.0f, p));
  m.Degrees[kSpine].x = -15.0f * jolt;
  m.Degrees[kChest].x = -12.0f * jolt;
  m.Degrees[kHead].x = -20.0f * jolt;
  m.Degrees[kLUpperArm].z = 35.0f * jolt;
  m.Degrees[kRUpperArm].z = -35.0f * jolt;
  m.Degrees[kLUpperArm].x = -25.0f * jolt;
  m.Degrees[kRUpperArm].x = -25.0f * jolt;
  m.HipsOffset.z = -0.1f * jolt;
  return m;
}

// Topples backwards onto the floor and stays there.
Moment Fall(float p) {
  Moment m;
  const float buckle = Smooth(0.0f, 0.35f, p);
  const float topple = Smooth(0.2f, 0.8f, p);
  // Every other bone descends from the hips, so this one rotation lays the whole body down.
  m.Degrees[kHips].x = -80.0f * topple;
  // The topple term mostly undoes the buckle: the left thigh ends at -10 degrees and its knee at
  // 20, so the legs finish nearly straight.
  m.Degrees[kLUpperLeg].x = -50.0f * buckle + 40.0f * topple;
  m.Degrees[kRUpperLeg].x = -40.0f * buckle + 35.0f * topple;
  m.Degrees[kLLowerLeg].x = 70.0f * buckle - 50.0f * topple;
  m.Degrees[kRLowerLeg].x = 60.0f * buckle - 45.0f * topple;
  m.Degrees[kLUpperArm].z = 70.0f * topple;
  m.Degrees[kRUpperArm].z = -70.0f * topple;
  m.Degrees[kHead].x = 25.0f * topple;
  // The hips end at y = 0.95 - 0.3 - 0.52 = 0.13, low enough for the lying body to rest near the
  // floor.
  m.HipsOffset = {0.0f, -0.3f * buckle - 0.52f * topple, -0.25f * topple};
  return m;
}

const std::vector<ClipPlan>& Clips() {
  static const std::vector<ClipPlan> clips = {
      {"idle", 2.0f, true, 8, Idle},
      {"walk", 1.0f, true, 16, [](float p) { return Stride(p, 28.0f, 45.0f, 22.0f, 15.0f, 3.0f, 0.03f); }},
      {"run", 0.64f, true, 16, [](float p) { return Stride(p, 48.0f, 85.0f, 45.0f, 75.0f, 14.0f, 0.06f); }},
      {"swing", 0.9f, false, 18, Swing},
      {"hit", 0.45f, false, 9, Hit},
      {"fall", 1.1f, false, 22, Fall},
  };
  return clips;
}

// The product applies the z rotation first, then x, then y. Normalising removes rounding drift, as
// glTF requires unit quaternions for rotation keys.
glm::quat FromDegrees(const glm::vec3& d) {
  return glm::normalize(glm::angleAxis(glm::radians(d.y), glm::vec3(0, 1, 0)) *
                        glm::angleAxis(glm::radians(d.x), glm::vec3(1, 0, 0)) *
                        glm::angleAxis(glm::radians(d.z), glm::vec3(0, 0, 1)));
}

// ---- writing ----

class GlbWriter {
 public:
  tinygltf::Model model;

  GlbWriter() {
    model.asset.version = "2.0";
    model.asset.generator = "borehole asset_tools";
    // Add writes into buffer 0, so it has to exist before the first call.
    model.buffers.emplace_back();
  }

  // Appends `size` bytes holding `count` elements, and returns the index of a new accessor over
  // them. Each block starts on a multiple of 4, as glTF's alignment of float data requires: after
  // 10 bytes, two zeros are added first. `target` stays 0 for data that is not a vertex or index
  // buffer, such as matrices and keyframes.
  int Add(const void* bytes, size_t size, size_t count, int type, int componentType, int target = 0) {
    std::vector<unsigned char>& data = model.buffers[0].data;
    while (data.size() % 4 != 0) data.push_back(0);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = data.size();
    view.byteLength = size;
    view.target = target;
    data.insert(data.end(), static_cast<const unsigned char*>(bytes), static_cast<const unsigned char*>(bytes) + size);
    model.bufferViews.push_back(view);
    tinygltf::Accessor accessor;
    accessor.bufferView = static_cast<int>(model.bufferViews.size()) - 1;
    accessor.componentType = componentType;
    accessor.type = type;
    accessor.count = count;
    model.accessors.push_back(accessor);
    return static_cast<int>(model.accessors.size()) - 1;
  }

  int AddFloats(const std::vector<float>& values, int type, int target = 0) {
    // Components in one element, for example 3 for VEC3 and 16 for MAT4; the length of `values`
    // must be a multiple of it.
    const size_t per = static_cast<size_t>(tinygltf::GetNumComponentsInType(static_cast<uint32_t>(type)));
    const int index = Add(values.data(), values.size() * sizeof(float), values.size() / per, type,
                          TINYGLTF_COMPONENT_TYPE_FLOAT, target);
    // Readers want the bounds of positions and key times.
    if (type == TINYGLTF_TYPE_VEC3 || type == TINYGLTF_TYPE_SCALAR) {
      std::vector<double> lo(per, 1e30), hi(per, -1e30);
      for (size_t i = 0; i < values.size(); ++i) {
        lo[i % per] = std::min(lo[i % per], static_cast<double>(values[i]));
        hi[i % per] = std::max(hi[i % per], static_cast<double>(values[i]));
      }
      // The last accessor is the one Add has just created, so nothing may be added between that
      // call and this line.
      model.accessors.back().minValues = lo;
      model.accessors.back().maxValues = hi;
    }
    return index;
  }

  std::string Bytes() {
    std::ostringstream out;
    tinygltf::TinyGLTF writer;
    // The two flags turn pretty-printing off and select the binary GLB container. A failed write
    // becomes an exception, so the caller does not receive partial bytes.
    if (!writer.WriteGltfSceneToStream(&model, out, false, true)) throw std::runtime_error("Miner.glb: cannot write");
    return out.str();
  }
};

}  // namespace

std::string BuildMinerGlb() {
  GlbWriter w;
  const std::array<glm::vec3, kBoneCount> bind = BindPositions();

  // Nodes: 0 is the model's root, the bones follow in order, the mesh node last.
  tinygltf::Node root;
  root.name = "Miner";
  w.model.nodes.push_back(root);
  for (int i = 0; i < kBoneCount; ++i) {
    const BoneShape& b = Bones()[static_cast<size_t>(i)];
    tinygltf::Node node;
    node.name = b.Name;
    // Only the translation is set; glTF then takes the rotation as identity, which the summed bind
    // positions rely on.
    node.translation = {b.Offset.x, b.Offset.y, b.Offset.z};
    w.model.nodes.push_back(node);
    if (b.Parent < 0) {
      w.model.nodes[0].children.push_back(i + 1);
    } else {
      // The parent's node is already in the list because parents come first; the + 1 skips the
      // root node.
      w.model.nodes[static_cast<size_t>(b.Parent + 1)].children.push_back(i + 1);
    }
  }

  tinygltf::Skin skin;
  skin.name = "MinerRig";
  skin.skeleton = 1;
  std::vector<float> inverseBind;
  for (int i = 0; i < kBoneCount; ++i) {
    // Joints are listed in bone order, so a vertex can store the bone index itself as its joint
    // number.
    skin.joints.push_back(i + 1);
    const glm::vec3 p = bind[static_cast<size_t>(i)];
    // Column-major, so the translation sits in the last four values. The bind transform of a bone
    // is a pure translation, and its inverse just negates it; a bind rotation would need a full
    // matrix inverse here.
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -p.x, -p.y, -p.z, 1};
    inverseBind.insert(inverseBind.end(), m, m + 16);
  }
  skin.inverseBindMatrices = w.AddFloats(inverseBind, TINYGLTF_TYPE_MAT4);
  w.model.skins.push_back(skin);

  // One box a bone part: 24 vertices with flat normals, two triangles a face.
  std::vector<float> positions, normals, colours, weights;
  std::vector<uint8_t> joints;
  std::vector<uint16_t> indices;
  // A corner number holds its side in bits: 1 for x, 2 for y, 4 for z, so corner 5 is (+x, -y,
  // +z). Each row runs counter-clockwise seen from outside, as glTF expects of front faces, and
  // must match the normal in the same row of kNormals.
  static const int kFaces[6][4] = {{1, 3, 7, 5}, {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}, {4, 5, 7, 6}, {0, 2, 3, 1}};
  static const float kNormals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const BoxSpec& box : Boxes()) {
    const glm::vec3 centre = bind[static_cast<size_t>(box.Bone)] + box.Centre;
    const int parent = Bones()[static_cast<size_t>(box.Bone)].Parent;
    for (int f = 0; f < 6; ++f) {
      // Index of the face's first vertex. Corners are not shared between faces, since each face
      // needs its own normal. The 25 boxes give 600 vertices, well within the range of 16-bit
      // indices.
      const auto base = static_cast<uint16_t>(positions.size() / 3);
      for (int k = 0; k < 4; ++k) {
        const int corner = kFaces[f][k];
        const glm::vec3 sign((corner & 1) ? 1.0f : -1.0f, (corner & 2) ? 1.0f : -1.0f, (corner & 4) ? 1.0f : -1.0f);
        const glm::vec3 p = centre + 0.5f * sign * box.Size;
        positions.insert(positions.end(), {p.x, p.y, p.z});
        normals.insert(normals.end(), {kNormals[f][0], kNormals[f][1], kNormals[f][2]});
        colours.insert(colours.end(), {box.Colour.r, box.Colour.g, box.Colour.b, box.Colour.a});
        // Tests the corner, not the face, so the upper corners of the side faces get the same
        // blended weights as the top face. Otherwise vertices at one position would move apart
        // when the joint bends.
        const bool top = sign.y > 0.0f;
        if (box.BlendParent && top && parent >= 0) {
          joints.insert(joints.end(), {static_cast<uint8_t>(box.Bone), static_cast<uint8_t>(parent), 0, 0});
          weights.insert(weights.end(), {0.5f, 0.5f, 0.0f, 0.0f});
        } else {
          joints.insert(joints.end(), {static_cast<uint8_t>(box.Bone), 0, 0, 0});
          weights.insert(weights.end(), {1.0f, 0.0f, 0.0f, 0.0f});
        }
      }
      // Splits the quad along its first diagonal: a base of 24 gives 24, 25, 26 and 24, 26, 27.
      for (int t : {0, 1, 2, 0, 2, 3}) indices.push_back(static_cast<uint16_t>(base + t));
    }
  }
  tinygltf::Primitive primitive;
  primitive.mode = TINYGLTF_MODE_TRIANGLES;
  primitive.attributes["POSITION"] = w.AddFloats(positions, TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER);
  primitive.attributes["NORMAL"] = w.AddFloats(normals, TINYGLTF_TYPE_VEC3, TINYGLTF_TARGET_ARRAY_BUFFER);
  primitive.attributes["COLOR_0"] = w.AddFloats(colours, TINYGLTF_TYPE_VEC4, TINYGLTF_TARGET_ARRAY_BUFFER);
  primitive.attributes["JOINTS_0"] = w.Add(joints.data(), joints.size(), joints.size() / 4, TINYGLTF_TYPE_VEC4,
                                           TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_TARGET_ARRAY_BUFFER);
  primitive.attributes["WEIGHTS_0"] = w.AddFloats(weights, TINYGLTF_TYPE_VEC4, TINYGLTF_TARGET_ARRAY_BUFFER);
  primitive.indices = w.Add(indices.data(), indices.size() * 2, indices.size(), TINYGLTF_TYPE_SCALAR,
                            TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
  tinygltf::Mesh mesh;
  mesh.name = "MinerBody";
  mesh.primitives.push_back(primitive);
  w.model.meshes.push_back(mesh);
  tinygltf::Node body;
  body.name = "MinerBody";
  // Refers to the only mesh and the only skin. glTF poses a skinned mesh by its joints and ignores
  // the transform of this node.
  body.mesh = 0;
  body.skin = 0;
  w.model.nodes.push_back(body);
  w.model.nodes[0].children.push_back(static_cast<int>(w.model.nodes.size()) - 1);

  // Clips: every bone gets a rotation track, the hips a translation track too.
  for (const ClipPlan& plan : Clips()) {
    tinygltf::Animation animation;
    animation.name = plan.Name;
    tinygltf::Value::Object extras;
    extras["loop"] = tinygltf::Value(plan.Loop);
    animation.extras = tinygltf::Value(extras);
    std::vector<float> times;
    std::vector<Moment> moments;
    for (int k = 0; k <= plan.Keys; ++k) {
      const float phase = static_cast<float>(k) / static_cast<float>(plan.Keys);
      // The time comes from the real phase even on a loop's last key, so that key lies at the full
      // duration although its pose is taken from phase 0.
      times.push_back(phase * plan.Duration);
      // A loop's last key is its first again, exactly.
      moments.push_back(plan.At(plan.Loop && k == plan.Keys ? 0.0f : phase));
    }
    // One time accessor serves every sampler of the clip, so each track must supply exactly one
    // value per key.
    const int input = w.AddFloats(times, TINYGLTF_TYPE_SCALAR);
    auto addChannel = [&](int node, const char* path, const std::vector<float>& values, int type) {
      tinygltf::AnimationSampler sampler;
      sampler.input = input;
      sampler.output = w.AddFloats(values, type);
      sampler.interpolation = "LINEAR";
      animation.samplers.push_back(sampler);
      tinygltf::AnimationChannel channel;
      channel.sampler = static_cast<int>(animation.samplers.size()) - 1;
      channel.target_node = node;
      channel.target_path = path;
      animation.channels.push_back(channel);
    };
    // Bones the clip does not move get identity keys as well, so playing it holds them at their
    // bind rotation.
    for (int b = 0; b < kBoneCount; ++b) {
      std::vector<float> rotations;
      for (const Moment& m : moments) {
        const glm::quat q = FromDegrees(m.Degrees[static_cast<size_t>(b)]);
        // glTF stores quaternions with w last.
        rotations.insert(rotations.end(), {q.x, q.y, q.z, q.w});
      }
      addChannel(b + 1, "rotation", rotations, TINYGLTF_TYPE_VEC4);
    }
    std::vector<float> hips;
    const glm::vec3 rest = Bones()[kHips].Offset;
    for (const Moment& m : moments) {
      // An animated translation replaces the node's own one, so the rest offset has to be included
      // or the hips would drop to the origin.
      const glm::vec3 p = rest + m.HipsOffset;
      hips.insert(hips.end(), {p.x, p.y, p.z});
    }
    addChannel(kHips + 1, "translation", hips, TINYGLTF_TYPE_VEC3);
    w.model.animations.push_back(animation);
  }

  tinygltf::Scene scene;
  scene.name = "Miner";
  // Node 0 is enough, because the skeleton and the mesh node both hang under it.
  scene.nodes = {0};
  w.model.scenes.push_back(scene);
  w.model.defaultScene = 0;
  return w.Bytes();
}

}  // namespace tools
