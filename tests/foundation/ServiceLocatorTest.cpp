/*
 * Checks ServiceLocator in its two roles: a static registry that maps a type to one object's
 * address, and a scene component of which one instance may exist. Registry tests register local
 * objects and resolve them by type, while the captured log shows which calls complain. The
 * registry outlives a single test, so the fixture clears it before and after each one.
 */
#include "foundation/ServiceLocator.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "tests/support/TestWorld.h"

namespace {

// Two unrelated types are needed to show that removing one entry leaves the other alone.
struct Alpha {
  int Value = 0;
};
struct Beta {};

class ServiceLocatorTest : public ::testing::Test {
 protected:
  void SetUp() override { Utilities::ServiceLocator::Clear(); }
  // The tests register addresses of local variables, which are gone by now, so no entry may stay
  // behind for a later test.
  void TearDown() override { Utilities::ServiceLocator::Clear(); }
  engine::LogCapture log;
};

TEST_F(ServiceLocatorTest, SecondRegistrationKeepsFirstUnlessOverridden) {
  Alpha first{1}, second{2};
  Utilities::ServiceLocator::Register(&first);
  Utilities::ServiceLocator::Register(&second);
  EXPECT_EQ(Utilities::ServiceLocator::Resolve<Alpha>(), &first);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "[ServiceLocator.Register] exists key"));

  Utilities::ServiceLocator::Register(&second, true);
  EXPECT_EQ(Utilities::ServiceLocator::Resolve<Alpha>(), &second);
  // Still the one warning from the refused registration; an explicit override logs nothing.
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1);
}

TEST_F(ServiceLocatorTest, ResolveOfAbsentRemovedOrClearedIsNull) {
  Alpha a;
  Beta b;
  EXPECT_EQ(Utilities::ServiceLocator::Resolve<Alpha>(), nullptr);
  Utilities::ServiceLocator::Register(&a);
  Utilities::ServiceLocator::Register(&b);
  Utilities::ServiceLocator::Remove<Alpha>();
  Utilities::ServiceLocator::Remove<Alpha>();  // absent: no message
  EXPECT_EQ(Utilities::ServiceLocator::Resolve<Alpha>(), nullptr);
  EXPECT_EQ(Utilities::ServiceLocator::Resolve<Beta>(), &b);
  Utilities::ServiceLocator::Clear();
  EXPECT_EQ(Utilities::ServiceLocator::Resolve<Beta>(), nullptr);
  // Resolving or removing what is not there is allowed and stays silent.
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(ServiceLocatorTest, SecondSingletonIsDestroyedAndFirstStays) {
  testing_support::TestWorld world;
  engine::Scene& scene = world.GetScene();
  auto& first = scene.CreateObject("A").AddComponent<Utilities::ServiceLocator>();
  engine::SceneObject& other = scene.CreateObject("B");
  other.AddComponent<Utilities::ServiceLocator>();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "[SingletonComponent.Awake] exists singleton instance"));
  // The error comes as soon as the second component is added, but its removal is checked after a
  // frame has run.
  world.Frames(1);
  EXPECT_EQ(other.GetComponent<Utilities::ServiceLocator>(), nullptr);
  EXPECT_EQ(Utilities::ServiceLocator::Instance(), &first);

  // The record is forgotten with its component, so it never dangles past the scene.
  scene.DestroyImmediate(first.Object());
  EXPECT_EQ(Utilities::ServiceLocator::Instance(), nullptr);
}

}  // namespace
