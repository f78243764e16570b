/*
 * Turns one rigged character and a few box-built props into voxel models ready to be broken apart.
 * Both kinds go through voxelizing, grouping into parts and part meshing, each step filling in the
 * same model for the next; the character also gets bones first, and cut lines, proxy blocks and
 * special bones last. One palette is passed through every build, so texture coordinates handed out
 * for the character stay valid for the props.
 */
#include "tools/VoxelModels.h"

#include <stdexcept>

#include "engine/animation/GltfLoader.h"
#include "tools/MeshVoxelizer.h"
#include "tools/VoxelPartBuilder.h"
#include "tools/VoxelPropMeshes.h"
#include "voxel/SkinnedMeshBoneWeightReducer.h"

namespace tools {

namespace {

// About 2 000 voxels for the 1.8 m miner; parts of up to 3³ of them, so a limb is a few parts
// thick and a blast takes a handful.
constexpr float kMinerVoxelSize = 0.046f;
constexpr int kPartSize = 3;

}  // namespace

PreparedVoxelModel BuildVoxelCharacter(const std::filesystem::path& riggedModel, const std::string& name,
                                       float voxelSize, VoxelPalette& palette) {
  const engine::RiggedModelLoad load = engine::LoadRiggedModel(riggedModel);
  if (!load.Ok()) throw std::runtime_error(load.Error);
  if (load.Model->Meshes.empty()) throw std::runtime_error(riggedModel.string() + ": no skinned mesh");
  const engine::SkinnedMeshData reduced =
      MeshVoxelization::SkinnedMeshBoneWeightReducer::ReduceToSingleBone(load.Model->Meshes.front());

  VoxelSourceMesh source;
  source.Positions = reduced.Positions;
  source.Indices = reduced.Indices;
  // Each vertex is tied to one bone after the reduction, so the first index is enough. A mesh
  // without vertex colours is painted white.
  for (int i = 0; i < reduced.VertexCount(); ++i) {
    const auto v = static_cast<size_t>(i);
    source.UVs.push_back(palette.UvOf(reduced.Colors.empty() ? glm::vec4(1.0f) : reduced.Colors[v]));
    source.Bones.push_back(static_cast<int>(reduced.BoneIndices[v].x));
  }

  PreparedVoxelModel model;
  model.Name = name;
  // Bones go in before the grouping, which checks every voxel's bone number against this list.
  AddBonesFromSkeleton(load.Model->Rig, model);
  // The trunk holds everything else: it never breaks off as a whole, only its limbs do.
  for (const char* trunk : {"Hips", "Spine", "Chest"}) {
    if (const int b = model.FindBone(trunk); b >= 0) model.Bones[static_cast<size_t>(b)].EnabledChainDestructibleChildren = false;
  }
  GroupVoxelsIntoParts(VoxelizeMesh(source, voxelSize), {kPartSize, true, 4}, model);
  GeneratePartMeshes(model);
  // These lines are found from part neighbours, so they follow the grouping; a missing bone name
  // throws here, unlike the optional lookups around it.
  AuthorCutLines(model, {{"Neck", "Head"},
                         {"LeftUpperArm", "LeftLowerArm", "LeftHand"},
                         {"RightUpperArm", "RightLowerArm", "RightHand"},
                         {"LeftUpperLeg", "LeftLowerLeg", "LeftFoot"},
                         {"RightUpperLeg", "RightLowerLeg", "RightFoot"}});
  AuthorProxyBlocks(model, 1.0f);
  model.HeadBone = model.FindBone("Head");
  for (const char* critical : {"Head", "Chest"}) {
    if (const int b = model.FindBone(critical); b >= 0) model.CriticalBones.push_back(b);
  }
  const char* anchors[] = {"Spine", "LeftHand", "RightHand", "LeftFoot", "RightFoot"};
  // A bone the skeleton lacks leaves a negative index in its slot, so the slots keep their order.
  for (size_t k = 0; k < model.WeaponAnchorBones.size(); ++k) model.WeaponAnchorBones[k] = model.FindBone(anchors[k]);
  return model;
}

VoxelModelSet BuildVoxelModels(const std::filesystem::path& minerGlb) {
  VoxelModelSet set;
  set.Models.push_back(BuildVoxelCharacter(minerGlb, "Miner", kMinerVoxelSize, set.Palette));
  for (const VoxelPropSource& prop : BuildVoxelPropSources(set.Palette)) {
    PreparedVoxelModel model;
    model.Name = prop.Name;
    GroupVoxelsIntoParts(VoxelizeMesh(prop.Mesh, prop.VoxelSize), {kPartSize, false, 4}, model);
    GeneratePartMeshes(model);
    set.Models.push_back(std::move(model));
  }
  return set;
}

}  // namespace tools
