/*
 * Checks the prepared voxel models as files, without running any destruction. A fresh generator
 * run must reproduce the committed bytes; after that the committed JSON of a model is indexed by
 * object path in a Tree, and its references, counts and mesh groups are compared with one another.
 * The Miner is also held against the rigged model, since its bones must be the same ones. Paths
 * are the common key: a reference in the JSON is a path, so following one is a lookup in the Tree.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/animation/GltfLoader.h"
#include "engine/core/AssetStore.h"
#include "engine/core/Json.h"
#include "engine/render/assets/MeshLoader.h"
#include "tools/AssetGenerators.h"

namespace {

namespace fs = std::filesystem;

const fs::path kAssets = BOREHOLE_ASSET_DIR;

// Reads in binary so that no newline is translated and byte comparisons hold. A file that cannot
// be opened gives an empty string, not an error, which is why the first test asserts that the file
// exists before it reads.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(PreparedVoxelModels, AFreshRunWritesTheCommittedBytes) {
  const tools::AssetGenerator* generator = tools::FindAssetGenerator("voxels");
  ASSERT_NE(generator, nullptr);
  tools::GeneratorInputs inputs;
  inputs.AssetRoot = kAssets;
  std::vector<std::string> notes;
  const std::vector<tools::GeneratedFile> files = generator->Generate(inputs, notes);
  // Asserted before the loop, because a short or empty list would otherwise pass with files left
  // uncompared: 4 * 2 + 1 = 9.
  ASSERT_EQ(files.size(), 9u) << "four models of two files and the palette";
  for (const tools::GeneratedFile& file : files) {
    const fs::path committed = kAssets / file.Path;
    ASSERT_TRUE(fs::exists(committed)) << file.Path << " is not committed: run asset_tools voxels";
    EXPECT_TRUE(ReadAll(committed) == file.Bytes) << file.Path << " differs from a fresh run: run asset_tools voxels";
  }
}

// The template's tree by path from the root, as references name objects.
struct Tree {
  // Both containers hold pointers into the parsed document, so the Json given to Add must outlive
  // the Tree and must not be changed meanwhile.
  std::map<std::string, const engine::Json*> Objects;
  // Parents come before their children and siblings keep their file order. The map cannot serve
  // for this: it sorts by text, which would put "P10" before "P2".
  std::vector<std::pair<std::string, const engine::Json*>> InOrder;

  void Add(const engine::Json& node, const std::string& path) {
    EXPECT_TRUE(Objects.emplace(path, &node).second) << "two objects at '" << path << "'";
    InOrder.emplace_back(path, &node);
    if (!node.contains("children")) return;
    for (const engine::Json& child : node.at("children")) {
      const std::string name = child.at("name").get<std::string>();
      // The root has the empty path and is left out of its children's paths, so a child of the
      // root is "Hips", not "/Hips", and the next level is "Hips/" and a name.
      Add(child, path.empty() ? name : path + "/" + name);
    }
  }
  // Gives the fields of the first component of that type. Null covers an unknown path, an object
  // without components and a missing type alike, so callers use it both to filter objects and to
  // assert that a component is there.
  const engine::Json* Fields(const std::string& path, const char* type) const {
    const auto found = Objects.find(path);
    if (found == Objects.end() || !found->second->contains("components")) return nullptr;
    for (const engine::Json& c : found->second->at("components")) {
      if (c.at("type") == type) return &c.at("fields");
    }
    return nullptr;
  }
};

// Every reference anywhere in the fields names an object of the tree.
void ExpectReferencesResolve(const engine::Json& value, const Tree& tree, const std::string& where) {
  if (value.is_object()) {
    // An object with a "ref" key is a leaf: its path is looked up and nothing below it is visited.
    if (value.contains("ref")) {
      EXPECT_TRUE(tree.Objects.count(value.at("ref").get<std::string>())) << where << " names " << value.dump();
      return;
    }
    for (auto it = value.begin(); it != value.end(); ++it) ExpectReferencesResolve(it.value(), tree, where + "." + it.key());
  } else if (value.is_array()) {
    for (const engine::Json& item : value) ExpectReferencesResolve(item, tree, where);
  }
}

// A null reference gives an empty string instead of throwing on the missing key.
std::string RefOf(const engine::Json& ref) { return ref.is_null() ? std::string() : ref.at("ref").get<std::string>(); }

// The parameter is the model's name, from which both the JSON path and the mesh path are built.
class PreparedModelTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PreparedModelTest, PartsVoxelsAndMeshesAgree) {
  const std::string name = GetParam();
  const engine::Json model = engine::ParseJson(ReadAll(kAssets / "DestructibleVoxelMeshes" / (name + ".json")), name);
  Tree tree;
  tree.Add(model, "");
  for (const auto& [path, node] : tree.InOrder) {
    if (node->contains("components")) ExpectReferencesResolve(node->at("components"), tree, path);
  }

  engine::AssetStore assets(kAssets);
  const std::vector<std::unique_ptr<engine::Mesh>> meshes =
      engine::LoadMeshGroups(assets, "DestructibleVoxelMeshes/" + name);

  int parts = 0, voxels = 0;
  for (const auto& [path, node] : tree.InOrder) {
    const engine::Json* part = tree.Fields(path, "DestructibleVoxelParts");
    if (!part) continue;
    const engine::Json* filter = tree.Fields(path, "MeshFilter");
    ASSERT_NE(filter, nullptr) << path;
    // The counter is raised only after the mesh checks, so here it is still the zero-based index
    // of this part.
    EXPECT_EQ(filter->at("group").get<int>(), parts) << "part k draws group k, in hierarchy order";
    ASSERT_LT(static_cast<size_t>(parts), meshes.size());
    // Four vertices make a quad and a quad takes six indices: 24 vertices give 24 / 4 * 6 = 36
    // entries in the triangle list.
    EXPECT_EQ(static_cast<int>(meshes[static_cast<size_t>(parts)]->Triangles().size()),
              part->at("_vertexCount").get<int>() / 4 * 6)
        << path << ": two triangles for every four vertices";
    ++parts;

    int own = 0;
    // A part's children are all expected to be voxels, so their number can be compared with the
    // stored count below.
    for (const engine::Json& child : node->at("children")) {
      const engine::Json& voxel = child.at("components").at(0);
      ASSERT_EQ(voxel.at("type"), "DestructibleVoxel");
      EXPECT_FALSE(child.at("active").get<bool>());
      EXPECT_EQ(voxel.at("fields").at("_voxel").at("GridIndices").size(), 3u);
      EXPECT_FALSE(voxel.at("fields").at("_voxel").at("UVs").empty());
      ++own;
    }
    EXPECT_EQ(part->at("_voxelsCount").get<int>(), own) << path;
    voxels += own;

    std::set<std::string> neighbors;
    for (const engine::Json& n : part->at("_neighborPartsList")) {
      neighbors.insert(RefOf(n));
      const engine::Json* other = tree.Fields(RefOf(n), "DestructibleVoxelParts");
      ASSERT_NE(other, nullptr);
      bool mutual = false;
      // Neighbourhood must hold in both directions, so the other part's list is searched for this
      // part's path.
      for (const engine::Json& back : other->at("_neighborPartsList")) mutual = mutual || RefOf(back) == path;
      EXPECT_TRUE(mutual) << path << " and " << RefOf(n);
    }
    EXPECT_FALSE(neighbors.empty()) << path << " touches nothing";
    for (const engine::Json& b : part->at("_neighborBottomPartsList"))
      EXPECT_TRUE(neighbors.count(RefOf(b))) << path << ": a support must also be a neighbour to be heard";
  }
  EXPECT_EQ(static_cast<size_t>(parts), meshes.size()) << "one mesh group a part";
  const engine::Json& root = model.at("components").at(0).at("fields");
  EXPECT_EQ(root.at("_partsCount").get<int>(), parts);
  EXPECT_GT(voxels, 500);
  if (name == "Miner") {
    // Accepts 1850 to 2150 voxels, a tighter range than the floor of 500 that all four models
    // share.
    EXPECT_NEAR(voxels, 2000, 150);
  }
}

INSTANTIATE_TEST_SUITE_P(Models, PreparedModelTest, ::testing::Values("Miner", "Crate", "RockPillar", "LanternPost"));

// The character's bones are the rig's, each holding its parts; its cut lines break limbs off.
TEST(PreparedVoxelModels, TheMinerHangsItsPartsUnderTheRigsBones) {
  const engine::Json model = engine::ParseJson(ReadAll(kAssets / "DestructibleVoxelMeshes/Miner.json"), "Miner");
  Tree tree;
  tree.Add(model, "");
  const engine::RiggedModelLoad rig = engine::LoadRiggedModel(kAssets / "Meshes/Characters/Miner.glb");
  ASSERT_TRUE(rig.Ok()) << rig.Error;

  std::set<std::string> bones;
  for (const auto& [path, node] : tree.InOrder) {
    const engine::Json* bone = tree.Fields(path, "DestructibleVoxelBone");
    if (!bone) continue;
    const std::string name = node->at("name").get<std::string>();
    EXPECT_GE(rig.Model->Rig.FindBone(name), 0) << name;
    bones.insert(path);
    for (const engine::Json& p : bone->at("VoxelParts")) {
      const engine::Json* part = tree.Fields(RefOf(p), "DestructibleVoxelParts");
      ASSERT_NE(part, nullptr);
      EXPECT_EQ(RefOf(part->at("_parentVoxelBone")), path);
      // Searching backwards from position 0 can match only at the start, so this asks whether the
      // path begins with the bone's. The slash keeps a bone "Body/Arm" from claiming a part under
      // "Body/Arm2".
      EXPECT_EQ(RefOf(p).rfind(path + "/", 0), 0u) << "a part hangs under its bone";
    }
  }
  // With the name lookup above, equal counts mean that no bone of the rig was left out, provided
  // the names differ.
  EXPECT_EQ(static_cast<int>(bones.size()), rig.Model->Rig.BoneCount());

  const engine::Json& root = model.at("components").at(0);
  ASSERT_EQ(root.at("type"), "DestructibleVoxelSkinnedMesh");
  const engine::Json& fields = root.at("fields");
  EXPECT_EQ(RefOf(fields.at("_rootBone")), "Hips");
  ASSERT_EQ(fields.at("_weaponAnchorInfos").size(), 5u);
  // An anchor's place in the array must equal its type number, as the next check relies on when it
  // takes entry 1.
  for (int k = 0; k < 5; ++k) EXPECT_EQ(fields.at("_weaponAnchorInfos").at(k).at("WeaponAnchorType").get<int>(), k);
  // Keeps the last name of the path. Without a slash, rfind gives npos, and adding 1 wraps to 0,
  // so the whole string is kept.
  EXPECT_EQ(RefOf(fields.at("_weaponAnchorInfos").at(1).at("TargetTransform")).substr(RefOf(fields.at("_weaponAnchorInfos").at(1).at("TargetTransform")).rfind('/') + 1), "LeftHand");
  EXPECT_TRUE(fields.at("_destructibleVoxelSkinnedMeshAttributes").at("EnabledCricicalBones").get<bool>());
  EXPECT_EQ(fields.at("_destructibleVoxelSkinnedMeshAttributes").at("CriticalBones").size(), 2u);
  EXPECT_NE(tree.Fields(RefOf(fields.at("_headProxyBlock")), "DestructibleVoxelProxyBlockHead"), nullptr);

  // Every part of a cut bone watches that bone's ring, and the ring is its own parts: an empty
  // list would count as severed at once.
  ASSERT_GE(fields.at("_destructibleVoxelBoneSplitterLists").size(), 5u);
  for (const engine::Json& list : fields.at("_destructibleVoxelBoneSplitterLists")) {
    for (const engine::Json& b : list.at("ConsiderBones")) {
      const engine::Json* bone = tree.Fields(RefOf(b), "DestructibleVoxelBone");
      ASSERT_NE(bone, nullptr);
      for (const engine::Json& p : bone->at("VoxelParts")) {
        // The lookup needs no null check here: the loop over the bones above has already asserted
        // that their listed parts resolve.
        const engine::Json& ring = tree.Fields(RefOf(p), "DestructibleVoxelParts")->at("_sameLinePartsList");
        EXPECT_FALSE(ring.empty()) << RefOf(p);
        for (const engine::Json& r : ring) EXPECT_EQ(RefOf(r).rfind(RefOf(b) + "/", 0), 0u);
      }
    }
  }
}

}  // namespace
