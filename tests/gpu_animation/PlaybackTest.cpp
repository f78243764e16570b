/*
 * Checks how baked animations are played back: which two frames are blended at a given time, which
 * values reach the shader, which level of detail is shown and how many draws a crowd costs. Tests
 * build a small data asset, put controllers into a scene with a main camera, initialise them and
 * run frames. They then read the controller, its renderer and property block, or the counts of a
 * NullRenderer that has been given the scene. Animations lie one after another in the asset, so an
 * animation's first frame is the sum of the frame counts before it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/InstancedMeshRenderer.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/gl/NullRenderer.h"
#include "gpu_animation/GPUAnimationController.h"
#include "gpu_animation/GPUAnimationControllerMeshInstanced.h"
#include "gpu_animation/GPUAnimationPlayback.h"
#include "tests/gpu_animation/BakeFixture.h"

namespace {

using GPUAnimationBaker::GPUAnimationController;
using GPUAnimationBaker::GPUAnimationControllerMeshInstanced;
using GPUAnimationBaker::SampleBakedFrame;
using gpu_animation_test::MakeDataAsset;

// An animation of 8 frames from frame 42, at 20 frames a second: 0.4 s a loop.
TEST(SampleBakedFrame, WrapsAtTheLoopBoundaryIntoTheAnimationsOwnFrames) {
  struct Case {
    float time, speed, offset;
    int frame0, frame1;
    float blend;
  };
  // The rows follow from the position (time * speed + offset) * 20, wrapped into 0 to 8. Its whole
  // part added to 42 is the first frame, the next frame wraps too, and the fraction is the blend.
  // For 0.81 s that is 16.2, wrapped to 0.2: frames 42 and 43 with blend 0.2. For -0.05 s it is
  // -1, which must wrap up to 7, frame 49, and not stay negative. Speed does not scale the offset.
  const Case cases[] = {
      {0.0f, 1.0f, 0.0f, 42, 43, 0.0f},
      {0.025f, 1.0f, 0.0f, 42, 43, 0.5f},
      {0.35f, 1.0f, 0.0f, 49, 42, 0.0f},    // the last frame blends into the first
      {0.375f, 1.0f, 0.0f, 49, 42, 0.5f},
      {0.4f, 1.0f, 0.0f, 42, 43, 0.0f},     // one loop on
      {0.81f, 1.0f, 0.0f, 42, 43, 0.2f},    // two loops and a fifth of a frame
      {-0.05f, 1.0f, 0.0f, 49, 42, 0.0f},   // before the start: the end of the loop before
      {0.2f, 2.0f, 0.0f, 42, 43, 0.0f},     // twice as fast: a whole loop
      {0.0f, 1.0f, 0.1f, 44, 45, 0.0f},     // the offset is animation time
      {0.3f, 0.5f, 0.35f, 44, 45, 0.0f},    // 0.15 s + 0.35 s = 0.5 s = 10 frames = 2 into the loop
  };
  for (const Case& c : cases) {
    const auto s = SampleBakedFrame(c.time, c.speed, c.offset, 20.0f, 42, 8);
    EXPECT_EQ(s.Frame0, c.frame0) << c.time << " s at " << c.speed << " with " << c.offset;
    EXPECT_EQ(s.Frame1, c.frame1) << c.time << " s at " << c.speed << " with " << c.offset;
    EXPECT_NEAR(s.Blend, c.blend, 1e-3f) << c.time << " s at " << c.speed << " with " << c.offset;
  }
  // An animation without frames has no length to wrap by, so both indices stay on its initial
  // frame.
  const auto none = SampleBakedFrame(3.0f, 1.0f, 0.0f, 20.0f, 42, 0);
  EXPECT_EQ(none.Frame0, 42);
  EXPECT_EQ(none.Frame1, 42);
}

// A world whose main camera stands 10 units in front of the origin. The camera belongs to the
// scene and the pointer only borrows it, so tests can move it to change the distance to a
// character.
struct PlaybackScene {
  testing_support::TestWorld world;
  engine::Camera* camera = nullptr;

  PlaybackScene() {
    engine::SceneObject& cam = world.GetScene().CreateObject("Camera");
    cam.SetTag(engine::Camera::kMainCameraTag);
    cam.GetTransform().SetPosition({0.0f, 0.0f, -10.0f});
    camera = &cam.AddComponent<engine::Camera>();
  }

  // Leaves Initialize() to the test, so that fields such as _enabledGPUInstancing can be set
  // first. The asset is passed as a bare pointer, and the caller has to keep it alive while frames
  // run.
  GPUAnimationController& AddController(const GPUAnimationBaker::GPUAnimationDataScriptableObject* data,
                                        glm::vec3 position, const char* name = "Character") {
    engine::SceneObject& o = world.GetScene().CreateObject(name);
    o.GetTransform().SetPosition(position);
    auto& controller = o.AddComponent<GPUAnimationController>();
    controller.Setup(data);
    return controller;
  }
};

TEST(GPUAnimationController, PlayingAnAnimationStartsAtTheFramesBeforeIt) {
  const auto data = MakeDataAsset({12, 30, 8});
  PlaybackScene scene;
  GPUAnimationController& c = scene.AddController(data.get(), {0, 0, 0});
  c.Initialize();
  EXPECT_EQ(c.CurrentAnimationInitialFrame(), 0);
  c.PlayAnimation(2);
  // The animations before index 2 hold 12 + 30 = 42 frames.
  EXPECT_EQ(c.CurrentAnimationInitialFrame(), 42);
  EXPECT_EQ(c.CurrentAnimation().Frames, 8);
  c.PlayAnimation("anim1");
  EXPECT_EQ(c.CurrentAnimationIndex(), 1);
  EXPECT_EQ(c.CurrentAnimationInitialFrame(), 12);
  EXPECT_THAT(c.AnimationNames(), testing::ElementsAre("anim0", "anim1", "anim2"));

  engine::LogCapture log;
  // A failed lookup, by name or by index, only logs an error and leaves the current animation as
  // it was, here index 1.
  c.PlayAnimation("jump");
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error,
                           "[GPUAnimationController] animation is not found - obj name: Character, animation name: jump"));
  c.PlayAnimation(3);
  EXPECT_TRUE(log.ContainsSubstring("Test: animation index 3 is outside 0 to 2"));
  EXPECT_EQ(c.CurrentAnimationIndex(), 1) << "a failed play changed the animation";
}

TEST(GPUAnimationController, WithoutDataItStaysUninitialisedAndNamesNothing) {
  PlaybackScene scene;
  GPUAnimationController& c = scene.AddController(nullptr, {0, 0, 0});
  EXPECT_TRUE(c.AnimationNames().empty());
  engine::LogCapture log;
  c.Initialize();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "invalid data"));
  EXPECT_FALSE(c.IsInitialized());
  scene.world.Frames(2);  // frames do nothing, and do not crash
}

// Every frame the renderer's block carries the asset's and the animation's values for the shader,
// so every character of one asset shares the runtime material.
TEST(GPUAnimationController, WritesTheShaderValuesThroughThePropertyBlock) {
  const auto data = MakeDataAsset({12, 30, 8});
  PlaybackScene scene;
  GPUAnimationController& c = scene.AddController(data.get(), {0, 0, 0});
  c._instanceBaseColor = {0.5f, 0.25f, 1.0f, 1.0f};
  c.Initialize();
  c.PlayAnimation(2);
  c.SetAnimationSpeed(1.5f);
  c.SetAnimationOffset(0.25f);
  // The block is read after frames have run, because the controller fills it during the frame and
  // not in the setters above.
  scene.world.Frames(3);
  const engine::MeshRenderer& r = *c.Renderer();
  // Drawing with the very material of the asset, not a copy, is what lets characters be batched;
  // their differences live in the property block alone.
  EXPECT_EQ(r.SharedMaterial(0), data->RuntimeMaterial);
  EXPECT_FALSE(r.IsInstance(0));
  const engine::MaterialPropertyBlock& b = r.PropertyBlock();
  EXPECT_EQ(b.GetFloat("_BoneCount"), 1.0f);
  EXPECT_EQ(b.GetFloat("_AnimationSpeed"), 1.5f);
  EXPECT_EQ(b.GetFloat("_BakedAnimationTimeOffset"), 0.25f);
  EXPECT_EQ(b.GetFloat("_BakedAnimationFPS"), 20.0f);
  // 12 + 30 + 8 = 50 frames at 20 a second last 2.5 s.
  EXPECT_EQ(b.GetFloat("_BakedAnimationTotalDuration"), 2.5f);
  EXPECT_EQ(b.GetFloat("_BakedAnimationTotalFrames"), 50.0f);
  EXPECT_EQ(b.GetFloat("_BakedCurrentAnimationInitialFrame"), 42.0f);
  EXPECT_EQ(b.GetFloat("_BakedCurrentAnimationFrames"), 8.0f);
  EXPECT_EQ(b.GetFloat("_BakedTextureWidth"), static_cast<float>(data->TextureWidth));
  EXPECT_EQ(b.GetFloat("_BakedTextureHeight"), static_cast<float>(data->TextureHeight));
  EXPECT_EQ(b.GetColor("_CustomColor"), glm::vec4(0.5f, 0.25f, 1.0f, 1.0f));
  EXPECT_FLOAT_EQ(b.GetFloat("_BakedAnimationTime"), scene.world.clock.Time());

  // Without instancing, the values go on a material of the renderer's own.
  GPUAnimationController& own = scene.AddController(data.get(), {1, 0, 0}, "Own");
  // Set before Initialize(), so that the controller starts out with a material of its own.
  own._enabledGPUInstancing = false;
  own.Initialize();
  scene.world.Frames(1);
  EXPECT_TRUE(own.Renderer()->IsInstance(0));
  // No animation was chosen for this controller, so it plays the first one, with 12 frames.
  EXPECT_EQ(own.Renderer()->GetMaterial(0).GetFloat("_BakedCurrentAnimationFrames"), 12.0f);
  // The per-character values must not leak into the asset's material, which the first character
  // still draws with.
  EXPECT_FALSE(data->RuntimeMaterial->HasProperty("_BakedCurrentAnimationFrames"));
}

// Levels at 10 and 20 units: exactly 10 away is still level 0.
TEST(GPUAnimationController, SwapsLevelsOfDetailAtTheirDistances) {
  const auto data = MakeDataAsset({4}, {0.0f, 10.0f, 20.0f});
  PlaybackScene scene;
  GPUAnimationController& c = scene.AddController(data.get(), {0, 0, 0});
  c.Initialize();
  // The character is at the origin, so the camera's distance along z is the whole distance. The
  // steps go outwards and then back in, which checks the swap in both directions; a level starts
  // only beyond its threshold.
  const std::pair<float, int> cases[] = {{5.0f, 0}, {10.0f, 0}, {15.0f, 1}, {20.0f, 1}, {25.0f, 2}, {12.0f, 1}, {3.0f, 0}};
  for (const auto& [distance, level] : cases) {
    scene.camera->GetTransform().SetPosition({0.0f, 0.0f, -distance});
    scene.world.Frames(1);
    EXPECT_EQ(c.CurrentLOD(), level) << distance;
    EXPECT_EQ(c.Filter()->SharedMesh(), data->GPUAnimationMeshLODSettings[static_cast<size_t>(level)].LODMesh) << distance;
  }

  const auto single = MakeDataAsset({4}, {0.0f});
  GPUAnimationController& one = scene.AddController(single.get(), {0, 0, 0}, "One");
  one.Initialize();
  // With a single level there is nothing to swap to, so level of detail is off after Initialize()
  // and the mesh stays the same even 500 units away.
  EXPECT_FALSE(one._enabledLOD);
  scene.camera->GetTransform().SetPosition({0.0f, 0.0f, -500.0f});
  scene.world.Frames(1);
  EXPECT_EQ(one.Filter()->SharedMesh(), single->GPUAnimationMeshLODSettings[0].LODMesh);
}

// Controllers of one asset share a material, so the frame draws each level of detail in use once
// however many characters there are.
TEST(GPUAnimationController, ACrowdOfControllersIsOneDrawPerLevelOfDetail) {
  const auto data = MakeDataAsset({12, 30, 8}, {0.0f, 10.0f, 20.0f});
  PlaybackScene scene;
  // The camera is at z = -10 and the rows are at z = 0, 12 and 24. In the first row only x = 0 is
  // exactly 10 away and keeps level 0; x = 0.5 is already about 10.01 away and gets level 1. The
  // other rows are at least 22 away and get level 2, so three levels are in use.
  for (int i = 0; i < 60; ++i) {
    // Near, middle and far, each with its own animation, speed and offset.
    GPUAnimationController& c =
        scene.AddController(data.get(), {static_cast<float>(i % 5) * 0.5f, 0.0f, static_cast<float>(i % 3) * 12.0f});
    c.Initialize();
    c.PlayAnimation(i % 3);
    c.SetAnimationSpeed(1.0f + 0.01f * static_cast<float>(i));
    c.SetAnimationOffset(0.1f * static_cast<float>(i));
  }
  scene.world.Frames(1);
  engine::NullRenderer null;
  null.BeginFrame();
  null.RenderScene(scene.world.GetScene());
  null.EndFrame();
  // Shadow passes are counted among the draw calls as well, so they are taken off to leave one
  // draw for each level.
  EXPECT_EQ(null.Stats().DrawCalls - null.Stats().ShadowDrawCalls, 3);
  EXPECT_EQ(null.Stats().Instances, 60);
}

TEST(GPUAnimationControllerMeshInstanced, DrawsItsInstancesInOneDraw) {
  const auto data = MakeDataAsset({12, 30, 8}, {0.0f, 10.0f});
  for (const int count : {0, 1, 250}) {
    PlaybackScene scene;
    engine::SceneObject& o = scene.world.GetScene().CreateObject("Crowd");
    o.AddComponent<engine::MeshRenderer>();
    // The last two arguments are the number of instances and the animation to play; index 1 starts
    // at frame 12 and has 30 frames.
    auto& crowd = o.AddComponent<GPUAnimationControllerMeshInstanced>(data.get(), count, 1);
    scene.world.Frames(2);
    EXPECT_EQ(crowd.Batches().size(), static_cast<size_t>(count));
    EXPECT_EQ(crowd.CurrentAnimationInitialFrame(), 12);
    EXPECT_EQ(crowd.PropertyBlock().GetFloat("_BakedCurrentAnimationFrames"), 30.0f);
    // Column 3 of a matrix is its translation, so each instance has to lie within 5 units of the
    // origin.
    for (const glm::mat4& m : crowd.Batches()) EXPECT_LE(glm::length(glm::vec3(m[3])), 5.0f);
    engine::NullRenderer null;
    null.BeginFrame();
    null.RenderScene(scene.world.GetScene());
    null.EndFrame();
    // An empty crowd must issue no draw at all, rather than a draw of zero instances.
    EXPECT_EQ(null.Stats().DrawCalls, count == 0 ? 0 : 1) << count << " instances";
    EXPECT_EQ(null.Stats().Instances, count);
  }
}

}  // namespace
