/*
 * Drives particle systems through whole frames of a test world and checks how many particles live,
 * where they are, how old they are and how many random numbers they cost. Most checks work on one
 * system that is configured, told to play or emit, and moved forward by running frames before
 * being queried. Reading the particles is itself a step: it brings them up to the current time and
 * makes any draws they need, while asking for the count or the playing state draws nothing.
 * Generator state is therefore compared through copies, so that a check does not advance what it
 * measures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <glm/geometric.hpp>
#include <span>
#include <vector>

#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/FieldReader.h"
#include "tests/support/TestWorld.h"

namespace {

using engine::ParticleSystem;

// A world whose first (zero-length) frame has run, so every later frame is 1/60 s.
class ParticleSystemTest : public ::testing::Test {
 protected:
  // Playing on awake is turned off so that time and emission start where the test calls Play or
  // Emit, not on the first frame after creation.
  ParticleSystem& Make(const char* name = "Effect", engine::Transform* parent = nullptr) {
    ParticleSystem& ps = world.GetScene().CreateObject(name, parent).AddComponent<ParticleSystem>();
    ps.SetPlayOnAwake(false);
    return ps;
  }
  void SetUp() override { world.Frames(1); }
  // Adding a half before the cast rounds to the nearest frame, so a product a hair below a whole
  // number does not lose one: 0.6 s gives 36.5, cut to 36 frames. Meant for non-negative times.
  void Seconds(double s) { world.Frames(static_cast<int>(s * 60.0 + 0.5)); }

  testing_support::TestWorld world;
};

TEST_F(ParticleSystemTest, RateOverTimeKeepsLifetimeTimesRateAliveAndStopLetsThemDie) {
  ParticleSystem& ps = Make();
  ps.SetRateOverTime(30.0f);
  ps.SetStartLifetime(0.5f);
  ps.Play();
  Seconds(2.0);
  // 30 per second living 0.5 s each: about 15 at any moment, once the first ones started dying.
  EXPECT_GE(ps.ParticleCount(), 14);
  EXPECT_LE(ps.ParticleCount(), 16);
  EXPECT_TRUE(ps.IsPlaying());

  ps.Stop();
  EXPECT_FALSE(ps.IsPlaying());
  EXPECT_GT(ps.ParticleCount(), 0) << "stopping emission leaves the living";
  // 36 frames outlast the 30 of a 0.5 s lifetime, so even a particle born on the last frame before
  // Stop is gone.
  Seconds(0.6);
  EXPECT_EQ(ps.ParticleCount(), 0);
  EXPECT_FALSE(ps.IsAlive());

  ps.Play();
  ps.Stop(true, engine::ParticleStopBehavior::StopEmittingAndClear);
  EXPECT_EQ(ps.ParticleCount(), 0);
}

TEST_F(ParticleSystemTest, NonLoopingBurstPlaysOnceAndStopsAtTheEndOfItsDuration) {
  ParticleSystem& ps = Make();
  ps.SetLooping(false);
  ps.SetDuration(1.0f);
  ps.SetRateOverTime(0.0f);
  ps.SetBursts({{0.0f, 5}, {0.5f, 2}});
  ps.SetStartLifetime(0.3f);
  ps.Play();
  world.Frames(1);
  EXPECT_EQ(ps.ParticleCount(), 5);
  Seconds(0.55);  // 0.58 s in
  EXPECT_EQ(ps.ParticleCount(), 2) << "the first burst died at 0.3 s, the second came at 0.5 s";
  EXPECT_TRUE(ps.IsPlaying());
  Seconds(0.5);  // 1.08 s in
  EXPECT_EQ(ps.ParticleCount(), 0);
  EXPECT_FALSE(ps.IsPlaying()) << "past its duration with nothing left alive";
  Seconds(1.0);
  EXPECT_EQ(ps.ParticleCount(), 0) << "no second run";
}

TEST_F(ParticleSystemTest, LoopingBurstRepeatsEveryDuration) {
  ParticleSystem& ps = Make();
  ps.SetDuration(0.5f);
  ps.SetRateOverTime(0.0f);
  ps.SetBursts({{0.0f, 3}});
  // Ten seconds outlasts the test, so nothing dies and the count equals the births: three runs of
  // three make 9. Looping is not set here; the test relies on its default.
  ps.SetStartLifetime(10.0f);
  ps.Play();
  Seconds(1.2);  // runs start at 0, 0.5 and 1.0
  EXPECT_EQ(ps.ParticleCount(), 9);
}

TEST_F(ParticleSystemTest, SimulateWithRestartClearsAndRewindsThenPlayStartsAfresh) {
  ParticleSystem& ps = Make();
  ps.SetRateOverTime(0.0f);
  ps.SetBursts({{0.0f, 4}});
  ps.SetDuration(10.0f);
  ps.Play();
  Seconds(1.0);
  ASSERT_EQ(ps.ParticleCount(), 4);
  EXPECT_GT(ps.PlaybackTime(), 0.9f);

  // A restart with a zero step only clears and rewinds. It also leaves the system paused, so Play
  // is needed before frames count again.
  ps.Simulate(0.0f, true, true);
  EXPECT_EQ(ps.ParticleCount(), 0);
  EXPECT_EQ(ps.PlaybackTime(), 0.0f);
  EXPECT_TRUE(ps.IsPaused());
  ps.Play();
  EXPECT_TRUE(ps.IsPlaying());
  world.Frames(1);
  EXPECT_EQ(ps.ParticleCount(), 4) << "the burst at 0 fires again";

  // Fast-forwarding emits too, and waits paused.
  ps.Simulate(0.0f);
  ps.SetRateOverTime(10.0f);
  // One second at 10 per second adds ten births. It stays inside the 10 s duration, so no second
  // run adds another burst to the four.
  ps.Simulate(1.0f, true, false);
  EXPECT_EQ(ps.ParticleCount(), 10 + 4);
  world.Frames(10);
  EXPECT_EQ(ps.ParticleCount(), 14) << "paused: nothing is emitted or ages";
}

TEST_F(ParticleSystemTest, EmitOverridesAndShapeRadius) {
  ParticleSystem& ps = Make();
  // Moving the object away from the origin shows that stored positions are local: the distances
  // below are measured from the effect's own centre, not from x = 10.
  ps.GetTransform().SetPosition({10, 0, 0});
  ps.SetStartSpeed(0.0f);
  ps.SetStartColor({1, 1, 1, 1});
  ps.SetShapeRadius(2.0f);

  ps.SetShape(engine::ParticleShape::Sphere);
  ps.Emit(200);
  for (const engine::Particle& p : ps.Particles()) {
    EXPECT_LE(glm::length(p.Position), 2.0f + 1e-5f);
    EXPECT_EQ(p.StartColor, engine::Color(1, 1, 1, 1));
  }
  // Not all in one spot: the sphere is filled, not just its centre.
  float farthest = 0.0f;
  for (const engine::Particle& p : ps.Particles()) farthest = std::max(farthest, glm::length(p.Position));
  EXPECT_GT(farthest, 1.5f);

  ps.Clear();
  ps.SetShape(engine::ParticleShape::Circle);
  ps.Emit(100);
  for (const engine::Particle& p : ps.Particles()) {
    EXPECT_EQ(p.Position.z, 0.0f);
    EXPECT_LE(glm::length(p.Position), 2.0f + 1e-5f);
  }

  ps.Clear();
  // Values set here replace the system's own for this call: the position bypasses the circle's
  // sampling, and the color and lifetime are taken exactly.
  engine::EmitParams params;
  params.Position = glm::vec3(0, 1, 0);
  params.StartColor = engine::Color(1, 0, 0, 0.5f);
  params.StartLifetime = 2.0f;
  ps.Emit(params, 3);
  ASSERT_EQ(ps.ParticleCount(), 3);
  for (const engine::Particle& p : ps.Particles()) {
    EXPECT_EQ(p.Position, glm::vec3(0, 1, 0));
    EXPECT_EQ(p.StartColor, engine::Color(1, 0, 0, 0.5f));
    EXPECT_EQ(p.Lifetime, 2.0f);
    EXPECT_EQ(ps.WorldPosition(p), glm::vec3(10, 1, 0));
  }
  // The cap counts the living as well as the new: with three alive, a request for ten has room for
  // two.
  ps.SetMaxParticles(5);
  ps.Emit(10);
  EXPECT_EQ(ps.ParticleCount(), 5);
}

TEST_F(ParticleSystemTest, LocalParticlesFollowTheTransformWorldOnesStay) {
  ParticleSystem& local = Make("Local");
  ParticleSystem& worldSpace = Make("World");
  worldSpace.SetSimulationSpace(engine::ParticleSimulationSpace::World);
  // Each particle is born before its object moves, which is what separates the two spaces. The
  // local one is resolved through the transform as it stands when asked, the world one keeps its
  // place of birth.
  for (ParticleSystem* ps : {&local, &worldSpace}) {
    ps->SetShape(engine::ParticleShape::Point);
    ps->SetStartSpeed(0.0f);
    ps->Emit(1);
    ps->GetTransform().SetPosition({0, 5, 0});
  }
  EXPECT_EQ(local.WorldPosition(local.Particles()[0]), glm::vec3(0, 5, 0));
  EXPECT_EQ(worldSpace.WorldPosition(worldSpace.Particles()[0]), glm::vec3(0, 0, 0));
}

TEST_F(ParticleSystemTest, ChildrenFollowPlayAndStopUnlessToldNot) {
  ParticleSystem& parent = Make("Parent");
  ParticleSystem& child = Make("Child", &parent.GetTransform());
  parent.Play();
  EXPECT_TRUE(child.IsPlaying());
  parent.Stop(false);
  EXPECT_TRUE(child.IsPlaying());
  // The parent is already stopped by the call above, yet the second Stop must still reach the
  // child.
  parent.Stop();
  EXPECT_FALSE(child.IsPlaying());
  parent.Play(false);
  EXPECT_FALSE(child.IsPlaying());
}

// Point-shaped effects draw nothing at random, so two of them can be compared particle for particle.
ParticleSystem& MakePointEffect(testing_support::TestWorld& world, const char* name) {
  ParticleSystem& ps = world.GetScene().CreateObject(name).AddComponent<ParticleSystem>();
  ps.SetPlayOnAwake(false);
  ps.SetShape(engine::ParticleShape::Point);
  ps.SetStartSpeed(2.0f);
  ps.SetGravityModifier(1.0f);
  ps.SetStartLifetime(0.9f);
  // Neither a birth of the rate nor the burst falls on a frame's end, where rounding decides.
  ps.SetRateOverTime(7.3f);
  // A run lasts 42.6 frames, so the 100 frames compared below cross the end of a run twice, both
  // times in mid-frame.
  ps.SetDuration(0.71f);
  ps.SetBursts({{0.21f, 3}});
  return ps;
}

// One system is brought up to date every frame, the other in a single catch-up over 100 frames.
// Agreement means the result does not depend on when somebody looks.
TEST_F(ParticleSystemTest, LookingOnceGivesWhatLookingEveryFrameGivesInClosedForm) {
  ParticleSystem& watched = MakePointEffect(world, "Watched");
  ParticleSystem& unwatched = MakePointEffect(world, "Unwatched");
  watched.Play();
  unwatched.Play();
  for (int frame = 0; frame < 100; ++frame) {
    world.Frames(1);
    (void)watched.Particles();
  }
  // The same particles, not necessarily in the same order: a long catch-up schedules a stretch's
  // rate births before its bursts.
  auto sorted = [](std::span<const engine::Particle> in) {
    std::vector<engine::Particle> out(in.begin(), in.end());
    // Particles of one burst share an age and the sort may swap them. That is harmless here,
    // because point-shaped births of equal age have equal positions too.
    std::sort(out.begin(), out.end(), [](const auto& x, const auto& y) { return x.Age < y.Age; });
    return out;
  };
  const auto a = sorted(watched.Particles());
  const auto b = sorted(unwatched.Particles());
  ASSERT_GT(a.size(), 5u);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_NEAR(a[i].Age, b[i].Age, 1e-5f) << i;
    EXPECT_NEAR(glm::length(a[i].Position - b[i].Position), 0.0f, 1e-4f) << i;
    // Straight out along the effect's forward, falling under gravity: exact, not stepped.
    const float age = a[i].Age;
    EXPECT_NEAR(a[i].Position.z, 2.0f * age, 1e-4f) << i;
    // At age 0.5 this gives y = -1.226 and z = 1. Adding up velocity frame by frame would be off
    // by about 0.07 near the end of a lifetime, far beyond the tolerance.
    EXPECT_NEAR(a[i].Position.y, -0.5f * 9.81f * age * age, 1e-4f) << i;
    EXPECT_NEAR(a[i].Velocity.y, -9.81f * age, 1e-4f) << i;
    EXPECT_LT(age, 0.9f) << "past its lifetime";
  }
  // Births land on the ends of frames, as stepping placed them.
  for (const engine::Particle& p : a) {
    const float frames = p.Age * 60.0f;
    EXPECT_NEAR(frames, std::round(frames), 1e-3f);
  }
}

TEST_F(ParticleSystemTest, ALongUnwatchedRunDrawsOnlyTheBirthsStillAlive) {
  ParticleSystem& ps = Make();
  ps.SetShape(engine::ParticleShape::Circle);  // two draws a birth
  ps.SetRateOverTime(30.0f);
  ps.SetStartLifetime(0.5f);
  ps.Play();
  // A copy marks the generator's position before any birth is drawn; the original goes on being
  // used by the effect.
  engine::Random before = world.runtime.EffectsRng;
  Seconds(60.0);
  EXPECT_TRUE(ps.IsPlaying());
  const int alive = ps.ParticleCount();
  EXPECT_GE(alive, 14);
  EXPECT_LE(alive, 16);
  // Equal next values from two copies show that the generator has not moved, and drawing from
  // temporaries keeps it so for the comparison below.
  EXPECT_EQ(engine::Random(world.runtime.EffectsRng).NextUInt(), engine::Random(before).NextUInt())
      << "asking whether it plays and how many live draws nothing";
  (void)ps.Particles();
  // Two draws per survivor, so 15 alive means 30 steps. Drawing each of the roughly 1800 births of
  // the minute would have taken about 3600.
  for (int i = 0; i < 2 * alive; ++i) before.NextUInt();
  EXPECT_EQ(engine::Random(world.runtime.EffectsRng).NextUInt(), before.NextUInt())
      << "the births still alive are drawn, none of the dead";
  float oldest = 0.0f;
  for (const engine::Particle& p : ps.Particles()) oldest = std::max(oldest, p.Age);
  EXPECT_GT(oldest, 0.4f) << "the births of the last lifetime keep the ages they would have had";
}

TEST_F(ParticleSystemTest, TimeCountsOnlyWhileActiveEnabledAndNotPaused) {
  ParticleSystem& ps = Make();
  ps.SetShape(engine::ParticleShape::Point);
  ps.SetStartSpeed(1.0f);
  ps.SetStartLifetime(100.0f);
  ps.SetRateOverTime(0.0f);
  // Emitted without Play: the particle ages all the same, so the first second counts.
  ps.Emit(1);
  Seconds(1.0);
  ps.Object().SetActive(false);
  Seconds(1.0);
  ps.Object().SetActive(true);
  Seconds(0.5);
  ps.Pause();
  Seconds(1.0);
  EXPECT_TRUE(ps.IsPaused());
  ps.SetEnabled(false);
  // Play lifts the pause, but the component is still disabled, so the next second does not count.
  // Time resumes only when it is enabled again.
  ps.Play();
  Seconds(1.0);
  ps.SetEnabled(true);
  Seconds(0.5);
  ASSERT_EQ(ps.ParticleCount(), 1);
  EXPECT_NEAR(ps.Particles()[0].Age, 2.0f, 1e-4f) << "1 + 0.5 + 0.5 s counted of 5";
  EXPECT_NEAR(ps.Particles()[0].Position.z, 2.0f, 1e-4f);
}

TEST_F(ParticleSystemTest, PlayingEndsWhenTheLastParticleDiesWithoutDrawingAny) {
  ParticleSystem& ps = Make();
  ps.SetLooping(false);
  // The run ends after 15 frames while the burst lives until frame 36, so IsPlaying has to wait
  // for the last death rather than for the duration.
  ps.SetDuration(0.25f);
  ps.SetRateOverTime(0.0f);
  ps.SetBursts({{0.09f, 8}});
  ps.SetStartLifetime(0.5f);
  const engine::Random before = world.runtime.EffectsRng;
  ps.Play();
  int framesPlaying = 0;
  // The limit of 600 frames turns a system that never finishes into a failed count instead of an
  // endless loop.
  while (ps.IsPlaying() && framesPlaying < 600) {
    world.Frames(1);
    ++framesPlaying;
  }
  // The burst is born at the end of the frame holding 0.09 s (frame 6) and lives 0.5 s (30 frames).
  EXPECT_EQ(framesPlaying, 36);
  EXPECT_FALSE(ps.IsAlive());
  EXPECT_EQ(engine::Random(world.runtime.EffectsRng).NextUInt(), engine::Random(before).NextUInt())
      << "no particle was drawn: nobody looked at them";
  EXPECT_EQ(world.GetScene().UpdateCount(), 0u) << "effects are not in the update walk";
}

TEST(ParticleSystemDeterminismTest, SameSeedSameParticles) {
  auto run = [](std::uint64_t seed) {
    testing_support::TestWorld world;
    world.random.Seed(seed);
    // The effects generator is derived from the world's generator, so this must follow Seed for
    // the seed to reach the particles.
    world.runtime.EffectsRng = engine::EffectsGeneratorOf(world.random);
    auto& ps = world.GetScene().CreateObject("fx").AddComponent<ParticleSystem>();
    ps.SetRateOverTime(50.0f);
    world.Frames(30);
    std::vector<glm::vec3> positions;
    for (const engine::Particle& p : ps.Particles()) positions.push_back(p.Position);
    return positions;
  };
  const auto a = run(7);
  ASSERT_FALSE(a.empty()) << "PlayOnAwake plays a new effect";
  EXPECT_EQ(a, run(7));
  EXPECT_NE(a, run(8));
}

TEST(ParticleSystemDeterminismTest, EffectsTakeNoDrawFromTheRunsGenerator) {
  testing_support::TestWorld world;
  // A copy taken before the effect exists; if the effect drew from the run's generator, the two
  // would give different next values.
  engine::Random untouched = world.random;
  auto& ps = world.GetScene().CreateObject("fx").AddComponent<ParticleSystem>();
  ps.SetRateOverTime(50.0f);
  world.Frames(30);
  ps.Emit(20);
  ASSERT_GT(ps.ParticleCount(), 20);
  EXPECT_EQ(world.random.NextUInt(), untouched.NextUInt());
  EXPECT_NE(world.runtime.EffectsRng.NextUInt(), untouched.NextUInt()) << "the two sequences differ";
}

TEST(ParticleSystemTemplateTest, ReadsFieldsAndRejectsUnknownShape) {
  // Declared before the world that reads from it, so the directory object is destroyed after the
  // world.
  testing_support::TempDir dir;
  dir.Write("Fx.json", R"({"name": "Fx", "components": [{"type": "ParticleSystem", "fields": {
    "duration": 2, "looping": false, "playOnAwake": false, "startLifetime": 0.5, "startSpeed": 3,
    "startSize": 0.2, "startColor": [1, 0, 0, 1], "gravityModifier": 1, "maxParticles": 50,
    "simulationSpace": "World", "rateOverTime": 0, "bursts": [{"time": 0.1, "count": 7}],
    "shape": "Circle", "shapeRadius": 0.25}}]})");
  dir.Write("Bad.json",
            R"({"name": "Bad", "components": [{"type": "ParticleSystem", "fields": {"shape": "Cone"}}]})");
  testing_support::TestWorld world(dir.Path());
  // Must come before Instantiate, which needs the registry to turn the type name in the template
  // into a component.
  engine::RegisterRenderComponents(world.registry);
  auto* ps = world.GetScene().Instantiate("Fx").GetComponent<ParticleSystem>();
  ASSERT_NE(ps, nullptr);
  EXPECT_EQ(ps->Duration(), 2.0f);
  EXPECT_FALSE(ps->Looping());
  EXPECT_EQ(ps->StartColor(), engine::Color(1, 0, 0, 1));
  EXPECT_EQ(ps->SimulationSpace(), engine::ParticleSimulationSpace::World);
  EXPECT_EQ(ps->Shape(), engine::ParticleShape::Circle);
  EXPECT_EQ(ps->MaxParticles(), 50);
  ASSERT_EQ(ps->Bursts().size(), 1u);
  EXPECT_EQ(ps->Bursts()[0].Count, 7);
  world.Frames(10);
  EXPECT_FALSE(ps->IsPlaying()) << "playOnAwake false";
  // The bad template does no harm while it merely lies in the directory, as the first one loads
  // beside it. The unknown shape is refused on instantiation instead of falling back to a default.
  EXPECT_THROW(world.GetScene().Instantiate("Bad"), engine::TemplateError);
}

}  // namespace
