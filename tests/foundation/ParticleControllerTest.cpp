/*
 * Checks ParticleController, a component that plays, stops, emits and moves the ParticleSystem on
 * its own object. The fixture writes an effect template to a temporary folder, loads it into a
 * test world and keeps the controller found on it. Tests call the controller, run frames and then
 * look at the particle system or the transform for the result. The last test uses a controller
 * with no effect beside it, where moving still works and the effect calls do nothing.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderComponents.h"
#include "foundation/EffectComponents.h"
#include "foundation/ParticleController.h"
#include "tests/support/TestWorld.h"

namespace {

using Utilities::ParticleController;

// A broken-block effect: a burst at the start of each run, out of a small sphere.
class ParticleControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The controller is listed before the system it needs, so finding it can't depend on the order
    // of the components. With no steady rate and a burst of 6 at time 0, a run that has just begun
    // holds exactly 6 particles. Start speed 0 keeps them within the 0.5 radius.
    dir.Write("Prefabs/Effect.json", R"({"name": "Effect", "components": [
      {"type": "ParticleController"},
      {"type": "ParticleSystem", "fields": {"playOnAwake": false, "duration": 1, "rateOverTime": 0,
        "bursts": [{"time": 0, "count": 6}], "startLifetime": 3, "startSpeed": 0, "shapeRadius": 0.5}}]})");
    world = std::make_unique<testing_support::TestWorld>(dir.Path());
    // Both sets of component types have to be registered before the template that names them is
    // instantiated.
    engine::RegisterRenderComponents(world->registry);
    Utilities::RegisterEffectComponents(world->registry);
    world->Frames(1);
    controller = world->GetScene().Instantiate("Prefabs/Effect").GetComponent<ParticleController>();
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(controller->IsValid()) << "the effect is found on waking, whatever the component order";
  }

  // Declared before the world, so the folder is destroyed after the world that was given its path.
  testing_support::TempDir dir;
  std::unique_ptr<testing_support::TestWorld> world;
  ParticleController* controller = nullptr;
};

TEST_F(ParticleControllerTest, PlayAtAPointClearsARunningEffectAndStartsItThere) {
  controller->Play({0, 0, 0});
  world->Frames(2);
  engine::ParticleSystem& ps = *controller->GetParticleSystem();
  ASSERT_EQ(ps.ParticleCount(), 6);
  // Lets the first run get well under way, so that the next Play has live particles to clear.
  world->Frames(30);
  ASSERT_TRUE(controller->IsPlaying());

  controller->Play({20, 5, 0});
  EXPECT_EQ(ps.ParticleCount(), 0) << "live particles are cleared at once";
  EXPECT_EQ(ps.PlaybackTime(), 0.0f);
  EXPECT_TRUE(controller->IsPlaying());
  EXPECT_EQ(controller->GetTransform().Position(), glm::vec3(20, 5, 0));
  // Play just resets the system; the burst comes with the next frame, so the count goes 6, 0, 6.
  world->Frames(1);
  ASSERT_EQ(ps.ParticleCount(), 6) << "the run starts again with its first burst";
  for (const engine::Particle& p : ps.Particles()) {
    EXPECT_LE(glm::distance(ps.WorldPosition(p), glm::vec3(20, 5, 0)), 0.5f + 1e-4f);
  }
}

TEST_F(ParticleControllerTest, OnUpdatePlayingRunsEachFrameOnlyWhilePlaying) {
  int calls = 0;
  controller->OnUpdatePlaying = [&] { ++calls; };
  world->Frames(3);
  EXPECT_EQ(calls, 0);
  controller->Play();
  world->Frames(4);
  // One call for each of the four frames played. The three frames before Play and the three after
  // Stop add none.
  EXPECT_EQ(calls, 4);
  controller->Stop();
  EXPECT_FALSE(controller->IsPlaying());
  world->Frames(3);
  EXPECT_EQ(calls, 4);
}

TEST_F(ParticleControllerTest, EmitAndStartColorReachTheEffect) {
  controller->SetStartColor({0, 1, 0, 1});
  engine::EmitParams params;
  params.Position = glm::vec3(0, 0, 0);
  params.StartColor = engine::Color(1, 0, 0, 1);
  controller->Emit(params, 2);
  // Empty parameters fall back on the start colour set above, while the first call's own red wins
  // over it. That puts red at index 0 and 1 and green at index 2.
  controller->Emit({}, 1);
  engine::ParticleSystem& ps = *controller->GetParticleSystem();
  ASSERT_EQ(ps.ParticleCount(), 3);
  EXPECT_EQ(ps.Particles()[0].StartColor, engine::Color(1, 0, 0, 1));
  EXPECT_EQ(ps.Particles()[2].StartColor, engine::Color(0, 1, 0, 1));
}

TEST_F(ParticleControllerTest, MovesAndScalesInWorldTermsUnderATransformedParent) {
  engine::SceneObject& parent = world->GetScene().CreateObject("Parent");
  parent.GetTransform().SetLocalScale({2, 4, 0.5f});
  parent.GetTransform().SetLocalEulerAngles({0, 90, 0});
  // Passing false keeps the local values, so the parent's scale and turn now act on the effect.
  controller->GetTransform().SetParent(&parent.GetTransform(), false);

  controller->SetScale(3.0f);
  const glm::mat4 m = controller->GetTransform().LocalToWorldMatrix();
  // The length of a matrix column is the world scale along that axis. To reach 3 on each one, the
  // parent's 2, 4 and 0.5 have to be divided out.
  for (int axis = 0; axis < 3; ++axis) EXPECT_NEAR(glm::length(glm::vec3(m[axis])), 3.0f, 1e-4f) << axis;

  controller->SetPosition({1, 2, 3});
  // The offset is along the world's x axis, so x goes from 1 to 2 in spite of the parent's quarter
  // turn and scale.
  controller->OffsetPosition({1, 0, 0});
  const glm::vec3 p = controller->GetTransform().Position();
  EXPECT_NEAR(p.x, 2.0f, 1e-4f);
  EXPECT_NEAR(p.y, 2.0f, 1e-4f);
  EXPECT_NEAR(p.z, 3.0f, 1e-4f);
  const glm::vec3 local = controller->GetTransform().LocalPosition();
  // This one adds to the local position as it is, with no conversion through the parent.
  controller->OffsetLocalPosition({0, 1, 0});
  EXPECT_EQ(controller->GetTransform().LocalPosition(), local + glm::vec3(0, 1, 0));
}

TEST(ParticleControllerWithoutEffectTest, IsInvalidAndIgnoresEffectCalls) {
  testing_support::TestWorld world;
  auto& controller = world.GetScene().CreateObject("Bare").AddComponent<ParticleController>();
  int calls = 0;
  controller.OnUpdatePlaying = [&] { ++calls; };
  EXPECT_FALSE(controller.IsValid());
  controller.Play({4, 0, 0});
  controller.Emit({}, 3);
  controller.SetStartColor({1, 1, 1, 1});
  controller.Stop();
  world.Frames(2);
  EXPECT_FALSE(controller.IsPlaying());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(controller.GetTransform().Position(), glm::vec3(4, 0, 0)) << "moving needs no effect";
}

}  // namespace
