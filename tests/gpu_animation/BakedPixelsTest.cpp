#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/animation/Animator.h"
#include "engine/animation/GltfLoader.h"
#include "engine/core/AssetStore.h"
#include "engine/render/InstancedMeshRenderer.h"
#include "gpu_animation/GPUAnimationAssetFiles.h"
#include "gpu_animation/GPUAnimationController.h"
#include "gpu_animation/GPUAnimationControllerMeshInstanced.h"
#include "tests/engine/render_gl/GlTestScene.h"

namespace {

using render_gl_test::GlFixture;
using render_gl_test::SceneFixture;

constexpr int kWidth = 120;
constexpr int kHeight = 200;

struct MinerScene {
  SceneFixture s{kWidth, kHeight};
  MinerScene() {
    s.camera->GetTransform().SetPosition({0.0f, 0.95f, -2.6f});
    s.camera->SetBackgroundColor({0.1f, 0.1f, 0.3f, 1.0f});
  }
};

struct Difference {
  int Pixels = 0;      // pixels whose largest channel difference is above the tolerance
  int Covered = 0;     // pixels not showing the background in either picture
};

Difference Compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int tolerance) {
  Difference d;
  for (size_t i = 0; i + 3 < a.size(); i += 4) {
    int worst = 0;
    for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(a[i + c]) - int(b[i + c])));
    if (worst > tolerance) ++d.Pixels;
    const auto background = [](const std::uint8_t* p) { return p[0] < 40 && p[1] < 40 && p[2] > 60 && p[2] < 90; };
    if (!background(&a[i]) || !background(&b[i])) ++d.Covered;
  }
  return d;
}

class BakedPixels : public testing::Test {
 protected:
  void SetUp() override {
    engine::RiggedModelLoad load = engine::LoadRiggedModel(engine::DefaultAssetRoot() / "Meshes/Characters/Miner.glb");
    ASSERT_TRUE(load.Ok()) << load.Error;
    model = std::move(load.Model);
    miner = model.get();
    data = GPUAnimationBaker::LoadGPUAnimationData(assets, "GPUAnimation/Miner/Miner");
    engine::RenderPreset preset = gl.renderer->Preset();
    preset.ShadowMapResolution = 0;
    gl.renderer->SetPreset(preset);
  }

  // The miner skinned on the processor at frame `frame` of `clip`, drawn with the lit shader.
  std::vector<std::uint8_t> DrawCpuSkinned(const std::string& clip, int frame, int frames) {
    MinerScene scene;
    engine::Animator animator(miner->Rig);
    for (const engine::AnimationClip& c : miner->Clips) animator.AddState(c.Name, &c);
    animator.Play(clip, static_cast<float>(frame) / static_cast<float>(frames));
    std::vector<glm::vec3> positions, normals;
    engine::SkinVertices(miner->Meshes[0], animator.SkinningMatrices(), positions, &normals);
    // Kept for the fixture's life: the renderer knows meshes by address and version, and a new
    // mesh where an old one stood would look unchanged to it.
    engine::Mesh& mesh = *meshes.emplace_back(std::make_unique<engine::Mesh>());
    mesh.SetVertices(positions);
    mesh.SetNormals(normals);
    mesh.SetColors(miner->Meshes[0].Colors);
    mesh.SetTriangles(miner->Meshes[0].Indices);
    scene.s.AddMesh(&mesh, scene.s.NewMaterial("Lit"), glm::vec3(0.0f));
    scene.s.world.Frames(1);
    gl.Draw(scene.s.world.GetScene());
    return gl.pixels;
  }

  // The baked miner played by a controller, held at frame `frame` of `clip`.
  std::vector<std::uint8_t> DrawBaked(const std::string& clip, int frame) {
    MinerScene scene;
    engine::SceneObject& o = scene.s.world.GetScene().CreateObject("Baked");
    auto& controller = o.AddComponent<GPUAnimationBaker::GPUAnimationController>();
    controller.Setup(data.get());
    controller.Initialize();
    controller.PlayAnimation(clip);
    controller.SetAnimationSpeed(0.0f);
    controller.SetAnimationOffset(static_cast<float>(frame) / data->FPS);
    scene.s.world.Frames(3);
    EXPECT_EQ(controller.CurrentLOD(), 0);
    const engine::FrameStats stats = gl.Draw(scene.s.world.GetScene());
    EXPECT_EQ(stats.DrawCalls, 1);
    return gl.pixels;
  }

  GlFixture gl{engine::GlApi::Core33, kWidth, kHeight};
  engine::AssetStore assets{engine::DefaultAssetRoot()};
  std::unique_ptr<engine::RiggedModel> model;
  const engine::RiggedModel* miner = nullptr;
  std::unique_ptr<GPUAnimationBaker::GPUAnimationDataScriptableObject> data;
  std::vector<std::unique_ptr<engine::Mesh>> meshes;
};

// A baked frame played on the GPU is the pose the processor skins: the same pixels but for a few
// along edges, where half-precision bone rows move a vertex by a fraction of a millimetre.
TEST_F(BakedPixels, APlayedFrameMatchesProcessorSkinningOfThatPose) {
  struct Pose {
    const char* clip;
    int frame;
  };
  for (const Pose pose : {Pose{"walk", 3}, Pose{"swing", 5}, Pose{"fall", 9}}) {
    const int index = data->FindAnimation(pose.clip);
    ASSERT_GE(index, 0);
    const int frames = data->GPUAnimationFrames[static_cast<size_t>(index)].Frames;
    const std::vector<std::uint8_t> cpu = DrawCpuSkinned(pose.clip, pose.frame, frames);
    const std::vector<std::uint8_t> baked = DrawBaked(pose.clip, pose.frame);
    const Difference same = Compare(cpu, baked, 12);
    EXPECT_GT(same.Covered, kWidth * kHeight / 20) << pose.clip << ": the miner is not in the picture";
    EXPECT_LE(same.Pixels, same.Covered / 100) << pose.clip << " frame " << pose.frame;
    // And the comparison sees a wrong frame: three frames on, the picture differs.
    const Difference other = Compare(DrawCpuSkinned(pose.clip, (pose.frame + 3) % frames, frames), baked, 12);
    EXPECT_GT(other.Pixels, same.Covered / 20) << pose.clip << ": a different pose looked the same";
  }
}

// N instances of the instanced controller are one draw, and each is a miner in the picture.
TEST_F(BakedPixels, TheInstancedControllerDrawsAllItsMinersInOneCall) {
  MinerScene scene;
  scene.s.camera->GetTransform().SetPosition({0.0f, 0.0f, -16.0f});
  engine::SceneObject& o = scene.s.world.GetScene().CreateObject("Crowd");
  auto& crowd = o.AddComponent<GPUAnimationBaker::GPUAnimationControllerMeshInstanced>(data.get(), 40, 1);
  scene.s.world.Frames(3);
  ASSERT_EQ(crowd.Batches().size(), 40u);
  const engine::FrameStats stats = gl.Draw(scene.s.world.GetScene());
  EXPECT_EQ(stats.DrawCalls, 1);
  EXPECT_EQ(stats.Instances, 40);
  EXPECT_EQ(stats.Triangles, 40 * static_cast<std::int64_t>(data->GPUAnimationMeshLODSettings[0].LODMesh->Triangles().size() / 3));
  int covered = 0;
  for (size_t i = 0; i + 3 < gl.pixels.size(); i += 4) covered += gl.pixels[i] > 60 || gl.pixels[i + 1] > 60;
  EXPECT_GT(covered, kWidth * kHeight / 50) << "no miners in the picture";
}

}  // namespace
