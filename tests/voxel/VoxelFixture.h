/*
 * Builds voxel models as JSON templates and sets up the scenes that tests load them into. The
 * builders nest: a whole-model builder calls the bone or part builder, and links between objects
 * are written as path references, so a template can be made without any scene. Two fixtures use
 * the same set-up helpers, one over the default test world and one over a temporary folder that a
 * test fills itself. Both register the component types before creating the debris root, and both
 * take that root out of the global locator when they end. In the temporary world a model has to be
 * written before it is loaded by the same name.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/animation/AnimationRegistration.h"
#include "engine/core/Json.h"
#include "engine/physics3d/BoxCollider.h"
#include "engine/physics3d/Physics3DRegistration.h"
#include "engine/render/RenderComponents.h"
#include "foundation/EffectComponents.h"
#include "foundation/ServiceLocator.h"
#include "game/PhysicsRoot.h"
#include "tests/support/TestWorld.h"
#include "voxel/DestructibleVoxelMesh.h"
#include "voxel/DestructibleVoxelParts.h"
#include "voxel/VoxelComponents.h"

namespace voxel_test {

using engine::Json;

// The one form in which links between objects are written here: Ref("Body/A0") gives {"ref":
// "Body/A0"}.
inline Json Ref(const std::string& path) {
  return Json{{"ref", path}};
}
// Starting from an explicit array makes an empty input come out as an empty array, which is what a
// bone without parts or children gets.
inline Json Refs(const std::vector<std::string>& paths) {
  Json list = Json::array();
  for (const auto& p : paths) list.push_back(Ref(p));
  return list;
}

// A part of a generated model. Neighbour and cut-line entries are object paths from the model's
// root ("Body/Arm/A0" under a bone, "P0" under a prop).
struct PartShape {
  std::string Name;
  int Voxels = 10;
  std::vector<std::string> Neighbors;
  std::vector<std::string> Bottom;
  std::vector<std::string> SameLine;
};

struct BoneShape {
  std::string Name;
  std::vector<PartShape> Parts;
  // BoneShape is still incomplete at this point; std::vector allows that for a member since C++17,
  // which lets the shape nest to any depth.
  std::vector<BoneShape> Children;
  // Written into the template even when left at -1, so the bone's field is set explicitly in each
  // generated model.
  float InitialPartsHitPoint = -1.0f;
  bool Chain = true;
};

// An empty bonePath marks a part of a prop, and the part then gets no _parentVoxelBone. Empty link
// lists are likewise left out of the fields instead of being written as empty arrays.
inline Json PartObject(const PartShape& part, const std::string& bonePath) {
  Json fields = {{"_voxelsCount", part.Voxels}, {"_vertexCount", 24}};
  if (!bonePath.empty()) fields["_parentVoxelBone"] = Ref(bonePath);
  if (!part.Neighbors.empty()) fields["_neighborPartsList"] = Refs(part.Neighbors);
  if (!part.Bottom.empty()) fields["_neighborBottomPartsList"] = Refs(part.Bottom);
  if (!part.SameLine.empty()) fields["_sameLinePartsList"] = Refs(part.SameLine);
  return Json{{"name", part.Name},
              {"components",
               Json::array({Json{{"type", "MeshFilter"}, {"fields", {{"primitive", "Cube"}}}},
                            Json{{"type", "MeshRenderer"},
                                 {"fields", {{"materials", Json::array({Json{{"shader", "Voxel/Parts"}}})}}}},
                            Json{{"type", "DestructibleVoxelParts"}, {"fields", fields}}})}};
}

// Recurses from the root bone down, extending the path on the way: parentPath "Body" and bone
// "Arm" give "Body/Arm", and its part "A0" becomes "Body/Arm/A0". Each path is collected beside
// the child object it names, so the references and the hierarchy cannot drift apart.
inline Json BoneObject(const BoneShape& bone, const std::string& parentPath) {
  const std::string path = parentPath.empty() ? bone.Name : parentPath + "/" + bone.Name;
  Json children = Json::array();
  std::vector<std::string> partPaths;
  std::vector<std::string> childPaths;
  for (const PartShape& part : bone.Parts) {
    children.push_back(PartObject(part, path));
    partPaths.push_back(path + "/" + part.Name);
  }
  for (const BoneShape& child : bone.Children) {
    children.push_back(BoneObject(child, path));
    childPaths.push_back(path + "/" + child.Name);
  }
  Json fields = {{"VoxelParts", Refs(partPaths)},
                 {"Children", Refs(childPaths)},
                 {"_enabledChainDestructibleChildren", bone.Chain},
                 {"_initialPartsHitPoint", bone.InitialPartsHitPoint}};
  // Only the root bone is built with an empty parentPath, so it alone has no Parent field.
  if (!parentPath.empty()) fields["Parent"] = Ref(parentPath);
  return Json{{"name", bone.Name},
              {"components", Json::array({Json{{"type", "DestructibleVoxelBone"}, {"fields", fields}}})},
              {"children", children}};
}

// A character: `root` is the root bone under the model's root object.
inline Json SkinnedModel(const std::string& name, const BoneShape& root, Json meshFields = Json::object()) {
  // Set last, so it replaces a _rootBone passed in by the caller. The bare name is already the
  // full path, because the root bone hangs directly under the model's root object. meshFields is a
  // copy and the caller's object stays unchanged.
  meshFields["_rootBone"] = Ref(root.Name);
  return Json{
      {"name", name},
      {"components", Json::array({Json{{"type", "DestructibleVoxelSkinnedMesh"}, {"fields", meshFields}}})},
      {"children", Json::array({BoneObject(root, "")})}};
}

// A prop: its parts hang directly under the root, which also carries the substance.
inline Json StaticModel(const std::string& name, const std::vector<PartShape>& parts,
                        Json meshFields = Json::object(), Json substanceFields = Json::object()) {
  Json children = Json::array();
  // The empty bone path leaves the parts without a parent bone, and their paths are just their
  // names, such as "P0".
  for (const PartShape& part : parts) children.push_back(PartObject(part, ""));
  return Json{{"name", name},
              {"components",
               Json::array({Json{{"type", "DestructibleVoxelStaticMesh"}, {"fields", meshFields}},
                            Json{{"type", "DestructibleVoxelSubstance"}, {"fields", substanceFields}}})},
              {"children", children}};
}

// Parts("P", 3) gives P0, P1 and P2 with 10 voxels each and no links; a test fills in neighbours
// and cut lines afterwards.
inline std::vector<PartShape> Parts(const std::string& prefix, int count, int voxels = 10) {
  std::vector<PartShape> parts;
  for (int i = 0; i < count; ++i) parts.push_back({prefix + std::to_string(i), voxels, {}, {}, {}});
  return parts;
}

// A headless scene over a temporary assets folder holding the models a test writes, a dust
// template and the hand-written fixtures, with the debris root registered.
// The component types voxel scenes are made of, and the debris root registered the way the
// game's level registers it. The caller removes the root from the locator when done.
inline void RegisterVoxelSceneTypes(engine::ComponentRegistry& registry) {
  engine::RegisterPhysics3DComponents(registry);
  engine::RegisterRenderComponents(registry);
  engine::RegisterAnimationComponents(registry);
  Utilities::RegisterEffectComponents(registry);
  registry.Register<Game::PhysicsRoot>("PhysicsRoot");
  MeshVoxelization::RegisterVoxelComponents(registry);
}
inline Game::PhysicsRoot* AddPhysicsRoot(engine::Scene& scene) {
  Game::PhysicsRoot* root = &scene.CreateObject("PhysicsRoot").AddComponent<Game::PhysicsRoot>();
  Utilities::ServiceLocator::Register(root, true);
  return root;
}

// A scene over the game's own assets (its fighter templates and prepared models), with the voxel
// component types and the debris root.
class GameAssetsScene : public ::testing::Test {
 protected:
  GameAssetsScene() {
    RegisterVoxelSceneTypes(world.registry);
    physicsRoot = AddPhysicsRoot(world.GetScene());
  }
  // The destructor body runs before the members are destroyed, so the locator lets go of the root
  // while the world that owns it still exists.
  ~GameAssetsScene() override { Utilities::ServiceLocator::Remove<Game::PhysicsRoot>(); }

  // A 20 x 20 floor whose top is at y = 0.
  void AddFloor() {
    engine::SceneObject& floor = world.GetScene().CreateObject("Floor");
    // The centre lies half the 0.5 thickness below zero: -0.25 + 0.25 puts the top at y = 0.
    floor.GetTransform().SetPosition({0.0f, -0.25f, 0.0f});
    floor.AddComponent<engine::BoxCollider>().SetSize({20.0f, 0.5f, 20.0f});
  }

  testing_support::TestWorld world;
  Game::PhysicsRoot* physicsRoot = nullptr;
};

class VoxelWorld : public ::testing::Test {
 protected:
  VoxelWorld() {
    dir.Write(
        "Prefabs/Dust.json",
        engine::DumpJson(Json{{"name", "Dust"},
                              {"components", Json::array({Json{{"type", "ParticleSystem"},
                                                               {"fields",
                                                                {{"playOnAwake", false},
                                                                 {"looping", false},
                                                                 {"duration", 0.5},
                                                                 {"shapeRadius", 0.25},
                                                                 {"shape", "Sphere"}}}},
                                                          Json{{"type", "DestructibleVoxelParticle"}}})}}));
    for (const char* fixture : {"Stick.json"}) {
      // The fixture is read from the source tree, relative to the asset folder, and copied under
      // its own file name, so Load("Stick") works as for a model written by the test.
      const std::string text =
          engine::AssetStore(BOREHOLE_ASSET_DIR "/../tests/voxel/fixtures").LoadText(fixture);
      dir.Write(std::string("DestructibleVoxelMeshes/") + fixture, text);
    }
    // Created only now, because it takes the path of the folder filled above.
    world = std::make_unique<testing_support::TestWorld>(dir.Path());
    RegisterVoxelSceneTypes(world->registry);
    physicsRoot = AddPhysicsRoot(Scene());
  }
  ~VoxelWorld() override { Utilities::ServiceLocator::Remove<Game::PhysicsRoot>(); }

  engine::Scene& Scene() { return world->GetScene(); }

  void WriteModel(const std::string& name, const Json& model) {
    dir.Write("DestructibleVoxelMeshes/" + name + ".json", engine::DumpJson(model));
  }
  engine::SceneObject& Load(const std::string& name) {
    return MeshVoxelization::DestructibleVoxelMesh::InstantiateMesh(Scene(), name);
  }
  // Descends one name at a time: for "Body/A0" it finds "Body", then "A0" below it, and stops once
  // start has passed the end of the path.
  MeshVoxelization::DestructibleVoxelParts& PartAt(engine::SceneObject& model, const std::string& path) {
    engine::Transform* t = &model.GetTransform();
    size_t start = 0;
    while (start <= path.size()) {
      // Without a further slash find returns npos, and min turns that into the path's length so
      // the last name is cut correctly.
      const size_t slash = std::min(path.find('/', start), path.size());
      t = t->Find(path.substr(start, slash - start));
      EXPECT_NE(t, nullptr) << path;
      start = slash + 1;
    }
    return *t->Object().GetComponent<MeshVoxelization::DestructibleVoxelParts>();
  }
  // Runs frames until `seconds` of fixed-step time have passed.
  void RunSeconds(float seconds) { world->Frames(static_cast<int>(seconds * 60.0f) + 1); }

  // Declared before world, so it is destroyed after it and the folder outlasts the scene that uses
  // it.
  testing_support::TempDir dir;
  std::unique_ptr<testing_support::TestWorld> world;
  Game::PhysicsRoot* physicsRoot = nullptr;
};

}  // namespace voxel_test
