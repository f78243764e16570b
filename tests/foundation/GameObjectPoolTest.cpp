/*
 * Checks a pool that clones a template a given number of times under a root object and hands out
 * the clones' components in turn. PickObject moves an index round the pool whatever state the
 * items are in; PickObjectIterate moves the same index but passes over active items, and gives
 * null when its looks run out. A pool can be built only after the template is written and the
 * component type registered. Clones and root are destroyed by separate calls, and the tests run a
 * frame before they look for the result.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Log.h"
#include "foundation/GameObjectPool.h"
#include "tests/support/TestWorld.h"

namespace {

// The pooled component; on a child of the template's root, as pop-ups carry theirs.
class PoolItem : public engine::Component {};

class GameObjectPoolTest : public ::testing::Test {
 protected:
  GameObjectPoolTest() {
    dir.Write("Prefabs/Item.json", R"({"name": "Item", "position": [1, 2, 3], "children": [
      {"name": "Body", "components": [{"type": "PoolItem"}]}]})");
    dir.Write("Prefabs/Empty.json", R"({"name": "Empty"})");
    world = std::make_unique<testing_support::TestWorld>(dir.Path());
    // The template names this component type, so it must be registered before the first pool is
    // made.
    world->registry.Register<PoolItem>("PoolItem");
  }

  Utilities::GameObjectPool<PoolItem> MakePool(int count) {
    return Utilities::GameObjectPool<PoolItem>(world->GetScene(), {"Prefabs/Item"}, count);
  }
  // Turns a picked pointer into its position, so that picks compare as plain numbers. A pointer
  // that is not in the pool, such as the null of a failed pick, gives -1.
  int IndexOf(const Utilities::GameObjectPool<PoolItem>& pool, PoolItem* item) {
    const auto& items = pool.PoolObjects();
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i] == item) return static_cast<int>(i);
    }
    return -1;
  }

  testing_support::TempDir dir;
  std::unique_ptr<testing_support::TestWorld> world;
};

TEST_F(GameObjectPoolTest, BuildsItsRootUnderTheParentAndClonesKeepTheirWorldPlacement) {
  engine::SceneObject& level = world->GetScene().CreateObject("Level");
  // The parent is moved and scaled so that local and world placement differ. A clone that took the
  // template's (1, 2, 3) as a local position would end up at (12, 4, 6) in the world.
  level.GetTransform().SetLocalPosition({10, 0, 0});
  level.GetTransform().SetLocalScale({2, 2, 2});
  std::vector<PoolItem*> created;
  Utilities::GameObjectPool<PoolItem> pool(world->GetScene(), {"Prefabs/Item"}, 3, &level.GetTransform(),
                                           [&](PoolItem& item) { created.push_back(&item); });

  engine::Transform& root = pool.RootObj().GetTransform();
  EXPECT_EQ(root.Parent(), &level.GetTransform());
  EXPECT_EQ(root.LocalPosition(), glm::vec3(0.0f));
  EXPECT_EQ(root.LocalScale(), glm::vec3(1.0f));
  EXPECT_EQ(pool.PoolNum(), 3);
  ASSERT_EQ(pool.PoolObjects().size(), 3u);
  EXPECT_EQ(created, pool.PoolObjects()) << "onCreated once per clone, in creation order";
  EXPECT_EQ(root.ChildCount(), 3);
  for (PoolItem* item : pool.PoolObjects()) {
    EXPECT_EQ(item->Object().Name(), "Body");
    // The pooled component sits on the Body child, so the clone's own root is one level up.
    engine::Transform& clone = *item->GetTransform().Parent();
    EXPECT_EQ(clone.Parent(), &root);
    const glm::vec3 p = clone.Position();
    EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p.y, 2.0f, 1e-5f);
    EXPECT_NEAR(p.z, 3.0f, 1e-5f);
    EXPECT_TRUE(item->Object().IsActiveSelf()) << "the pool does not hide clones";
  }
}

TEST_F(GameObjectPoolTest, PickObjectCyclesWhetherOrNotItemsAreInUse) {
  auto pool = MakePool(3);
  std::vector<int> order;
  // No item is deactivated here, so active ones are handed out too, and the index wraps from 2
  // back to 0.
  for (int i = 0; i < 5; ++i) order.push_back(IndexOf(pool, pool.PickObject()));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 0, 1}));

  auto empty = MakePool(0);
  EXPECT_EQ(empty.PickObject(), nullptr);
  EXPECT_EQ(empty.PickObjectIterate(), nullptr);
}

TEST_F(GameObjectPoolTest, PickObjectIterateSkipsActiveItems) {
  auto pool = MakePool(4);
  // All active: 16 looks come back to where they began (16 mod 4 = 0).
  EXPECT_EQ(pool.PickObjectIterate(), nullptr);
  // The failed search came back to index 0, so the plain pick takes item 0.
  EXPECT_EQ(IndexOf(pool, pool.PickObject()), 0);

  // Index is 1 now; item 3 is the first idle one from there, and picking goes on after it.
  pool.PoolObjects()[3]->Object().SetActive(false);
  pool.PoolObjects()[0]->Object().SetActive(false);
  // Items 1 and 2 are active and are passed over. After item 3 the index wraps to 0, where the
  // next search finds the other idle item straight away.
  EXPECT_EQ(IndexOf(pool, pool.PickObjectIterate()), 3);
  EXPECT_EQ(IndexOf(pool, pool.PickObjectIterate()), 0);
  // Fewer looks than items: only items 1 and 2, both active.
  EXPECT_EQ(pool.PickObjectIterate(2), nullptr);
  // A failed search moves the index as well: two looks took it from 1 to 3.
  EXPECT_EQ(IndexOf(pool, pool.PickObject()), 3);
}

TEST_F(GameObjectPoolTest, BatchVisitsInOrderAndDestructionGoesAtTheEndOfTheFrame) {
  auto pool = MakePool(3);
  std::vector<int> indices;
  pool.Batch([&](PoolItem& item, int index) {
    EXPECT_EQ(pool.PoolObjects()[static_cast<size_t>(index)], &item);
    indices.push_back(index);
  });
  EXPECT_EQ(indices, (std::vector<int>{0, 1, 2}));

  // The id is kept so that the scene can be asked about the root after it has been destroyed, when
  // a reference to it would no longer be valid.
  const engine::ObjectId rootId = pool.RootObj().Id();
  pool.DestroyObjects();
  world->Frames(1);
  ASSERT_NE(world->GetScene().Find(rootId), nullptr) << "the root stays";
  EXPECT_EQ(pool.RootObj().GetTransform().ChildCount(), 0);
  pool.DestroyPool();
  world->Frames(1);
  EXPECT_EQ(world->GetScene().Find(rootId), nullptr);
  // The scene held nothing besides the pool, so a count of zero shows that the clones and their
  // children went too.
  EXPECT_EQ(world->GetScene().ObjectCount(), 0u);
}

TEST_F(GameObjectPoolTest, TemplateWithoutThePooledTypeIsLoggedAndLeavesNoClone) {
  // The capture has to exist before the pool, because the errors are logged while the pool is
  // being constructed.
  engine::LogCapture log;
  Utilities::GameObjectPool<PoolItem> pool(world->GetScene(), {"Prefabs/Empty"}, 2);
  EXPECT_TRUE(pool.PoolObjects().empty());
  EXPECT_EQ(pool.RootObj().GetTransform().ChildCount(), 0);
  // One error for each of the two clones asked for: the first failure does not stop the second
  // attempt.
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 2);
  EXPECT_TRUE(log.ContainsSubstring("[GameObjectPool.SpawnObjects]"));
  EXPECT_EQ(pool.PickObject(), nullptr);
}

}  // namespace
