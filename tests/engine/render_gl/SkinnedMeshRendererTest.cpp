// Skinning on the GPU, checked against the processor's skinning of the same pose (the committed
// rigged miner), in both shader dialects; a crowd of one skinned mesh drawn in one instanced call
// against the same crowd drawn one character a call; and what the frame plan makes of skinned
// renderers (their bones, their batches, their posed bounds, a shader that does not skin).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <glm/gtc/matrix_transform.hpp>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/animation/GltfLoader.h"
#include "engine/core/Log.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/gl/NullRenderer.h"
#include "tests/engine/render_gl/GlTestScene.h"

namespace {

using namespace render_gl_test;

// Tall enough for a standing character to cover a few thousand pixels.
constexpr int kShotWidth = 120;
constexpr int kShotHeight = 200;

std::unique_ptr<engine::RiggedModel> LoadMiner() {
  engine::RiggedModelLoad load = engine::LoadRiggedModel(engine::DefaultAssetRoot() / "Meshes/Characters/Miner.glb");
  if (!load.Ok()) throw std::runtime_error(load.Error);
  return std::move(load.Model);
}

// The miner's skinning matrices `seconds` into `clip`.
std::vector<glm::mat4> PoseOf(const engine::RiggedModel& miner, const char* clip, float seconds) {
  engine::Animator animator(miner.Rig);
  animator.AddState(clip, miner.FindClip(clip));
  animator.Update(seconds);
  return animator.SkinningMatrices();
}

// The same mesh skinned on the processor, for a rigid renderer.
engine::Mesh CpuSkinned(const engine::SkinnedMeshData& data, const std::vector<glm::mat4>& pose) {
  std::vector<glm::vec3> positions, normals;
  engine::SkinVertices(data, pose, positions, &normals);
  engine::Mesh mesh = engine::MakeRenderMesh(data);
  mesh.SetVertices(positions);
  mesh.SetNormals(normals);
  return mesh;
}

struct PixelDiff {
  int Differing = 0;  // pixels where a channel differs by more than the tolerance
  int Covered = 0;    // pixels that are not the background in either picture
};

PixelDiff Compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int tolerance) {
  PixelDiff d;
  for (size_t i = 0; i + 3 < a.size(); i += 4) {
    const bool lit = a[i] + a[i + 1] + a[i + 2] > 0 || b[i] + b[i + 1] + b[i + 2] > 0;
    if (lit) ++d.Covered;
    for (size_t c = 0; c < 3; ++c) {
      if (std::abs(a[i + c] - b[i + c]) > tolerance) {
        ++d.Differing;
        break;
      }
    }
  }
  return d;
}

struct MinerScene : SceneFixture {
  MinerScene() : SceneFixture(kShotWidth, kShotHeight) {
    // Slightly above his chest, looking down at him and the floor his shadow falls on.
    camera->GetTransform().SetPosition({0.0f, 1.6f, -3.6f});
    camera->GetTransform().SetLocalEulerAngles({12.0f, 0.0f, 0.0f});
    AddMesh(&cube, NewMaterial("Lit", {0.5f, 0.5f, 0.5f, 1.0f}), {0.0f, -0.05f, 0.0f}, {4.0f, 0.1f, 4.0f});
  }

  // Facing the camera, as in the rig viewer.
  engine::SceneObject& Character(glm::vec3 position) {
    engine::SceneObject& o = world.GetScene().CreateObject("Miner");
    o.GetTransform().SetPosition(position);
    o.GetTransform().SetLocalRotation(glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0)));
    return o;
  }
  engine::SkinnedMeshRenderer& Skinned(const engine::Mesh& mesh, glm::vec3 position, engine::Material& material) {
    auto& renderer = Character(position).AddComponent<engine::SkinnedMeshRenderer>();
    renderer.SetSharedMesh(&mesh);
    renderer.SetSharedMaterial(&material);
    return renderer;
  }
  engine::SceneObject& Rigid(engine::Mesh& mesh, glm::vec3 position, engine::Material& material) {
    engine::SceneObject& o = Character(position);
    o.AddComponent<engine::MeshFilter>().SetSharedMesh(&mesh);
    o.AddComponent<engine::MeshRenderer>().SetSharedMaterial(&material);
    return o;
  }
};

class GpuSkinningTest : public ::testing::TestWithParam<engine::GlApi> {};

TEST_P(GpuSkinningTest, MatchesTheProcessorsSkinningOfTheSamePoseShadowIncluded) {
  const auto miner = LoadMiner();
  const engine::SkinnedMeshData& data = miner->Meshes.front();
  // Mid-swing: arms up, body turned, far from the bind pose.
  const std::vector<glm::mat4> pose = PoseOf(*miner, "swing", 0.35f);
  const engine::Mesh skinMesh = engine::MakeRenderMesh(data);
  engine::Mesh cpuMesh = CpuSkinned(data, pose);
  engine::Mesh bindMesh = engine::MakeRenderMesh(data);

  MinerScene s;
  engine::SkinnedMeshRenderer& gpu = s.Skinned(skinMesh, glm::vec3(0.0f), s.NewMaterial("Skinned/Lit"));
  gpu.SetBoneMatrices(pose);
  engine::SceneObject& cpu = s.Rigid(cpuMesh, glm::vec3(0.0f), s.NewMaterial("Lit"));
  engine::SceneObject& bind = s.Rigid(bindMesh, glm::vec3(0.0f), s.NewMaterial("Lit"));

  GlFixture gl(GetParam(), kShotWidth, kShotHeight);
  s.world.Frames(1);
  const auto show = [&](engine::SceneObject& only) {
    for (engine::SceneObject* o : {&gpu.Object(), &cpu, &bind}) o->SetActive(o == &only);
    const engine::FrameStats stats = gl.Draw(s.world.GetScene());
    return std::make_pair(gl.pixels, stats);
  };
  const auto [gpuPixels, gpuStats] = show(gpu.Object());
  const auto [cpuPixels, cpuStats] = show(cpu);
  const auto [bindPixels, bindStats] = show(bind);

  // The pose moves much of the picture, so a draw that ignored the bones could not pass.
  const PixelDiff moved = Compare(cpuPixels, bindPixels, 24);
  ASSERT_GT(moved.Covered, 3000);
  ASSERT_GT(moved.Differing, 400);
  // The same picture but for rounding at a few edge pixels (the two sum the same products in
  // another order): the body, its lighting and its shadow on the floor.
  const PixelDiff d = Compare(gpuPixels, cpuPixels, 24);
  EXPECT_LT(d.Differing, d.Covered / 500) << d.Differing << " of " << d.Covered << " pixels differ";
  EXPECT_EQ(gpuStats.DrawCalls, cpuStats.DrawCalls);
  EXPECT_EQ(gpuStats.ShadowDrawCalls, cpuStats.ShadowDrawCalls);
  EXPECT_EQ(gpuStats.Triangles, cpuStats.Triangles);
}

INSTANTIATE_TEST_SUITE_P(Dialects, GpuSkinningTest, ::testing::Values(engine::GlApi::Core33, engine::GlApi::Es30),
                         [](const auto& info) { return info.param == engine::GlApi::Es30 ? "Es30" : "Core33"; });

TEST(GpuSkinningTest, ACrowdOfOneMeshIsOneDrawAndLooksAsDrawnOneByOne) {
  const auto miner = LoadMiner();
  const engine::SkinnedMeshData& data = miner->Meshes.front();
  const engine::Mesh mesh = engine::MakeRenderMesh(data);
  MinerScene s;
  s.camera->GetTransform().SetPosition({0.0f, 2.5f, -7.0f});
  engine::Material& skinnedMaterial = s.NewMaterial("Skinned/Lit");
  engine::Material& rigidMaterial = s.NewMaterial("Lit");
  // Every character in a pose of its own, so an instance reading another's bones shows. The
  // reference is each one skinned on the processor into a mesh of its own: one draw apiece.
  // Thirteen of 21 bones overflow the palette's first row of 256 bones.
  constexpr int kCrowd = 13;
  const char* clips[] = {"idle", "walk", "run", "swing", "hit", "fall"};
  std::vector<engine::SkinnedMeshRenderer*> crowd;
  std::vector<engine::Mesh> cpuMeshes;
  cpuMeshes.reserve(kCrowd);
  std::vector<engine::SceneObject*> reference;
  for (int i = 0; i < kCrowd; ++i) {
    const bool front = i < 7;
    const glm::vec3 at{(front ? -1.8f : -1.5f) + 0.6f * static_cast<float>(front ? i : i - 7), 0.0f, front ? 0.0f : 1.2f};
    const std::vector<glm::mat4> pose = PoseOf(*miner, clips[i % 6], 0.2f + 0.03f * static_cast<float>(i));
    crowd.push_back(&s.Skinned(mesh, at, skinnedMaterial));
    crowd.back()->SetBoneMatrices(pose);
    reference.push_back(&s.Rigid(cpuMeshes.emplace_back(CpuSkinned(data, pose)), at, rigidMaterial));
  }
  s.world.Frames(1);
  GlFixture gl(engine::GlApi::Core33, kShotWidth, kShotHeight);
  engine::NullRenderer null(engine::kDefaultFontPath, TestShaderDir());
  null.Resize(kShotWidth, kShotHeight);
  null.SetPreset(gl.renderer->Preset());
  const auto countNull = [&] {
    null.BeginFrame();
    null.RenderScene(s.world.GetScene());
    null.EndFrame();
    return null.Stats();
  };
  const auto show = [&](bool skinned) {
    for (engine::SkinnedMeshRenderer* r : crowd) r->Object().SetActive(skinned);
    for (engine::SceneObject* o : reference) o->SetActive(!skinned);
  };

  show(true);
  const engine::FrameStats together = gl.Draw(s.world.GetScene());
  const std::vector<std::uint8_t> oneDraw = gl.pixels;
  // Floor and crowd in the main pass and again in the shadow pass: one draw each.
  EXPECT_EQ(together.DrawCalls - together.ShadowDrawCalls, 2);
  EXPECT_EQ(together.ShadowDrawCalls, 2);
  EXPECT_EQ(together.Instances, kCrowd + 1);
  EXPECT_EQ(countNull().DrawCalls, together.DrawCalls);

  show(false);
  const engine::FrameStats apart = gl.Draw(s.world.GetScene());
  EXPECT_EQ(apart.DrawCalls - apart.ShadowDrawCalls, kCrowd + 1);
  const PixelDiff d = Compare(oneDraw, gl.pixels, 24);
  ASSERT_GT(d.Covered, 3000);
  EXPECT_LT(d.Differing, d.Covered / 500) << d.Differing << " of " << d.Covered << " pixels differ";
}

// A camera drawing into a render texture skins with its own view's palette: the screen's view,
// drawn after it, poses another miner with bones at the same offsets, so a target view reading
// the screen's palette (or the screen's shadow casters') would show that pose.
TEST(GpuSkinningTest, ATargetViewSkinsWithItsOwnPaletteShadowIncluded) {
  const auto miner = LoadMiner();
  const engine::SkinnedMeshData& data = miner->Meshes.front();
  const std::vector<glm::mat4> swing = PoseOf(*miner, "swing", 0.35f);
  const std::vector<glm::mat4> idle = PoseOf(*miner, "idle", 0.1f);
  const engine::Mesh skinMesh = engine::MakeRenderMesh(data);
  engine::Mesh cpuMesh = CpuSkinned(data, swing);

  MinerScene s;
  engine::RenderTexture target(kShotWidth, kShotHeight, engine::TextureFormat::RGBA8);
  engine::SceneObject& eye = s.world.GetScene().CreateObject("TargetCamera");
  eye.GetTransform().SetPosition(s.camera->GetTransform().Position());
  eye.GetTransform().SetLocalRotation(s.camera->GetTransform().Rotation());
  eye.AddComponent<engine::Camera>().SetTargetTexture(&target);
  // The screen looks at another miner, far to the side.
  s.camera->GetTransform().SetPosition(s.camera->GetTransform().Position() + glm::vec3(100.0f, 0.0f, 0.0f));
  s.AddMesh(&s.cube, s.NewMaterial("Lit"), {100.0f, -0.05f, 0.0f}, {4.0f, 0.1f, 4.0f});
  engine::Material& skinnedMaterial = s.NewMaterial("Skinned/Lit");
  s.Skinned(skinMesh, {100.0f, 0.0f, 0.0f}, skinnedMaterial).SetBoneMatrices(idle);
  engine::SkinnedMeshRenderer& gpu = s.Skinned(skinMesh, glm::vec3(0.0f), skinnedMaterial);
  engine::SceneObject& cpu = s.Rigid(cpuMesh, glm::vec3(0.0f), s.NewMaterial("Lit"));

  GlFixture gl(engine::GlApi::Core33, kShotWidth, kShotHeight);
  s.world.Frames(1);
  const auto targetPixels = [&](bool skinned, const std::vector<glm::mat4>& pose) {
    gpu.Object().SetActive(skinned);
    cpu.SetActive(!skinned);
    gpu.SetBoneMatrices(pose);
    gl.Draw(s.world.GetScene());
    engine::Texture2D copy(kShotWidth, kShotHeight, engine::TextureFormat::RGBA8);
    copy.ReadPixels(target, {0, 0, kShotWidth, kShotHeight});
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < kShotHeight; ++y) {
      for (int x = 0; x < kShotWidth; ++x) {
        const glm::vec4 texel = copy.GetTexel(x, y);
        for (int c = 0; c < 4; ++c) pixels.push_back(static_cast<std::uint8_t>(std::lround(texel[c] * 255.0f)));
      }
    }
    return pixels;
  };
  const std::vector<std::uint8_t> gpuPixels = targetPixels(true, swing);
  const std::vector<std::uint8_t> cpuPixels = targetPixels(false, swing);
  const std::vector<std::uint8_t> idlePixels = targetPixels(true, idle);

  // The screen's pose would be told apart...
  const PixelDiff other = Compare(idlePixels, cpuPixels, 24);
  ASSERT_GT(other.Covered, 3000);
  ASSERT_GT(other.Differing, 400);
  // ...and the target shows its own.
  const PixelDiff d = Compare(gpuPixels, cpuPixels, 24);
  EXPECT_LT(d.Differing, d.Covered / 500) << d.Differing << " of " << d.Covered << " pixels differ";
}

// A skinned program drawing something without bones (a rigid renderer, a skinned renderer not
// yet given matrices, a mesh without weights) reads the palette's identity: the Lit picture.
TEST(GpuSkinningTest, WithoutBonesASkinnedProgramDrawsTheMeshAsItIs) {
  SceneFixture s;
  engine::Mesh boned = engine::Mesh::Cube();
  const std::vector<glm::uvec4> far(boned.Vertices().size(), glm::uvec4(3, 1, 0, 0));
  boned.SetBoneWeights(far, std::vector<glm::vec4>(far.size(), glm::vec4(0.5f, 0.5f, 0.0f, 0.0f)));
  engine::Mesh plain = engine::Mesh::Cube();
  engine::Material& lit = s.NewMaterial("Lit", {0.9f, 0.6f, 0.2f, 1.0f});
  engine::Material& skinned = s.NewMaterial("Skinned/Lit", {0.9f, 0.6f, 0.2f, 1.0f});
  auto& rigidBoned = s.AddMesh(&boned, lit, {-1.2f, 1.5f, 0.0f});
  auto& rigidPlain = s.AddMesh(&plain, lit, {1.2f, 1.5f, 0.0f});
  engine::SceneObject& o = s.world.GetScene().CreateObject("NotPosedYet");
  o.GetTransform().SetPosition({0.0f, -1.5f, 0.0f});
  auto& notPosed = o.AddComponent<engine::SkinnedMeshRenderer>();
  notPosed.SetSharedMesh(&boned);
  notPosed.SetSharedMaterial(&lit);
  for (engine::MeshRenderer* r : {&rigidBoned, &rigidPlain}) r->GetTransform().SetLocalEulerAngles({30, 40, 0});
  o.GetTransform().SetLocalEulerAngles({30, 40, 0});

  GlFixture gl;
  const auto draw = [&](engine::Material& material) {
    for (engine::MeshRenderer* r : {&rigidBoned, &rigidPlain, static_cast<engine::MeshRenderer*>(&notPosed)})
      r->SetSharedMaterial(&material);
    gl.Draw(s.world.GetScene());
    return gl.pixels;
  };
  const std::vector<std::uint8_t> reference = draw(lit);
  const PixelDiff d = Compare(draw(skinned), reference, 2);
  ASSERT_GT(d.Covered, 600);
  EXPECT_EQ(d.Differing, 0);
}

// ---- the plan, without a GPU ----

struct PlanFixture : SceneFixture {
  PlanFixture() { null.Resize(kWidth, kHeight); }
  const engine::FramePlan& Plan() {
    null.BeginFrame();
    null.RenderScene(world.GetScene());
    null.EndFrame();
    return null.LastPlan();
  }
  engine::SkinnedMeshRenderer& Skinned(const engine::Mesh& mesh, engine::Material& material, glm::vec3 at) {
    engine::SceneObject& o = world.GetScene().CreateObject("Skinned");
    o.GetTransform().SetPosition(at);
    auto& renderer = o.AddComponent<engine::SkinnedMeshRenderer>();
    renderer.SetSharedMesh(&mesh);
    renderer.SetSharedMaterial(&material);
    return renderer;
  }
  engine::NullRenderer null{engine::kDefaultFontPath, TestShaderDir()};
};

// A cube whose vertices hang from bones 0 and 2 (bone 1 unused), half and half.
engine::Mesh BonedCube() {
  engine::Mesh m = engine::Mesh::Cube(0.5f);
  const size_t n = m.Vertices().size();
  std::vector<glm::uvec4> indices(n, glm::uvec4(0, 2, 7, 0));
  // Slot 2 names a bone past the rest with no weight: it must not count.
  std::vector<glm::vec4> weights(n, glm::vec4(0.5f, 0.5f, 0.0f, 0.0f));
  m.SetBoneWeights(indices, weights);
  return m;
}

glm::mat4 Moved(glm::vec3 by) {
  return glm::translate(glm::mat4(1.0f), by);
}

TEST(SkinnedPlanTest, BonesJoinOnePalettePaddedToTheBonesTheMeshNames) {
  PlanFixture s;
  const engine::Mesh mesh = BonedCube();
  ASSERT_EQ(mesh.BoneCount(), 3);
  engine::Material& material = s.NewMaterial("Skinned/Lit");
  // One character with all its bones, one with too few (the third stays at the bind pose), one
  // with more than the mesh uses.
  const std::vector<glm::mat4> three = {Moved({0, 1, 0}), Moved({0, 2, 0}), Moved({0, 3, 0})};
  s.Skinned(mesh, material, {-2, 0, 0}).SetBoneMatrices(three);
  s.Skinned(mesh, material, {0, 0, 0}).SetBoneMatrices(std::span(three).first(1));
  std::vector<glm::mat4> five(5, Moved({0, -1, 0}));
  s.Skinned(mesh, material, {2, 0, 0}).SetBoneMatrices(five);

  const engine::FramePlan& plan = s.Plan();
  ASSERT_EQ(plan.Meshes.size(), 1u);
  const engine::MeshBatch& batch = plan.Meshes[0];
  EXPECT_TRUE(batch.Skinned);
  ASSERT_EQ(batch.Main.size(), 3u);
  ASSERT_EQ(plan.Bones.size(), 1u + 3u * 3u);
  EXPECT_EQ(plan.Bones[0], glm::mat4(1.0f));
  std::vector<std::uint32_t> offsets;
  for (const engine::MeshInstance& i : batch.Main) offsets.push_back(i.BoneOffset);
  std::sort(offsets.begin(), offsets.end());
  EXPECT_EQ(offsets, (std::vector<std::uint32_t>{1, 4, 7}));
  // Find each character's bones through its instance.
  for (const engine::MeshInstance& i : batch.Main) {
    const float x = i.Model[3].x;
    const glm::mat4& third = plan.Bones[i.BoneOffset + 2];
    const glm::mat4 expected = x < -1.0f ? three[2] : x > 1.0f ? five[2] : glm::mat4(1.0f);
    EXPECT_EQ(third, expected) << "character at x = " << x << " (a bone given no matrix is the identity)";
  }
}

TEST(SkinnedPlanTest, SkinnedAndRigidDrawsOfOneMeshStayApartInBothPasses) {
  PlanFixture s;
  s.null.SetPreset([] {
    engine::RenderPreset p;
    p.ShadowMapResolution = 512;
    return p;
  }());
  const engine::Mesh mesh = BonedCube();
  engine::Mesh rigidCopy = BonedCube();
  engine::Material& material = s.NewMaterial("Skinned/Lit");
  s.Skinned(mesh, material, {-1, 0, 0}).SetBoneMatrices(std::vector<glm::mat4>(3, Moved({0, 0.5f, 0})));
  // No matrices yet, and a mesh whose bone list stops short of its vertices (half rebuilt): both
  // drawn rigid, in their bind pose.
  s.Skinned(mesh, material, {0, 0, 0});
  engine::Mesh halfBuilt = BonedCube();
  const std::vector<glm::uvec4> someIndices(halfBuilt.BoneIndices().begin(), halfBuilt.BoneIndices().begin() + 3);
  const std::vector<glm::vec4> someWeights(halfBuilt.BoneWeights().begin(), halfBuilt.BoneWeights().begin() + 3);
  halfBuilt.SetBoneWeights(someIndices, someWeights);
  s.Skinned(halfBuilt, material, {0, 1, 0}).SetBoneMatrices(std::vector<glm::mat4>(3, Moved({0, 0.5f, 0})));
  s.AddMesh(&rigidCopy, material, {1, 0, 0});

  const engine::FramePlan& plan = s.Plan();
  ASSERT_EQ(plan.Meshes.size(), 3u);
  const auto skinned = std::count_if(plan.Meshes.begin(), plan.Meshes.end(), [](const engine::MeshBatch& b) { return b.Skinned; });
  EXPECT_EQ(skinned, 1);
  for (const engine::MeshBatch& b : plan.Meshes) {
    // The half-built mesh is geometry of its own.
    if (b.Geometry == &halfBuilt) {
      EXPECT_FALSE(b.Skinned);
    } else {
      EXPECT_EQ(b.Main.size(), b.Skinned ? 1u : 2u);
    }
  }
  ASSERT_EQ(plan.Shadows.size(), 3u);
  EXPECT_EQ(std::count_if(plan.Shadows.begin(), plan.Shadows.end(), [](const engine::ShadowBatch& b) { return b.Skinned; }), 1);
  // The caster and the drawn instance share one run of bones.
  const auto& skinnedBatch = *std::find_if(plan.Meshes.begin(), plan.Meshes.end(), [](const auto& b) { return b.Skinned; });
  const auto& skinnedShadow = *std::find_if(plan.Shadows.begin(), plan.Shadows.end(), [](const auto& b) { return b.Skinned; });
  EXPECT_EQ(skinnedShadow.Instances.at(0).BoneOffset, skinnedBatch.Main.at(0).BoneOffset);
  EXPECT_EQ(plan.Bones.size(), 4u);
}

TEST(SkinnedPlanTest, CullingUsesThePosedBoundsNotTheBindPose) {
  PlanFixture s;
  const engine::Mesh mesh = BonedCube();
  engine::Material& material = s.NewMaterial("Skinned/Lit");
  // Bound far out of view to the right, its bones carry it back to the middle of the screen.
  engine::SkinnedMeshRenderer& comesBack = s.Skinned(mesh, material, {50, 0, 0});
  comesBack.SetBoneMatrices(std::vector<glm::mat4>(3, Moved({-50, 0, 0})));
  // In view at rest, its bones carry it away.
  engine::SkinnedMeshRenderer& goesAway = s.Skinned(mesh, material, {0, 1, 0});
  goesAway.SetBoneMatrices(std::vector<glm::mat4>(3, Moved({0, 80, 0})));

  const engine::FramePlan& plan = s.Plan();
  ASSERT_EQ(plan.Meshes.size(), 1u);
  ASSERT_EQ(plan.Meshes[0].Main.size(), 1u);
  EXPECT_FLOAT_EQ(plan.Meshes[0].Main[0].Model[3].x, 50.0f);
  const engine::Bounds b = comesBack.LocalBounds();
  EXPECT_NEAR(b.Center.x, -50.0f, 1e-4f);
  EXPECT_NEAR(b.Extents.x, 0.25f, 1e-4f);
}

TEST(SkinnedPlanTest, BonesPastThePalettesSizeDrawTheBindPoseWithOneWarning) {
  engine::LogCapture log;
  PlanFixture s;
  // One vertex names the last bone a frame can hold: with the identity first, it does not fit.
  engine::Mesh mesh = engine::Mesh::Cube(0.5f);
  std::vector<glm::uvec4> indices(mesh.Vertices().size(), glm::uvec4(0));
  indices[0].x = static_cast<unsigned>(engine::FramePlan::kMaxBones - 1);
  mesh.SetBoneWeights(indices, std::vector<glm::vec4>(indices.size(), glm::vec4(1, 0, 0, 0)));
  engine::Material& material = s.NewMaterial("Skinned/Lit");
  s.Skinned(mesh, material, {0, 0, 0}).SetBoneMatrices(std::vector<glm::mat4>(2, Moved({0, 1, 0})));
  for (int frame = 0; frame < 2; ++frame) {
    const engine::FramePlan& plan = s.Plan();
    ASSERT_EQ(plan.Meshes.size(), 1u);
    EXPECT_FALSE(plan.Meshes[0].Skinned);
    EXPECT_EQ(plan.Bones.size(), 1u);
  }
  const auto warnings = std::count_if(log.Entries().begin(), log.Entries().end(), [](const engine::LogEntry& e) {
    return e.Level == engine::LogLevel::Warning && e.Message.find("bones in one frame") != std::string::npos;
  });
  EXPECT_EQ(warnings, 1);
}

TEST(SkinnedPlanTest, AShaderThatDoesNotSkinDrawsTheBindPoseWithOneWarning) {
  engine::LogCapture log;
  PlanFixture s;
  const engine::Mesh mesh = BonedCube();
  engine::Material& lit = s.NewMaterial("Lit");
  for (int i = 0; i < 2; ++i) {
    s.Skinned(mesh, lit, {static_cast<float>(i), 0, 0}).SetBoneMatrices(std::vector<glm::mat4>(3, Moved({0, 0.5f, 0})));
  }
  for (int frame = 0; frame < 2; ++frame) {
    const engine::FramePlan& plan = s.Plan();
    ASSERT_EQ(plan.Meshes.size(), 1u);
    EXPECT_FALSE(plan.Meshes[0].Skinned);
    EXPECT_EQ(plan.Meshes[0].Main.size(), 2u);
    EXPECT_EQ(plan.Bones.size(), 1u);
  }
  const auto warnings = std::count_if(log.Entries().begin(), log.Entries().end(), [](const engine::LogEntry& e) {
    return e.Level == engine::LogLevel::Warning && e.Message.find("shader 'Lit' does not skin") != std::string::npos;
  });
  EXPECT_EQ(warnings, 1);
}

}  // namespace
