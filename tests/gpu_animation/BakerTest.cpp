/*
 * Bakes animations from a real rigged model and from small made-up ones, then checks the output
 * against values worked out separately. A test gives the fixture's character a model, sets any
 * options, calls Bake(), and only then reads the recorded bone rows, the frame counts, the texture
 * and the log. Expected matrices come from a second Animator played to the same poses, so both the
 * numbers and their order in the list are pinned. The later tests call the texture size and mesh
 * conversion helpers directly, and run the component that writes a coordinate for each vertex.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/render/HalfFloat.h"
#include "engine/render/MeshFilter.h"
#include "gpu_animation/VertexAttributesBaker.h"
#include "gpu_animation/VertexIdxToUv.h"
#include "tests/gpu_animation/BakeFixture.h"

namespace {

using GPUAnimationBaker::VertexAttributesBaker;
using gpu_animation_test::BakeFixture;

// Rows 0..2 of a matrix as the baker stores them.
void ExpectRowsOf(const VertexAttributesBaker::BoneAttributes& rows, const glm::mat4& m, float tolerance,
                  const std::string& where) {
  // glm stores matrices by column, so m[c][r] is row r, column c. An ASSERT in a void helper ends
  // only the helper, so after a mismatch the calling test goes on to its next entry.
  const glm::vec4* stored[3] = {&rows.BoneRow0, &rows.BoneRow1, &rows.BoneRow2};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      ASSERT_NEAR((*stored[r])[c], m[c][r], tolerance) << where << " row " << r << " column " << c;
    }
  }
}

// The heart of the bake: every recorded frame of every clip holds the animator's own skinning
// matrices of that pose, in entry f * boneCount + b, and the texture holds the same rows (to half
// precision) at texels 3e .. 3e + 2.
TEST(AnimatorBaker, BakedBoneRowsAreTheAnimatorsSkinningMatricesOfEachFrame) {
  BakeFixture bake;
  ASSERT_TRUE(bake.character->Load("Meshes/Characters/Miner.glb"));
  bake.Bake();
  ASSERT_TRUE(bake.baker->IsDone());
  const GPUAnimationBaker::GPUAnimationDataScriptableObject* asset = bake.baker->Result();
  ASSERT_NE(asset, nullptr);
  const auto& rows = bake.baker->Baker()->BoneAttributesList();
  const engine::RiggedModel& miner = *bake.character->Model();
  const int bones = miner.Rig.BoneCount();
  ASSERT_EQ(asset->BoneCount, bones);
  ASSERT_EQ(asset->GPUAnimationFrames.size(), miner.Clips.size());
  ASSERT_EQ(rows.size(), static_cast<size_t>(asset->TotalFrames) * static_cast<size_t>(bones));

  engine::Animator reference(miner.Rig);
  // The loop variable is a reference, so &clip is the address of the model's own clip and stays
  // valid after the loop.
  for (const engine::AnimationClip& clip : miner.Clips) reference.AddState(clip.Name, &clip);
  const engine::Texture2D& texture = *asset->BakedBonesMap;
  int frame = 0;
  for (size_t k = 0; k < miner.Clips.size(); ++k) {
    const engine::AnimationClip& clip = miner.Clips[k];
    const int frames = asset->GPUAnimationFrames[k].Frames;
    EXPECT_EQ(asset->GPUAnimationFrames[k].AnimationName, clip.Name);
    EXPECT_EQ(frames, static_cast<int>(clip.Duration / (1.0f / 20.0f))) << clip.Name;
    // The counter runs on across clips, so here it is the sum of the frame counts of the clips
    // before k.
    EXPECT_EQ(asset->InitialFrameOf(static_cast<int>(k)), frame);
    for (int i = 0; i < frames; ++i, ++frame) {
      // Poses are taken at i / frames of the clip: with 3 frames at 0, 1/3 and 2/3. The end itself
      // is not recorded, since a loop returns to frame 0 there. A clip of 0 frames skips this
      // loop, so nothing is divided by zero.
      reference.Play(clip.Name, static_cast<float>(i) / static_cast<float>(frames));
      for (int b = 0; b < bones; ++b) {
        const size_t entry = static_cast<size_t>(frame * bones + b);
        const glm::mat4& m = reference.SkinningMatrices()[static_cast<size_t>(b)];
        const std::string where = clip.Name + " frame " + std::to_string(i) + " bone " + std::to_string(b);
        // Tolerance 0 asks for identical floats, so the fraction above must be formed the same way
        // as in the bake. Stepping by 0.05 s instead would give other poses whenever the duration
        // is not a whole number of frames.
        ExpectRowsOf(rows[entry], m, 0.0f, where);
        for (int r = 0; r < 3; ++r) {
          const int t = static_cast<int>(entry) * 3 + r;
          const glm::vec4 texel = texture.GetTexel(t % texture.Width(), t / texture.Width());
          // The tolerance is 0.001 up to magnitude 1 and grows with the value after that. A value
          // of 40 may be off by 0.04, while half floats there are 1/32 apart and round by at most
          // 1/64.
          for (int c = 0; c < 4; ++c) {
            // Half floats keep 11 significant bits.
            ASSERT_NEAR(texel[c], m[c][r], 1e-3f * std::max(1.0f, std::fabs(m[c][r]))) << where;
          }
        }
      }
    }
  }
  EXPECT_EQ(static_cast<float>(frame), asset->TotalFrames);
  EXPECT_FLOAT_EQ(asset->FPS, 20.0f);
  // Three levels of detail, each lower one with fewer triangles, 10 units apart.
  ASSERT_EQ(asset->GPUAnimationMeshLODSettings.size(), 3u);
  for (size_t l = 0; l < 3; ++l) {
    EXPECT_FLOAT_EQ(asset->GPUAnimationMeshLODSettings[l].ThresholdDistance, 10.0f * static_cast<float>(l));
    if (l > 0) {
      EXPECT_LT(asset->GPUAnimationMeshLODSettings[l].LODMesh->Triangles().size(),
                asset->GPUAnimationMeshLODSettings[l - 1].LODMesh->Triangles().size());
    }
  }
}

// Frame counts truncate in single precision; a clip shorter than a frame records its animation
// with no rows; entries run bone by bone within a frame, frame by frame across clips.
TEST(AnimatorBaker, RecordsFramesInBakeOrderAndLogsEachClip) {
  BakeFixture bake;
  bake.character->SetModel(gpu_animation_test::MakeThreeBoneModel({0.11f, 0.16f, 0.03f, 0.33f}));
  engine::LogCapture log;
  bake.Bake();
  ASSERT_TRUE(bake.baker->IsDone());
  const VertexAttributesBaker& recorder = *bake.baker->Baker();
  const auto& frames = recorder.GPUAnimationFrames();
  ASSERT_EQ(frames.size(), 4u);
  // A frame lasts 0.05 s, so 0.11 s is 2.2 frames and gives 2, 0.16 s is 3.2 and gives 3, 0.03 s
  // is 0.6 and gives 0, and 0.33 s is 6.6 and gives 6.
  EXPECT_EQ(frames[0].Frames, 2);
  EXPECT_EQ(frames[1].Frames, 3);
  EXPECT_EQ(frames[2].Frames, 0);
  EXPECT_EQ(frames[3].Frames, 6);
  ASSERT_EQ(recorder.BoneAttributesList().size(), static_cast<size_t>((2 + 3 + 6) * 3));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "===== AnimatorBaker Begin Generate ... ====="));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "===== AnimatorBaker End Generate !! ====="));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info,
                           "[AnimatorBaker] Generate - animationClip - name: b, duration: 0.16, frames: 3"));
  // 33 entries of 3 texels each need 99 pixels; 8 x 8 = 64 is too small and 16 x 8 = 128 holds
  // them.
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[VertexAttributesBaker] pixels: 99, width: 16, height: 8"));

  // Bone 1 of frame 0 of the second animation is entry 2 * 3 + 1 = 7: the middle bone at rest.
  engine::Animator reference(bake.character->Model()->Rig);
  for (const engine::AnimationClip& clip : bake.character->Model()->Clips) reference.AddState(clip.Name, &clip);
  reference.Play("b", 0.0f);
  ExpectRowsOf(recorder.BoneAttributesList()[7], reference.SkinningMatrices()[1], 0.0f, "entry 7");
  reference.Play("b", 2.0f / 3.0f);
  // Two frames belong to the first animation and two more come before this pose in its own, so the
  // entry is (2 + 2) * 3 + 1 = 13.
  ExpectRowsOf(recorder.BoneAttributesList()[(2 + 2) * 3 + 1], reference.SkinningMatrices()[1], 0.0f, "entry 13");
  // The sum of the clip lengths is 0.63 s and includes the clip too short to give a frame. It is
  // not the 11 frames divided by the rate, which would be 0.55 s.
  EXPECT_FLOAT_EQ(bake.baker->Result()->TotalDuration, 0.11f + 0.16f + 0.03f + 0.33f);
  // One frame for each clip's first pose, one for each baked frame.
  EXPECT_GE(bake.frames, 4 + 11);
}

TEST(AnimatorBaker, WithoutClipsLogsBeginAndEndAndRecordsNothing) {
  BakeFixture bake;
  bake.character->SetModel(gpu_animation_test::MakeThreeBoneModel({}));
  engine::LogCapture log;
  bake.Bake();
  ASSERT_TRUE(bake.baker->IsDone());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "===== AnimatorBaker Begin Generate ... ====="));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "===== AnimatorBaker End Generate !! ====="));
  EXPECT_TRUE(bake.baker->Baker()->BoneAttributesList().empty());
  EXPECT_TRUE(bake.baker->Baker()->GPUAnimationFrames().empty());
}

TEST(AnimatorBaker, WithoutACharacterIsAnErrorNotACrash) {
  BakeFixture bake;  // the character loaded nothing
  engine::LogCapture log;
  bake.Bake();
  // IsDone() says that the run is over, not that it worked, so a caller has to check Result() for
  // null as well.
  EXPECT_TRUE(bake.baker->IsDone());
  EXPECT_EQ(bake.baker->Result(), nullptr);
  EXPECT_TRUE(log.ContainsSubstring("[AnimatorBaker.Generate] Character has no animated character"));
}

// A bake that is not a dry run writes its files into the assets, and only there.
TEST(AnimatorBaker, WritesItsFilesInsideTheAssetsOnly) {
  testing_support::TempDir assets;
  for (const auto& [folder, written] : {std::pair<std::string, bool>{"Baked/Strip", true}, {"../Escaped", false},
                                        {"/tmp/Escaped", false}}) {
    gpu_animation_test::BakeFixture bake;
    bake.world.assets = engine::AssetStore(assets.Path());
    bake.character->SetModel(gpu_animation_test::MakeThreeBoneModel({0.11f}));
    bake.baker->_dryRun = false;
    bake.baker->_outputFolder = folder;
    bake.baker->_outputName = "Strip";
    engine::LogCapture log;
    bake.Bake();
    // A refused folder costs only the files; the baked result is still available in memory.
    ASSERT_NE(bake.baker->Result(), nullptr);
    // Joining a path with an absolute one drops the left side, so for the third folder this is
    // /tmp/Escaped/Strip.json and the check looks outside the assets.
    const std::filesystem::path file = assets.Path() / folder / "Strip.json";
    EXPECT_EQ(std::filesystem::exists(file), written) << folder;
    if (!written) {
      EXPECT_TRUE(log.ContainsSubstring("is not a folder and name inside the assets")) << folder;
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::weakly_canonical(assets.Path() / folder / "Strip.json")));
    }
  }
}

TEST(VertexAttributesBaker, TextureSizesArePowersOfTwoWidthFirst) {
  // The size doubles in turn, width before height, until the pixels fit: 5 goes through 2 x 1 and
  // 2 x 2 to 4 x 2. An exact fit such as 64 is not enlarged, and 0 pixels still give a 1 x 1
  // texture.
  const std::pair<int, std::pair<int, int>> cases[] = {
      {1, {1, 1}}, {2, {2, 1}}, {5, {4, 2}}, {64, {8, 8}}, {65, {16, 8}}, {100, {16, 8}}, {0, {1, 1}}};
  for (const auto& [pixels, size] : cases) {
    EXPECT_EQ(VertexAttributesBaker::GetTexturePOTRect(pixels), size) << pixels << " pixels";
  }
}

TEST(VertexAttributesBaker, MeshesCarryTheFirstTwoInfluencesInSetThree) {
  engine::SkinnedMeshData mesh;
  mesh.Name = "Sample";
  mesh.Positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh.Colors = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  mesh.BoneIndices = {{4, 0, 0, 0}, {2, 5, 0, 0}, {1, 3, 7, 0}};
  mesh.BoneWeights = {{1, 0, 0, 0}, {0.7f, 0.3f, 0, 0}, {0.5f, 0.3f, 0.2f, 0}};
  mesh.Indices = {0, 1, 2};
  const auto baked = VertexAttributesBaker::CreateMeshForGPUAnimation(mesh);
  const auto& set3 = baked->UVChannel(3);
  ASSERT_EQ(set3.size(), 3u);
  // The layout is bone, weight, bone, weight. A missing second influence leaves 0, 0, which names
  // bone 0 but with no weight.
  EXPECT_EQ(set3[0], glm::vec4(4, 1, 0, 0));
  EXPECT_EQ(set3[1], glm::vec4(2, 0.7f, 5, 0.3f));
  // A third influence is dropped and the two kept share its weight, so the vertex keeps its place.
  EXPECT_FLOAT_EQ(set3[2].x, 1.0f);
  // The kept weights are divided by their sum, 0.5 + 0.3 = 0.8, which gives 0.625 and 0.375 and so
  // a total of 1 again.
  EXPECT_FLOAT_EQ(set3[2].y, 0.625f);
  EXPECT_FLOAT_EQ(set3[2].z, 3.0f);
  EXPECT_FLOAT_EQ(set3[2].w, 0.375f);
  EXPECT_EQ(baked->Colors(), mesh.Colors);
  EXPECT_EQ(baked->Vertices(), mesh.Positions);

  // Weights that add up to 0 cannot be scaled to 1, so such a vertex must raise an error that
  // names the mesh and the vertex.
  mesh.BoneWeights[1] = glm::vec4(0.0f);
  try {
    VertexAttributesBaker::CreateMeshForGPUAnimation(mesh);
    FAIL() << "a vertex without influence was baked";
  } catch (const GPUAnimationBaker::GPUAnimationDataError& e) {
    EXPECT_THAT(e.what(), testing::HasSubstr("Sample: vertex 1 has no bone influence"));
  }
}

TEST(VertexIdxToUv, EveryVertexAddressesTheCentreOfItsColumn) {
  testing_support::TestWorld world;
  engine::SceneObject& object = world.GetScene().CreateObject("Pentagon");
  engine::Mesh shared;
  shared.SetVertices(std::vector<glm::vec3>(5, glm::vec3(0.0f)));
  auto& filter = object.AddComponent<engine::MeshFilter>();
  filter.SetSharedMesh(&shared);
  object.AddComponent<GPUAnimationBaker::VertexIdxToUv>();
  world.Frames(1);
  // The coordinates go onto a mesh the filter owns, because other objects may draw the shared one.
  ASSERT_TRUE(filter.OwnsMesh());
  const auto& uvs = filter.SharedMesh()->UVChannel(2);
  ASSERT_EQ(uvs.size(), 5u);
  // Five vertices round up to 8 columns and vertex i lies at (i + 0.5) / 8, so the first is at 0.5
  // / 8 = 0.0625 and the last at 4.5 / 8 = 0.5625.
  const float expected[] = {0.0625f, 0.1875f, 0.3125f, 0.4375f, 0.5625f};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(uvs[i].x, expected[i]);
    EXPECT_EQ(uvs[i].y, 0.0f);
  }
  EXPECT_TRUE(shared.UVChannel(2).empty()) << "the shared mesh was changed";
}

}  // namespace
