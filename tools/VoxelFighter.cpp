#include "tools/VoxelFighter.h"

#include <functional>
#include <glm/vec3.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "engine/animation/Skeleton.h"
#include "engine/scene/TemplateRefs.h"

namespace tools {

namespace {

using Json = nlohmann::ordered_json;

Json Vec(const glm::vec3& v) { return Json::array({v.x, v.y, v.z}); }
Json Ref(const std::string& path) { return Json{{"ref", path}}; }
Json Component(const char* type, Json fields) { return Json{{"type", type}, {"fields", std::move(fields)}}; }

// One limb of the physical rig: the box it collides as (in the bone's space) and the limb it hangs
// from. Bones not listed (neck, shoulders, toes) ride on the limb above them.
struct Limb {
  const char* Bone;
  const char* Parent;  // null for the root
  glm::vec3 Center;
  glm::vec3 Size;
};

// Boxes from the miner's bone lengths: each limb reaches to the next joint down the chain, the
// feet down to the floor the model stands on.
const std::vector<Limb>& Limbs() {
  static const std::vector<Limb> limbs = {
      {"Hips", nullptr, {0.0f, 0.02f, 0.0f}, {0.30f, 0.16f, 0.18f}},
      {"Spine", "Hips", {0.0f, 0.10f, 0.0f}, {0.28f, 0.20f, 0.16f}},
      {"Chest", "Spine", {0.0f, 0.15f, 0.0f}, {0.36f, 0.30f, 0.20f}},
      {"Head", "Chest", {0.0f, 0.14f, 0.0f}, {0.20f, 0.20f, 0.20f}},
      {"LeftUpperArm", "Chest", {0.0f, -0.14f, 0.0f}, {0.09f, 0.28f, 0.09f}},
      {"LeftLowerArm", "LeftUpperArm", {0.0f, -0.13f, 0.0f}, {0.08f, 0.26f, 0.08f}},
      {"LeftHand", "LeftLowerArm", {0.0f, -0.05f, 0.0f}, {0.08f, 0.10f, 0.08f}},
      {"RightUpperArm", "Chest", {0.0f, -0.14f, 0.0f}, {0.09f, 0.28f, 0.09f}},
      {"RightLowerArm", "RightUpperArm", {0.0f, -0.13f, 0.0f}, {0.08f, 0.26f, 0.08f}},
      {"RightHand", "RightLowerArm", {0.0f, -0.05f, 0.0f}, {0.08f, 0.10f, 0.08f}},
      {"LeftUpperLeg", "Hips", {0.0f, -0.21f, 0.0f}, {0.10f, 0.42f, 0.10f}},
      {"LeftLowerLeg", "LeftUpperLeg", {0.0f, -0.20f, 0.0f}, {0.09f, 0.40f, 0.09f}},
      {"LeftFoot", "LeftLowerLeg", {0.0f, -0.04f, 0.04f}, {0.10f, 0.08f, 0.22f}},
      {"RightUpperLeg", "Hips", {0.0f, -0.21f, 0.0f}, {0.10f, 0.42f, 0.10f}},
      {"RightLowerLeg", "RightUpperLeg", {0.0f, -0.20f, 0.0f}, {0.09f, 0.40f, 0.09f}},
      {"RightFoot", "RightLowerLeg", {0.0f, -0.04f, 0.04f}, {0.10f, 0.08f, 0.22f}},
  };
  return limbs;
}

// Tuning of the rig. The root joint holds the hips to the world by its angular drive alone (its
// linear motion is free), which keeps the body upright and turns it; the other joints follow the
// animation. The default spring (800) holds the miner standing but lets the supporting knee fold
// when a walk lifts the other foot; 2000 carries him on one leg. The dampers keep the springs
// from ringing.
constexpr float kRootSpring = 6000.0f;
constexpr float kRootDamper = 600.0f;
constexpr float kLimbSpring = 2000.0f;
constexpr float kLimbDamper = 60.0f;
// Light limbs under a heavy root: the legs carry the body's weight as columns held straight by their
// springs, and lighter limbs leave them a wide margin before they buckle.
constexpr float kLimbMass = 3.0f;
constexpr const char* kJointTag = "RagdollJoint";
constexpr const char* kPartsTag = "VoxelParts";
// Parts and limbs on layers of their own, so a scene can keep the parts' triggers from testing
// against each other and against the limbs they ride on (Physics3DSettings), which is most of the
// cost of a fighter's step otherwise.
constexpr int kPartsLayer = 8;
constexpr int kJointLayer = 9;

// The proxy blocks' colliders (the objects below a "ProxyBlock") join the parts' layer.
void LayerProxyBlocks(Json& node, bool below) {
  if (!node.contains("children")) return;
  for (Json& child : node["children"]) {
    const bool block = below || child["name"] == "ProxyBlock";
    if (block) {
      for (const Json& c : child["components"]) {
        if (c["type"] == "BoxCollider") child["layer"] = kPartsLayer;
      }
    }
    LayerProxyBlocks(child, block);
  }
}

// The bone objects of the model (those with a DestructibleVoxelBone), by name, with their paths
// below the model's root.
void FindBones(Json& node, const std::string& path, std::map<std::string, std::pair<Json*, std::string>>& out) {
  for (Json& child : node["children"]) {
    const std::string name = child["name"].get<std::string>();
    const std::string childPath = path.empty() ? name : path + "/" + name;
    bool isBone = false;
    for (const Json& c : child["components"]) isBone = isBone || c["type"] == "DestructibleVoxelBone";
    if (!isBone) continue;
    out[name] = {&child, childPath};
    if (child.contains("children")) FindBones(child, childPath, out);
  }
}

Json AnimatedBones(const engine::Skeleton& rig, int parent, std::map<int, std::string>& paths, const std::string& base) {
  Json children = Json::array();
  for (int i = 0; i < rig.BoneCount(); ++i) {
    const engine::Bone& bone = rig.GetBone(i);
    if (bone.Parent != parent) continue;
    const std::string path = base + "/" + bone.Name;
    paths[i] = path;
    Json node{{"name", bone.Name}, {"position", Vec(bone.Bind.Translation)}};
    Json below = AnimatedBones(rig, i, paths, path);
    if (!below.empty()) node["children"] = std::move(below);
    children.push_back(std::move(node));
  }
  return children;
}

}  // namespace

std::string BuildFighterTemplate(const std::string& minerTemplateJson, const engine::Skeleton& rig) {
  Json body = Json::parse(minerTemplateJson);
  engine::PrefixTemplateRefs(body, "Body");
  body["name"] = "Body";

  LayerProxyBlocks(body, false);
  std::map<std::string, std::pair<Json*, std::string>> bones;
  FindBones(body, "Body", bones);
  for (const Limb& limb : Limbs()) {
    if (!bones.count(limb.Bone)) throw std::runtime_error(std::string("the voxel miner has no bone ") + limb.Bone);
    if (limb.Parent && !bones.count(limb.Parent))
      throw std::runtime_error(std::string("the voxel miner has no bone ") + limb.Parent);
    if (rig.FindBone(limb.Bone) < 0) throw std::runtime_error(std::string("the rigged miner has no bone ") + limb.Bone);
  }
  std::map<int, std::string> animatedPaths;
  Json animatedBones = AnimatedBones(rig, -1, animatedPaths, "Animation");

  for (const Limb& limb : Limbs()) {
    auto& [node, path] = bones[limb.Bone];
    const bool root = limb.Parent == nullptr;
    Json joint{{"_angularXDriveDamper", root ? kRootDamper : kLimbDamper},
               {"_angularYZDriveDamper", root ? kRootDamper : kLimbDamper}};
    if (root) {
      // Held to the world: its joint frame's x axis points down, so a turn about the joint's x
      // axis by +θ (SetRootRotation) turns the body by θ about the up axis, +z towards +x.
      joint["_axis"] = Vec({0.0f, -1.0f, 0.0f});
      joint["_secondaryAxis"] = Vec({0.0f, 0.0f, 1.0f});
    } else {
      joint["_connectedBody"] = Ref(bones[limb.Parent].second);
    }
    const int animated = rig.FindBone(limb.Bone);
    Json& components = (*node)["components"];
    components.push_back(Component("Rigidbody", Json::object()));
    components.push_back(Component("BoxCollider", Json{{"_center", Vec(limb.Center)}, {"_size", Vec(limb.Size)}}));
    components.push_back(Component("ConfigurableJoint", std::move(joint)));
    components.push_back(Component("ActiveRagdollJoint", Json{{"_targetTransform", Ref(animatedPaths[animated])}}));
  }

  // The rig's settings (the mass, drag and springs of every limb) live on the controller.
  Json rootAttributes{{"AngularXDrivePositionSpring", kRootSpring}, {"AngularYZDrivePositionSpring", kRootSpring}};
  Json childAttributes{{"AngularXDrivePositionSpring", kLimbSpring},
                       {"AngularYZDrivePositionSpring", kLimbSpring},
                       {"RigidbodyMass", kLimbMass}};
  body["components"].push_back(Component(
      "ActiveRagdollController",
      Json{{"_animator", Ref("Animation")},
           {"_ragdollAnimator", Ref("Body")},
           {"_rootBone", Ref(bones["Hips"].second)},
           {"_spineRigidbody", Ref(bones["Spine"].second)},
           {"_spineCollider", Ref(bones["Spine"].second)},
           {"_rootActiveRagdollJoint", Ref(bones["Hips"].second)},
           {"_rootActiveRagdollJointAttributes", rootAttributes},
           {"_childrenActiveRagdollJointsAttributes", childAttributes},
           {"_jointTagName", kJointTag},
           {"_jointLayer", kJointLayer}}));
  body["components"].push_back(Component("AnimatorComponent", Json::object()));

  // The parts record as the model has it, with the tag weapons look for.
  Json parts;
  for (const Json& c : body["components"]) {
    if (c["type"] == "DestructibleVoxelSkinnedMesh") parts = c["fields"]["_destructibleVoxelPartsAttributes"];
  }
  if (parts.is_null()) throw std::runtime_error("the voxel miner has no DestructibleVoxelSkinnedMesh");
  parts["TagName"] = kPartsTag;
  parts["LayerId"] = kPartsLayer;
  // A fighter's broken-off parts may fly to another fighter and join it (a scene's debris pool
  // sends them); without this they only fall.
  parts["EnabledAdsorption"] = true;

  Json animator = Component(
      "AnimatorComponent",
      Json{{"_model", "Meshes/Characters/Miner.glb"},
           {"_parameters", Json::array({Json{{"Name", "MovingCycleOffset"}, {"Type", "Float"}, {"Default", 0.0f}},
                                        Json{{"Name", "LowerBodyAnimationSpeedMultiplier"}, {"Type", "Float"}, {"Default", 0.0f}},
                                        Json{{"Name", "Damage"}, {"Type", "Trigger"}, {"Default", 0.0f}}})},
           {"_states", Json::array({Json{{"Name", "Idle"}, {"Clip", "idle"}, {"CycleOffsetParameter", "MovingCycleOffset"}},
                                    Json{{"Name", "Walk"},
                                         {"Clip", "walk"},
                                         {"SpeedParameter", "LowerBodyAnimationSpeedMultiplier"},
                                         {"CycleOffsetParameter", "MovingCycleOffset"}},
                                    Json{{"Name", "Damage"}, {"Clip", "hit"}}})},
           {"_transitions",
            Json::array({Json{{"From", "Idle"},
                              {"To", "Walk"},
                              {"Conditions", Json::array({Json{{"Parameter", "LowerBodyAnimationSpeedMultiplier"},
                                                               {"Mode", "Greater"},
                                                               {"Threshold", 0.1f}}})},
                              {"Duration", 0.2f}},
                         Json{{"From", "Walk"},
                              {"To", "Idle"},
                              {"Conditions", Json::array({Json{{"Parameter", "LowerBodyAnimationSpeedMultiplier"},
                                                               {"Mode", "Less"},
                                                               {"Threshold", 0.05f}}})},
                              {"Duration", 0.25f}},
                         Json{{"From", "Any"},
                              {"To", "Damage"},
                              {"Conditions", Json::array({Json{{"Parameter", "Damage"}, {"Mode", "If"}}})},
                              {"Duration", 0.1f}},
                         Json{{"From", "Damage"}, {"To", "Idle"}, {"HasExitTime", true}, {"ExitTime", 1.0f}, {"Duration", 0.2f}}})}});

  Json fighter{{"name", "Ragdoll"},
               {"components",
                Json::array({Component("DestructibleVoxelRagdoll",
                                       Json{{"_animator", Ref("Animation")},
                                            {"_destructibleVoxelSkinnedMesh", Ref("Body")},
                                            {"_activeRagdollController", Ref("Body")},
                                            {"_spineRigidbody", Ref(bones["Spine"].second)},
                                            {"_upperBodyRigidbody", Ref(bones["Chest"].second)},
                                            {"_destructibleVoxelPartsAttributes", parts}})})},
               {"children", Json::array({std::move(body), Json{{"name", "Animation"},
                                                               {"components", Json::array({std::move(animator)})},
                                                               {"children", std::move(animatedBones)}}})}};
  return fighter.dump() + "\n";
}

}  // namespace tools
