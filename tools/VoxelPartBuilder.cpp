/*
 * Builds a destructible model from a set of voxels by filling one model in stages. Bones come
 * first, because voxels refer to them by number; grouping then cuts the voxels into connected
 * parts, numbers them and works out neighbours and open faces. Meshing, cut lines and proxy blocks
 * read those results, so each must be run again when the grouping changes. Neighbour lookups go
 * through a map from grid cell to voxel index, and parts, voxels and bones refer to each other by
 * index, so reordering a list breaks the links into it.
 */
#include "tools/VoxelPartBuilder.h"

#include <algorithm>
#include <deque>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <tuple>

#include "engine/core/AssetStore.h"
#include "engine/core/Clock.h"
#include "engine/core/KeyValueStore.h"
#include "engine/core/Random.h"
#include "engine/input/Input.h"
#include "engine/physics3d/BoxCollider.h"
#include "engine/render/MeshFilter.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "voxel/VoxelMeshAttributes.h"

namespace tools {

namespace {

using MeshVoxelization::VoxelFaceDirection;

constexpr VoxelFaceDirection kDirections[] = {VoxelFaceDirection::Front, VoxelFaceDirection::Back,
                                              VoxelFaceDirection::Left,  VoxelFaceDirection::Right,
                                              VoxelFaceDirection::Top,   VoxelFaceDirection::Bottom};

// Divides rounding down, so blocks keep their full width below zero: with a divisor of 3, -1 and
// -3 both give -1 and -4 gives -2. Plain division would round towards zero and put -2 to 2 into
// one block five cells wide.
int FloorDiv(int value, int divisor) {
  return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

// The voxel object the face generator reads: its cell and its open faces.
class AuthoringVoxel final : public engine::Component {
 public:
  glm::ivec3 Grid{0};
  std::vector<VoxelFaceDirection> ApertureFaceDirections;
  glm::ivec3 GridIndices() const { return Grid; }
};

// A headless scene for the authoring step's voxel objects; nothing in it is stepped.
struct AuthoringScene {
  // The runtime is built from the members declared above it, so their declaration order is also
  // the order they must be constructed in.
  AuthoringScene()
      : assets(engine::DefaultAssetRoot()),
        store(engine::KeyValueStore::OpenInMemory()),
        runtime{clock, random, input, assets, *store, registry} {
    scene = std::make_unique<engine::Scene>(runtime);
  }

  engine::Clock clock;
  engine::Random random{1};
  engine::Input input{16, 16};
  engine::AssetStore assets;
  std::unique_ptr<engine::KeyValueStore> store;
  engine::ComponentRegistry registry;
  engine::Runtime runtime;
  std::unique_ptr<engine::Scene> scene;  // last: dies first
};

std::map<glm::ivec3, int, MeshVoxelization::GridIndicesLess> IndexByGrid(const PreparedVoxelModel& model) {
  std::map<glm::ivec3, int, MeshVoxelization::GridIndicesLess> byGrid;  // voxel index by cell
  // Should two voxels share a cell, emplace keeps the first, so lookups find the lower index.
  for (size_t i = 0; i < model.Voxels.size(); ++i) byGrid.emplace(model.Voxels[i].Grid, static_cast<int>(i));
  return byGrid;
}

using GridIndex = std::map<glm::ivec3, int, MeshVoxelization::GridIndicesLess>;

// Joins every part smaller than `minVoxels` to the largest part of the same bone that one of its
// voxels touches (the earliest such part on a tie), smallest slivers first; a sliver touching
// none of its bone stays as it is. Part order is kept otherwise.
void MergeSlivers(PreparedVoxelModel& model, const GridIndex& byGrid, int minVoxels) {
  // Owner of each voxel, kept up to date through the merges because the voxels' own Part fields
  // are not numbered yet.
  std::vector<int> partOf(model.Voxels.size(), -1);
  for (size_t p = 0; p < model.Parts.size(); ++p) {
    for (const int v : model.Parts[p].Voxels) partOf[static_cast<size_t>(v)] = static_cast<int>(p);
  }
  std::vector<bool> alone(model.Parts.size(), false);  // slivers with nothing of their bone to join
  // Each pass either empties one sliver into a neighbour or marks it alone, so the loop ends.
  // Sizes are read afresh every time: a sliver that has absorbed another may now be big enough to
  // stay.
  for (;;) {
    int sliver = -1;
    for (size_t p = 0; p < model.Parts.size(); ++p) {
      const size_t count = model.Parts[p].Voxels.size();
      if (count == 0 || count >= static_cast<size_t>(minVoxels) || alone[p]) continue;
      // The strict comparison leaves the earliest part chosen when sizes are equal.
      if (sliver < 0 || count < model.Parts[static_cast<size_t>(sliver)].Voxels.size()) sliver = static_cast<int>(p);
    }
    if (sliver < 0) break;
    PreparedPart& small = model.Parts[static_cast<size_t>(sliver)];
    int target = -1;
    for (const int v : small.Voxels) {
      for (const VoxelFaceDirection d : kDirections) {
        const auto found = byGrid.find(model.Voxels[static_cast<size_t>(v)].Grid + MeshVoxelization::DirectionStep(d));
        if (found == byGrid.end()) continue;
        const int other = partOf[static_cast<size_t>(found->second)];
        // Parts of another bone are passed over, so a merge never ties voxels of two bones
        // together.
        if (other == sliver || model.Parts[static_cast<size_t>(other)].Bone != small.Bone) continue;
        const size_t size = model.Parts[static_cast<size_t>(other)].Voxels.size();
        if (target < 0 || size > model.Parts[static_cast<size_t>(target)].Voxels.size() ||
            (size == model.Parts[static_cast<size_t>(target)].Voxels.size() && other < target)) {
          target = other;
        }
      }
    }
    if (target < 0) {
      alone[static_cast<size_t>(sliver)] = true;
      continue;
    }
    PreparedPart& into = model.Parts[static_cast<size_t>(target)];
    for (const int v : small.Voxels) {
      into.Voxels.push_back(v);
      partOf[static_cast<size_t>(v)] = target;
    }
    // Keeps voxel lists in ascending order, as the grouping leaves them.
    std::sort(into.Voxels.begin(), into.Voxels.end());
    small.Voxels.clear();
  }
  // Emptied parts go only now, since erasing inside the loop would shift the indices held in
  // partOf and alone.
  model.Parts.erase(std::remove_if(model.Parts.begin(), model.Parts.end(),
                                   [](const PreparedPart& part) { return part.Voxels.empty(); }),
                    model.Parts.end());
}

}  // namespace

void AddBonesFromSkeleton(const engine::Skeleton& skeleton, PreparedVoxelModel& model) {
  std::vector<glm::mat4> world(static_cast<size_t>(skeleton.BoneCount()));
  const std::vector<engine::BonePose> bind = skeleton.BindPose();
  skeleton.ComputeModelMatrices(bind, world);
  model.Bones.clear();
  for (int i = 0; i < skeleton.BoneCount(); ++i) {
    const engine::Bone& source = skeleton.GetBone(i);
    const engine::BonePose& pose = bind[static_cast<size_t>(i)];
    // The dot product with the identity quaternion is the cosine of half the turn, and its
    // absolute value is taken because q and -q are the same rotation. The limit lets through turns
    // of up to about half a degree.
    if (glm::abs(glm::dot(pose.Rotation, glm::quat(1, 0, 0, 0))) < 0.99999f ||
        glm::any(glm::greaterThan(glm::abs(pose.Scale - glm::vec3(1.0f)), glm::vec3(1e-5f)))) {
      throw std::invalid_argument("bone '" + source.Name + "' is turned or scaled in its bind pose");
    }
    PreparedBone bone;
    bone.Name = source.Name;
    bone.Parent = source.Parent;
    bone.Position = glm::vec3(world[static_cast<size_t>(i)][3]);
    model.Bones.push_back(bone);
    // The parent's entry must already exist, so the skeleton has to list parents before their
    // children.
    if (source.Parent >= 0) model.Bones[static_cast<size_t>(source.Parent)].Children.push_back(i);
  }
}

void GroupVoxelsIntoParts(const VoxelizedMesh& voxels, const PartGrouping& grouping, PreparedVoxelModel& model) {
  if (grouping.PartSize < 1) throw std::invalid_argument("part size must be at least one voxel");
  model.VoxelSize = voxels.VoxelSize;
  model.Voxels.clear();
  model.Parts.clear();
  std::vector<int> boneOf;
  for (const VoxelCell& cell : voxels.Voxels) {
    if (model.IsCharacter() && (cell.Bone < 0 || cell.Bone >= static_cast<int>(model.Bones.size())))
      throw std::invalid_argument("voxel has no bone of the model");
    // The open faces stay empty and the part number -1 until the parts are settled below.
    model.Voxels.push_back({cell.Grid, cell.Center, cell.UVs, {}, -1});
    boneOf.push_back(model.IsCharacter() ? cell.Bone : -1);
  }
  const auto byGrid = IndexByGrid(model);

  // Blocks, by bone and then block coordinate.
  std::map<std::tuple<int, int, int, int>, std::vector<int>> blocks;
  for (size_t i = 0; i < model.Voxels.size(); ++i) {
    const glm::ivec3& g = model.Voxels[i].Grid;
    const int s = grouping.PartSize;
    // The key starts with the bone, so voxels of two bones in the same block of cells land in
    // separate entries; the map's ordering also fixes the order of the parts. For a prop the bone
    // is -1 throughout.
    blocks[{boneOf[i], FloorDiv(g.x, s), FloorDiv(g.y, s), FloorDiv(g.z, s)}].push_back(static_cast<int>(i));
  }
  for (const auto& [key, members] : blocks) {
    const std::set<int> inBlock(members.begin(), members.end());
    std::set<int> seen;
    // Flood fill over shared faces: every voxel not yet reached starts a new part, so a block
    // holding two loose bits gives two parts. Neighbours outside this block's members are ignored,
    // which stops the fill at the block's edge and at other bones.
    for (const int start : members) {
      if (seen.count(start)) continue;
      PreparedPart part;
      part.Bone = std::get<0>(key);
      std::deque<int> open{start};
      seen.insert(start);
      while (!open.empty()) {
        const int v = open.front();
        open.pop_front();
        part.Voxels.push_back(v);
        for (const VoxelFaceDirection d : kDirections) {
          const auto found = byGrid.find(model.Voxels[static_cast<size_t>(v)].Grid + MeshVoxelization::DirectionStep(d));
          if (found == byGrid.end() || !inBlock.count(found->second) || seen.count(found->second)) continue;
          seen.insert(found->second);
          open.push_back(found->second);
        }
      }
      std::sort(part.Voxels.begin(), part.Voxels.end());
      model.Parts.push_back(std::move(part));
    }
  }

  // Merging comes before numbering, since it removes parts and the names, Part fields and
  // neighbour lists all depend on final indices.
  MergeSlivers(model, byGrid, grouping.MinPartVoxels);

  for (size_t p = 0; p < model.Parts.size(); ++p) {
    PreparedPart& part = model.Parts[p];
    part.Name = "Part" + std::string(p < 10 ? "00" : p < 100 ? "0" : "") + std::to_string(p);
    glm::vec3 low(model.Voxels[static_cast<size_t>(part.Voxels.front())].Center);
    glm::vec3 high(low);
    for (const int v : part.Voxels) {
      model.Voxels[static_cast<size_t>(v)].Part = static_cast<int>(p);
      low = glm::min(low, model.Voxels[static_cast<size_t>(v)].Center);
      high = glm::max(high, model.Voxels[static_cast<size_t>(v)].Center);
    }
    part.Center = (low + high) * 0.5f;
    // Bounds run between voxel centres, so one voxel is added for the two outer halves: three
    // voxels of 0.046 in a row span 0.092 between centres and 0.138 in full.
    part.Size = high - low + glm::vec3(model.VoxelSize);
  }

  // A second pass, because a neighbour's part number must be set before it can be compared.
  for (PreparedPart& part : model.Parts) {
    std::set<int> neighbors, bottom;
    for (const int v : part.Voxels) {
      PreparedVoxel& voxel = model.Voxels[static_cast<size_t>(v)];
      for (const VoxelFaceDirection d : kDirections) {
        const auto found = byGrid.find(voxel.Grid + MeshVoxelization::DirectionStep(d));
        const int other = found == byGrid.end() ? -1 : model.Voxels[static_cast<size_t>(found->second)].Part;
        // An empty cell gives -1, which differs from every part number, so outside faces are
        // marked open along with those onto other parts; only the latter count as neighbours.
        if (other == voxel.Part) continue;
        voxel.ApertureFaceDirections.push_back(d);
        if (other < 0) continue;
        neighbors.insert(other);
        const bool sameBone = model.Parts[static_cast<size_t>(other)].Bone == part.Bone;
        if (d == VoxelFaceDirection::Bottom && (!grouping.BottomNeighborsWithinBone || sameBone)) bottom.insert(other);
      }
    }
    part.Neighbors.assign(neighbors.begin(), neighbors.end());
    part.BottomNeighbors.assign(bottom.begin(), bottom.end());
  }

  for (PreparedBone& bone : model.Bones) bone.Parts.clear();
  for (size_t p = 0; p < model.Parts.size(); ++p) {
    const int bone = model.Parts[p].Bone;
    if (bone >= 0) model.Bones[static_cast<size_t>(bone)].Parts.push_back(static_cast<int>(p));
  }
}

void GeneratePartMeshes(PreparedVoxelModel& model) {
  AuthoringScene authoring;
  engine::Scene& scene = *authoring.scene;
  std::map<std::pair<float, float>, std::unique_ptr<engine::Mesh>> cubes;  // one cube mesh a colour
  MeshVoxelization::VoxelGridMap<AuthoringVoxel> all;
  const auto byGrid = IndexByGrid(model);
  std::vector<AuthoringVoxel*> objects;
  objects.reserve(model.Voxels.size());
  for (const PreparedVoxel& voxel : model.Voxels) {
    engine::SceneObject& object = scene.CreateObject("Voxel");
    object.GetTransform().SetLocalPosition(voxel.Center);
    object.AddComponent<engine::BoxCollider>().SetSize(glm::vec3(model.VoxelSize));
    // A voxel without texture coordinates falls back to (0, 0), the palette's inner colour.
    const glm::vec2 uv = voxel.UVs.empty() ? glm::vec2(0.0f) : voxel.UVs.front();
    std::unique_ptr<engine::Mesh>& cube = cubes[{uv.x, uv.y}];
    if (!cube) {
      cube = std::make_unique<engine::Mesh>(engine::Mesh::Cube());
      cube->SetUVs(std::vector<glm::vec2>(static_cast<size_t>(cube->VertexCount()), uv));
    }
    object.AddComponent<engine::MeshFilter>().SetSharedMesh(cube.get());
    AuthoringVoxel& component = object.AddComponent<AuthoringVoxel>();
    component.Grid = voxel.Grid;
    component.ApertureFaceDirections = voxel.ApertureFaceDirections;
    all[voxel.Grid] = &component;
    objects.push_back(&component);
  }

  for (PreparedPart& part : model.Parts) {
    part.Vertices.clear();
    part.Normals.clear();
    part.Uvs.clear();
    part.Uvs2.clear();
    part.Triangles.clear();
    for (const int v : part.Voxels) {
      const AuthoringVoxel& voxel = *objects[static_cast<size_t>(v)];
      // Each direction gets two answers: the voxel there if it is in the same part, and the voxel
      // there whatever its part. The two differ just at faces onto another part.
      std::map<VoxelFaceDirection, MeshVoxelization::NeighborVoxelsOf<AuthoringVoxel>> neighbors;
      for (const VoxelFaceDirection d : kDirections) {
        const auto found = byGrid.find(voxel.Grid + MeshVoxelization::DirectionStep(d));
        AuthoringVoxel* global = found == byGrid.end() ? nullptr : objects[static_cast<size_t>(found->second)];
        AuthoringVoxel* local = nullptr;
        if (global != nullptr &&
            model.Voxels[static_cast<size_t>(found->second)].Part == model.Voxels[static_cast<size_t>(v)].Part) {
          local = global;
        }
        neighbors[d] = {local, global};
      }
      // The running vertex count is passed in so that the returned triangles, appended unchanged,
      // index into the part's combined vertex list.
      const MeshVoxelization::VoxelMeshAttributes faces = MeshVoxelization::VoxelMeshAttributes::GenerateFromDirections(
          MeshVoxelization::VoxelInnerFillMode::OnlyGlobal, voxel, neighbors, all, voxel.ApertureFaceDirections,
          static_cast<int>(part.Vertices.size()), -part.Center);
      part.Vertices.insert(part.Vertices.end(), faces.Vertices.begin(), faces.Vertices.end());
      part.Normals.insert(part.Normals.end(), faces.Normals.begin(), faces.Normals.end());
      part.Uvs.insert(part.Uvs.end(), faces.Uvs.begin(), faces.Uvs.end());
      part.Uvs2.insert(part.Uvs2.end(), faces.Uvs2.begin(), faces.Uvs2.end());
      part.Triangles.insert(part.Triangles.end(), faces.Triangles.begin(), faces.Triangles.end());
    }
  }
}

void AuthorCutLines(PreparedVoxelModel& model, const std::vector<std::vector<std::string>>& boneNames) {
  model.CutLines.clear();
  for (const std::vector<std::string>& names : boneNames) {
    std::vector<int> line;
    for (const std::string& name : names) {
      const int b = model.FindBone(name);
      if (b < 0) throw std::invalid_argument("no bone '" + name + "' for a cut line");
      PreparedBone& bone = model.Bones[static_cast<size_t>(b)];
      if (bone.Parts.empty()) continue;
      std::vector<int> ring;
      for (const int p : bone.Parts) {
        for (const int n : model.Parts[static_cast<size_t>(p)].Neighbors) {
          if (model.Parts[static_cast<size_t>(n)].Bone != b) {
            ring.push_back(p);
            // One outside neighbour is enough, and stopping here lists the part once.
            break;
          }
        }
      }
      if (ring.empty()) {
        // A bone touching no other still gets a ring: the nearest part always passes its own test,
        // and the voxel of tolerance brings in parts about as close.
        float nearest = 1e30f;
        for (const int p : bone.Parts) nearest = std::min(nearest, glm::length(model.Parts[static_cast<size_t>(p)].Center - bone.Position));
        for (const int p : bone.Parts) {
          if (glm::length(model.Parts[static_cast<size_t>(p)].Center - bone.Position) <= nearest + model.VoxelSize)
            ring.push_back(p);
        }
      }
      for (const int p : bone.Parts) model.Parts[static_cast<size_t>(p)].SameLine = ring;
      line.push_back(b);
    }
    if (!line.empty()) model.CutLines.push_back(line);
  }
}

void AuthorProxyBlocks(PreparedVoxelModel& model, float inset) {
  constexpr int kProxyShrinkTries = 3;
  const auto byGrid = IndexByGrid(model);
  for (PreparedBone& bone : model.Bones) {
    bone.HasProxyBlock = false;
    if (bone.Parts.empty()) continue;
    glm::vec3 low(1e30f), high(-1e30f);
    for (const int p : bone.Parts) {
      for (const int v : model.Parts[static_cast<size_t>(p)].Voxels) {
        low = glm::min(low, model.Voxels[static_cast<size_t>(v)].Center);
        high = glm::max(high, model.Voxels[static_cast<size_t>(v)].Center);
      }
    }
    // The core must lie a whole voxel deep inside the model, or it would show (or flicker in
    // the plane of a voxel's face) where the bone's shape is not a box: a head under a wider
    // helmet, a hand holding a tool. So the cells it covers, grown by one all round, must all be
    // voxels; a core that is not is shrunk a voxel all round and tried again.
    const glm::vec3 center = (low + high) * 0.5f;
    for (int shrink = 0; shrink < kProxyShrinkTries && !bone.HasProxyBlock; ++shrink) {
      // One voxel turns centre bounds into full bounds, then both sides lose the inset and shrink:
      // with an inset of 1, a bone seven voxels wide gives 6 + 1 - 2 = 5, and 3 on the next try.
      const glm::vec3 size = high - low + glm::vec3(model.VoxelSize * (1.0f - 2.0f * (inset + static_cast<float>(shrink))));
      // Further shrinking only makes it smaller, so a core thinner than a voxel ends the tries.
      if (glm::any(glm::lessThan(size, glm::vec3(model.VoxelSize)))) break;
      // The core's faces can lie exactly on cell borders, so the nudge keeps rounding from adding
      // a cell outside them: a core from 2 to 7 voxel sizes covers cells 2 to 6, and grown by one,
      // 1 to 7.
      const glm::ivec3 from = glm::ivec3(glm::floor((center - size * 0.5f) / model.VoxelSize + 1e-4f)) - 1;
      const glm::ivec3 to = glm::ivec3(glm::floor((center + size * 0.5f) / model.VoxelSize - 1e-4f)) + 1;
      bool covered = true;
      for (int x = from.x; x <= to.x && covered; ++x) {
        for (int y = from.y; y <= to.y && covered; ++y) {
          for (int z = from.z; z <= to.z && covered; ++z) covered = byGrid.count({x, y, z}) > 0;
        }
      }
      if (!covered) continue;
      bone.HasProxyBlock = true;
      bone.ProxyBlock = {center, size};
    }
  }
}

}  // namespace tools
