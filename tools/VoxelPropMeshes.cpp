/*
 * Describes the props as sets of closed boxes, each with one palette coordinate on all its
 * corners. The boxes of a prop are appended to one mesh and may overlap or touch, with no attempt
 * to join them into a single surface. Colours are registered in the shared palette while the boxes
 * are made, so the order of props and colours here also affects the texture.
 */
#include "tools/VoxelPropMeshes.h"

#include <array>
#include <cstdint>

namespace tools {

// The three bits of a corner number choose low or high on x, y and z: corner 5, binary 101, is
// high x, low y, high z. The triangle table relies on this numbering, and on low being below high
// for its outward winding.
void AddSourceBox(VoxelSourceMesh& mesh, const glm::vec3& low, const glm::vec3& high, const glm::vec2& uv) {
  // Taken before the corners are added, so a second box's triangles start from vertex 8 and do not
  // point into the first.
  const auto base = static_cast<std::uint32_t>(mesh.Positions.size());
  for (int corner = 0; corner < 8; ++corner) {
    mesh.Positions.emplace_back((corner & 1) ? high.x : low.x, (corner & 2) ? high.y : low.y,
                                (corner & 4) ? high.z : low.z);
    mesh.UVs.push_back(uv);
  }
  // Two triangles a side, wound outward.
  static constexpr std::array<std::uint32_t, 36> kTriangles = {
      0, 2, 1, 1, 2, 3,  // -z
      4, 5, 6, 5, 7, 6,  // +z
      0, 4, 2, 2, 4, 6,  // -x
      1, 3, 5, 3, 7, 5,  // +x
      0, 1, 4, 1, 5, 4,  // -y
      2, 6, 3, 3, 6, 7,  // +y
  };
  for (const std::uint32_t i : kTriangles) mesh.Indices.push_back(base + i);
}

namespace {

VoxelPropSource Crate(VoxelPalette& palette) {
  VoxelPropSource crate{"Crate", {}, 0.1f};
  const glm::vec2 planks = palette.UvOf({0.72f, 0.52f, 0.30f, 1.0f});
  const glm::vec2 frame = palette.UvOf({0.42f, 0.27f, 0.14f, 1.0f});
  const float h = 0.42f;   // half width
  const float t = 0.08f;   // frame beam
  // The crate's base is at y = 0 and its top at 2h = 0.84; the planks stop 0.02 short of the outer
  // bounds on each side.
  AddSourceBox(crate.Mesh, {-h + 0.02f, 0.02f, -h + 0.02f}, {h - 0.02f, 2 * h - 0.02f, h - 0.02f}, planks);
  // The twelve edge beams stand a little proud of the planks.
  for (const float x : {-h, h - t}) {
    for (const float z : {-h, h - t}) AddSourceBox(crate.Mesh, {x, 0.0f, z}, {x + t, 2 * h, z + t}, frame);
  }
  for (const float y : {0.0f, 2 * h - t}) {
    for (const float z : {-h, h - t}) AddSourceBox(crate.Mesh, {-h, y, z}, {h, y + t, z + t}, frame);
    for (const float x : {-h, h - t}) AddSourceBox(crate.Mesh, {x, y, -h}, {x + t, y + t, h}, frame);
  }
  return crate;
}

VoxelPropSource RockPillar(VoxelPalette& palette) {
  VoxelPropSource pillar{"RockPillar", {}, 0.12f};
  const glm::vec4 greys[] = {{0.50f, 0.48f, 0.46f, 1.0f}, {0.42f, 0.41f, 0.40f, 1.0f}, {0.58f, 0.55f, 0.52f, 1.0f},
                             {0.36f, 0.35f, 0.35f, 1.0f}};
  // Blocks of a rough column, each offset from the one below it.
  struct Block {
    float Bottom, Top, HalfX, HalfZ, OffsetX, OffsetZ;
  };
  // Each block starts at the height where the one before it ends, so a changed Top needs the next
  // Bottom changed with it.
  const Block blocks[] = {
      {0.00f, 0.45f, 0.45f, 0.42f, 0.00f, 0.00f}, {0.45f, 0.90f, 0.38f, 0.36f, 0.04f, -0.03f},
      {0.90f, 1.30f, 0.33f, 0.35f, 0.07f, 0.02f}, {1.30f, 1.75f, 0.30f, 0.28f, 0.03f, 0.06f},
      {1.75f, 2.10f, 0.26f, 0.27f, -0.02f, 0.04f},
  };
  int index = 0;
  for (const Block& b : blocks) {
    // The greys repeat after four, so the fifth block takes the first again and the palette hands
    // back the same coordinate.
    const glm::vec2 uv = palette.UvOf(greys[index++ % 4]);
    AddSourceBox(pillar.Mesh, {b.OffsetX - b.HalfX, b.Bottom, b.OffsetZ - b.HalfZ},
                 {b.OffsetX + b.HalfX, b.Top, b.OffsetZ + b.HalfZ}, uv);
  }
  // A ledge sticking out on one side, so the pillar has something to knock off.
  AddSourceBox(pillar.Mesh, {0.25f, 1.0f, -0.15f}, {0.55f, 1.2f, 0.15f}, palette.UvOf(greys[3]));
  return pillar;
}

VoxelPropSource LanternPost(VoxelPalette& palette) {
  VoxelPropSource post{"LanternPost", {}, 0.06f};
  const glm::vec2 wood = palette.UvOf({0.40f, 0.26f, 0.15f, 1.0f});
  const glm::vec2 stone = palette.UvOf({0.46f, 0.45f, 0.43f, 1.0f});
  const glm::vec2 iron = palette.UvOf({0.20f, 0.20f, 0.22f, 1.0f});
  const glm::vec2 glass = palette.UvOf({1.00f, 0.86f, 0.42f, 1.0f});
  AddSourceBox(post.Mesh, {-0.22f, 0.0f, -0.22f}, {0.22f, 0.22f, 0.22f}, stone);     // footing
  AddSourceBox(post.Mesh, {-0.07f, 0.22f, -0.07f}, {0.07f, 2.0f, 0.07f}, wood);       // post
  // The arm starts at the post's face, z = 0.07. Hook, roof, glass and base are all centred on z =
  // 0.46, so moving the lantern means shifting all four.
  AddSourceBox(post.Mesh, {-0.07f, 1.86f, 0.07f}, {0.07f, 1.96f, 0.55f}, wood);       // arm
  AddSourceBox(post.Mesh, {-0.02f, 1.66f, 0.44f}, {0.02f, 1.86f, 0.48f}, iron);       // hook
  AddSourceBox(post.Mesh, {-0.13f, 1.62f, 0.33f}, {0.13f, 1.68f, 0.59f}, iron);       // lantern roof
  AddSourceBox(post.Mesh, {-0.10f, 1.38f, 0.36f}, {0.10f, 1.62f, 0.56f}, glass);      // glass
  AddSourceBox(post.Mesh, {-0.12f, 1.32f, 0.34f}, {0.12f, 1.38f, 0.58f}, iron);       // lantern base
  return post;
}

}  // namespace

std::vector<VoxelPropSource> BuildVoxelPropSources(VoxelPalette& palette) {
  std::vector<VoxelPropSource> props;
  props.push_back(Crate(palette));
  props.push_back(RockPillar(palette));
  props.push_back(LanternPost(palette));
  return props;
}

}  // namespace tools
