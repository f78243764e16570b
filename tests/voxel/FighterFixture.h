#pragma once

#include <algorithm>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/animation/AnimationRegistration.h"
#include "engine/physics3d/Physics3DWorld.h"
#include "engine/scene/SceneObject.h"
#include "tests/voxel/VoxelFixture.h"
#include "voxel/Character.h"
#include "voxel/DestructibleVoxelParts.h"
#include "voxel/ParticipantController.h"
#include "voxel/VoxelCharacter.h"

namespace voxel_test {

// A small fighter: four limbs in a chain (Hips → Spine → Chest → RightHand), one part on each, each
// limb a body with a ragdoll joint; a naked fist on the right hand; an attack volume; a head block
// with a face on the chest. Its tree is the one fighters have: the fighter, its body, the voxel
// model under the body.
//
//   Fighter  (ParticipantController, Character)
//     Bounds (tagged "CharacterBounds": kinematic body, trigger box, relay)
//     Body   (DestructibleVoxelRagdoll, ActiveRagdollController)
//       Model  (DestructibleVoxelSkinnedMesh, AnimatorComponent naming the limbs)
//         Hips/Spine/Chest/RightHand, each with a part "P" (a box of `partSize`)
struct FighterSetup {
  std::string Name = "Fighter";
  glm::vec3 Position{0.0f};
  // Edge of each limb's part box; the chest's is wider so the fist reaches it.
  float PartSize = 0.2f;
  float ChestPartSize = 0.54f;
  float MovePower = 10.0f;
  float UpperBodyMass = 1.0f;
  // A VoxelCharacter (hits from outside only) in place of the controller and the Character.
  bool Passive = false;
  // Fields laid over the Character's (a bad template's), and how many of the five weapon anchors
  // (Spine, LeftHand, RightHand, LeftFoot, RightFoot) the body has.
  Json CharacterFields = Json::object();
  size_t AnchorCount = 5;
};

inline constexpr const char* kFighterPartsTag = "FighterParts";

inline Json LimbPart(const std::string& limbPath, float size) {
  Json part = PartObject({"P", 10, {}, {}, {}}, limbPath);
  part["components"].push_back(Json{{"type", "BoxCollider"}, {"fields", {{"_size", {size, size, size}}}}});
  return part;
}

inline Json Limb(const std::string& name, const std::string& path, const std::string& parentPath,
                 const glm::vec3& position, float partSize, float mass, Json children,
                 const std::vector<std::string>& childBones) {
  Json bone = {{"VoxelParts", Refs({path + "/P"})}, {"Children", Refs(childBones)}};
  Json joint = Json::object();
  if (!parentPath.empty()) {
    bone["Parent"] = Ref(parentPath);
    joint["_connectedBody"] = Ref(parentPath);
  } else {
    // The root is held to the world with its joint's x axis down, so turning it about that axis
    // turns the body about the vertical.
    joint["_axis"] = {0.0, -1.0, 0.0};
    joint["_secondaryAxis"] = {0.0, 0.0, 1.0};
  }
  children.insert(children.begin(), LimbPart(path, partSize));
  return Json{
      {"name", name},
      {"position", {position.x, position.y, position.z}},
      {"components", Json::array({Json{{"type", "DestructibleVoxelBone"}, {"fields", bone}},
                                  Json{{"type", "Rigidbody"}, {"fields", {{"_mass", mass}}}},
                                  // The limb's own solid box: its body's shape and inertia.
                                  Json{{"type", "BoxCollider"}, {"fields", {{"_size", {0.12, 0.12, 0.12}}}}},
                                  Json{{"type", "ActiveRagdollJoint"}},
                                  Json{{"type", "ConfigurableJoint"}, {"fields", joint}}})},
      {"children", children}};
}

inline Json FighterTemplate(const FighterSetup& setup) {
  const std::string model = "Body/Model";
  const std::string hips = model + "/Hips";
  const std::string spine = hips + "/Spine";
  const std::string chest = spine + "/Chest";
  const std::string hand = chest + "/RightHand";
  Json handLimb = Limb("RightHand", hand, chest, {0.3f, 0.0f, 0.0f}, setup.PartSize, 1.0f, Json::array(), {});
  Json chestLimb = Limb("Chest", chest, spine, {0.0f, 0.3f, 0.0f}, setup.ChestPartSize, setup.UpperBodyMass,
                        Json::array({handLimb}), {hand});
  Json spineLimb =
      Limb("Spine", spine, hips, {0.0f, 0.3f, 0.0f}, setup.PartSize, 1.0f, Json::array({chestLimb}), {chest});
  Json hipsLimb =
      Limb("Hips", hips, "", {0.0f, 1.0f, 0.0f}, setup.PartSize, 1.0f, Json::array({spineLimb}), {spine});

  Json anchors = Json::array();
  const std::vector<std::string> anchorTargets = {spine, hand, hand, hips, hips};
  for (size_t i = 0; i < std::min(setup.AnchorCount, anchorTargets.size()); ++i)
    anchors.push_back(
        Json{{"WeaponAnchorType", static_cast<int>(i)}, {"TargetTransform", Ref(anchorTargets[i])}});

  Json meshFields = {{"_rootBone", Ref(hips)},
                     {"_weaponAnchorInfos", anchors},
                     {"_destructibleVoxelPartsAttributes", {{"TagName", kFighterPartsTag}}}};
  Json modelObject = {
      {"name", "Model"},
      {"components", Json::array({Json{{"type", "DestructibleVoxelSkinnedMesh"}, {"fields", meshFields}},
                                  Json{{"type", "AnimatorComponent"}}})},
      {"children", Json::array({hipsLimb})}};
  Json body = {{"name", "Body"},
               {"components", Json::array({Json{{"type", "DestructibleVoxelRagdoll"},
                                                {"fields",
                                                 {{"_animator", Ref(model)},
                                                  {"_destructibleVoxelSkinnedMesh", Ref(model)},
                                                  {"_activeRagdollController", Ref("Body")},
                                                  {"_spineRigidbody", Ref(spine)},
                                                  {"_upperBodyRigidbody", Ref(chest)}}}},
                                           // No animated rig: the joints hold their start pose (undriven).
                                           Json{{"type", "ActiveRagdollController"},
                                                {"fields",
                                                 {{"_ragdollAnimator", Ref(model)},
                                                  {"_rootBone", Ref(hips)},
                                                  {"_spineRigidbody", Ref(spine)}}}}})},
               {"children", Json::array({modelObject})}};
  Json bounds = {
      {"name", "Bounds"},
      {"tag", MeshVoxelization::Character::kCharacterBoundsTag},
      {"components", Json::array({Json{{"type", "Rigidbody"}, {"fields", {{"_isKinematic", true}}}},
                                  Json{{"type", "BoxCollider"},
                                       {"fields", {{"_isTrigger", true}, {"_size", {1.2, 1.2, 1.2}}}}},
                                  Json{{"type", "CollisionEventHandlersBroadcast"}}})}};
  Json character = {
      {"_destructibleVoxelRagdoll", Ref("Body")},
      {"_attackCollisionEventHandlersBroadcast", Ref("Bounds")},
      {"_voxelPartsTagName", kFighterPartsTag},
      {"_headVoxelBone", Ref(chest)},
      {"_headSpawnAnchor", Ref(chest)},
      {"_weaponsInfo",
       Json::array({Json{{"WeaponAnchorType", 2},
                         {"WeaponPrefab", {{"template", "VoxelFighters/Weapons/NakedRightHand"}}}}})}};
  for (auto it = setup.CharacterFields.begin(); it != setup.CharacterFields.end(); ++it)
    character[it.key()] = it.value();
  Json components = Json::array(
      {Json{{"type", "ParticipantController"}, {"fields", {{"_currentMovePower", setup.MovePower}}}},
       Json{{"type", "Character"}, {"fields", character}}});
  if (setup.Passive) {
    components = Json::array({Json{{"type", "VoxelCharacter"},
                                   {"fields",
                                    {{"_destructibleVoxelRagdoll", Ref("Body")},
                                     {"_headVoxelProxyBlockPrefab", {{"template", "Heads/Head"}}},
                                     {"_voxelParticle", {{"template", "Prefabs/Dust"}}},
                                     {"_headVoxelBone", Ref(chest)},
                                     {"_headSpawnAnchor", Ref(chest)}}}}});
  }
  return Json{{"name", setup.Name},
              {"position", {setup.Position.x, setup.Position.y, setup.Position.z}},
              {"components", components},
              {"children", Json::array({bounds, body})}};
}

// A head block with a face that shows which expression it is asked for (no textures needed).
inline Json HeadTemplate() {
  return Json{
      {"name", "Head"},
      {"tag", "DestructibleVoxelProxyBlock"},
      {"components", Json::array({Json{{"type", "Rigidbody"}},
                                  Json{{"type", "BoxCollider"}, {"fields", {{"_size", {0.1, 0.1, 0.1}}}}},
                                  Json{{"type", "DestructibleVoxelProxyBlockHead"}},
                                  Json{{"type", "FacialExpressionController"},
                                       {"fields", {{"_destructibleVoxelProxyBlockHead", Ref("")}}}}})}};
}

// Fighters in a headless world without gravity (they float where they are put), with the game's
// weapon templates and a test head block in its assets folder.
class FighterWorld : public VoxelWorld {
 protected:
  FighterWorld() {
    for (const char* asset :
         {"VoxelFighters/Weapons/NakedRightHand.json", "VoxelFighters/Weapons/NakedLeftHand.json",
          "VoxelFighters/Weapons/Pickaxe.json", "VoxelFighters/Weapons/Shield.json",
          "VoxelFighters/Weapons/HitParticle.json"}) {
      dir.Write(asset, engine::AssetStore(BOREHOLE_ASSET_DIR).LoadText(asset));
    }
    dir.Write("Heads/Head.json", engine::DumpJson(HeadTemplate()));
    engine::Physics3DWorld::Of(Scene()).SetGravity(glm::vec3(0.0f));
  }

  // Builds the fighter and sets it up through its controller, as an owner does.
  MeshVoxelization::ParticipantController& AddFighter(const FighterSetup& setup) {
    const std::string path = "Fighters/" + setup.Name + ".json";
    dir.Write(path, engine::DumpJson(FighterTemplate(setup)));
    engine::SceneObject& obj = Scene().Instantiate("Fighters/" + setup.Name);
    auto* controller = obj.GetComponent<MeshVoxelization::ParticipantController>();
    controller->Initialize(engine::TemplateRef{"Heads/Head"}, nullptr, engine::TemplateRef{"Prefabs/Dust"},
                           1.0f);
    return *controller;
  }

  // A fighter without controller: its VoxelCharacter, not yet initialised.
  MeshVoxelization::VoxelCharacter& AddPassiveFighter(FighterSetup setup) {
    setup.Passive = true;
    dir.Write("Fighters/" + setup.Name + ".json", engine::DumpJson(FighterTemplate(setup)));
    return *Scene().Instantiate("Fighters/" + setup.Name).GetComponent<MeshVoxelization::VoxelCharacter>();
  }

  static MeshVoxelization::DestructibleVoxelParts& LimbPartOf(engine::Component& character,
                                                              const std::string& limb) {
    engine::Transform* t = character.GetTransform().Find("Body")->Find("Model")->Find("Hips");
    for (const char* name : {"Spine", "Chest", "RightHand"}) {
      if (t->Object().Name() == limb) break;
      t = t->Find(name);
    }
    return *t->Find("P")->Object().GetComponent<MeshVoxelization::DestructibleVoxelParts>();
  }
};

}  // namespace voxel_test
