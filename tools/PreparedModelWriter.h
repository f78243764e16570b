#pragma once

#include <string>

#include "tools/PreparedVoxelModel.h"

namespace tools {

// Where prepared models live under the assets folder, and the picture their parts take colours from.
inline constexpr const char* kPreparedModelFolder = "DestructibleVoxelMeshes";
inline constexpr const char* kVoxelPalettePath = "DestructibleVoxelMeshes/Palette.png";

// A prepared model in files: the template and the mesh file its parts draw.
struct PreparedModelFiles {
  std::string TemplateJson;  // DestructibleVoxelMeshes/<Name>.json
  std::string MeshObj;       // DestructibleVoxelMeshes/<Name>.obj
};

// Writes a prepared model as a scene template (the engine's template format) and a Wavefront OBJ.
//
// The tree, one object per bone, part and voxel:
//
//   <Name>                      DestructibleVoxelSkinnedMesh (a character), or
//                               DestructibleVoxelStaticMesh + DestructibleVoxelSubstance (a prop)
//     <Bone>                    DestructibleVoxelBone, named and placed as the skeleton's bone
//       PartNNN                 DestructibleVoxelParts, MeshFilter, MeshRenderer, BoxCollider
//         V0, V1, ...           DestructibleVoxel (inactive: the part draws and collides for them)
//       ProxyBlock              DestructibleVoxelProxyBlock (DestructibleVoxelProxyBlockHead on
//                               the head) and a kinematic Rigidbody
//         Block                 the core's cube, scaled to its size
//           Collider            BoxCollider, tag "DestructibleVoxelProxyBlock"
//       <child bones>
//
// A prop has no bones: its parts hang under the root. Components and fields carry the names of
// the classes and fields they fill; references are {"ref": "path/from/the/root"}:
//
// - the mesh: `_destructibleVoxelBoneSplitterLists` ([{"ConsiderBones": [refs]}]),
//   `_destructibleVoxelPartsAttributes`, `_vertexCount`, `_partsCount`, and either
//   `_rootBone`, `_headProxyBlock`, `_weaponAnchorInfos` ([{"WeaponAnchorType": n,
//   "TargetTransform": ref}] in anchor order), `_destructibleVoxelSkinnedMeshAttributes` (with
//   "CriticalBones": [refs]) and `_destructibleVoxelBoneAttributes`, or
//   `_destructibleVoxelStaticMeshAttributes`. Attribute records list every plain value; the
//   references among their members (particles, physics parents, materials) are left out (none).
// - a bone: `Children`, `Parent`, `VoxelParts`, `_enabledChainDestructibleChildren`,
//   `_destructibleVoxelProxyBlock`, `_initialPartsHitPoint`, `_vertexCount`, `_partsCount`.
// - a part: `_proxyMeshObj` (the part's own object), `_parentVoxelBone`, `_collider`,
//   `_meshRenderer`, `_sameLinePartsList`, `_neighborPartsList`, `_neighborBottomPartsList`,
//   `_voxelsCount`, `_vertexCount`. Its MeshFilter names group k of the OBJ for part k
//   ({"mesh": "DestructibleVoxelMeshes/<Name>.obj", "group": k}); its box collider (a trigger)
//   fits the part's voxels.
// - a voxel: `_voxel` ({"GridIndices": [x, y, z], "UVs": [[u, v], ...]}) and
//   `ApertureFaceDirections` (face numbers).
// - a proxy block: `_rigidbody`, `_collider`; the head's adds `_lookAtCameraRate`,
//   `_enabledLookAtCamera`.
//
// The OBJ holds one group a part, "PartNNN", in part order, its vertices relative to the part's
// centre. Texture coordinates look colours up in the palette; inner faces (onto another part) have
// (0, 0), the palette's inner colour. The second channel of the face generator has no place in
// OBJ: a shader tells inner faces by that coordinate. Numbers are rounded to 1e-5 so the files
// repeat byte for byte.
PreparedModelFiles WritePreparedModel(const PreparedVoxelModel& model);

}  // namespace tools
