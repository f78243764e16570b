#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>
#include <string>

#include "engine/core/Log.h"
#include "engine/physics3d/BoxCollider.h"
#include "engine/physics3d/Physics3DWorld.h"
#include "engine/physics3d/Rigidbody.h"
#include "tests/voxel/VoxelFixture.h"
#include "voxel/Bullet.h"
#include "voxel/CollisionEventHandlersBroadcast.h"
#include "voxel/DestructibleVoxelParts.h"

namespace voxel_test {
namespace {

using MeshVoxelization::Bullet;
using MeshVoxelization::DestructibleVoxelParts;

class BulletTest : public VoxelWorld {
 protected:
  BulletTest() { engine::Physics3DWorld::Of(Scene()).SetGravity(glm::vec3(0.0f)); }

  // A prop of ten parts in a row along z, each a 0.2 box, tagged "Parts", at the origin.
  engine::SceneObject& Prop() {
    std::vector<PartShape> parts = Parts("P", 10);
    Json model =
        StaticModel("Prop", parts, Json{{"_destructibleVoxelPartsAttributes", {{"TagName", "Parts"}}}});
    for (size_t i = 0; i < model["children"].size(); ++i) {
      Json& part = model["children"][i];
      part["position"] = {0.0, 0.0, 0.25 * static_cast<double>(i)};
      part["components"].push_back(Json{{"type", "BoxCollider"}, {"fields", {{"_size", {0.2, 0.2, 0.2}}}}});
    }
    WriteModel("Prop", model);
    return Load("Prop");
  }

  // A bullet whose trigger (0.1 box on a kinematic body) sits at `position`.
  Bullet& Shoot(const glm::vec3& position, float damage) {
    dir.Write("Bullet.json",
              engine::DumpJson(
                  Json{{"name", "Bullet"},
                       {"components",
                        Json::array({Json{{"type", "Rigidbody"}, {"fields", {{"_isKinematic", true}}}},
                                     Json{{"type", "BoxCollider"},
                                          {"fields", {{"_isTrigger", true}, {"_size", {0.1, 0.1, 0.1}}}}},
                                     Json{{"type", "CollisionEventHandlersBroadcast"}},
                                     Json{{"type", "Bullet"}, {"fields", {{"_partsTagName", "Parts"}}}}})}}));
    engine::SceneObject& obj = Scene().Instantiate("Bullet");
    obj.GetTransform().SetPosition(position);
    Bullet& bullet = *obj.GetComponent<Bullet>();
    bullet.SetDamageValue(damage);
    return bullet;
  }
};

TEST_F(BulletTest, ClosestPointOnATurnedScaledBox) {
  engine::SceneObject& obj = Scene().CreateObject("Box");
  obj.GetTransform().SetPosition({1.0f, 2.0f, 3.0f});
  obj.GetTransform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  obj.GetTransform().SetLocalScale(glm::vec3(2.0f));
  auto& box = obj.AddComponent<engine::BoxCollider>();
  box.SetSize({1.0f, 0.5f, 2.0f});
  // Turned a quarter about y: the local z extent (2 × 2 / 2) lies along world x, local x along z.
  struct Case {
    glm::vec3 Point, Expected;
  };
  for (const Case& c : {Case{{10, 2, 3}, {3, 2, 3}}, Case{{1, 10, 3}, {1, 2.5f, 3}},
                        Case{{1, 2, -9}, {1, 2, 2}}, Case{{1.5f, 2.1f, 3.2f}, {1.5f, 2.1f, 3.2f}}}) {
    const glm::vec3 p = MeshVoxelization::ClosestPointOnCollider(box, c.Point);
    EXPECT_NEAR(p.x, c.Expected.x, 1e-4f);
    EXPECT_NEAR(p.y, c.Expected.y, 1e-4f);
    EXPECT_NEAR(p.z, c.Expected.z, 1e-4f);
  }
}

// A light bullet only hurts the part it meets; a heavy one breaks it off and blows it away from
// where it hit (the part's face nearest the bullet: below it, so the piece flies up).
TEST_F(BulletTest, BlastDamagesAndBlowsAwayABrokenPart) {
  engine::SceneObject& prop = Prop();
  DestructibleVoxelParts& p0 = PartAt(prop, "P0");
  DestructibleVoxelParts& p5 = PartAt(prop, "P5");
  Shoot({0.0f, -0.12f, 0.0f}, 30.0f);
  world->Frames(3);
  EXPECT_FLOAT_EQ(p0.HitPoint(), 70.0f);
  EXPECT_EQ(p0.Rigidbody(), nullptr);
  EXPECT_FLOAT_EQ(PartAt(prop, "P1").HitPoint(), 100.0f);

  Shoot({0.0f, -0.12f, 1.25f}, 150.0f);
  world->Frames(4);
  ASSERT_TRUE(p5.IsDestructed());
  ASSERT_NE(p5.Rigidbody(), nullptr);
  const glm::vec3 v = p5.Rigidbody()->Velocity();
  EXPECT_GT(v.y, 1.0f);
  EXPECT_LT(std::abs(v.x), 0.05f * v.y);
  EXPECT_LT(std::abs(v.z), 0.05f * v.y);
  EXPECT_FLOAT_EQ(PartAt(prop, "P4").HitPoint(), 100.0f);
}

TEST_F(BulletTest, UntaggedThingsAreLeftAlone) {
  engine::SceneObject& prop = Prop();
  for (int i = 0; i < 10; ++i) PartAt(prop, "P" + std::to_string(i)).Object().SetTag("Other");
  Shoot({0.0f, -0.12f, 0.0f}, 30.0f);
  world->Frames(3);
  EXPECT_FLOAT_EQ(PartAt(prop, "P0").HitPoint(), 100.0f);
}

// A bullet that would heal, or blast a negative radius, is refused when read; one without a relay
// is made but said never to hit. Each message names the file and the field.
TEST_F(BulletTest, BadBulletTemplatesAreReported) {
  struct Case {
    const char* Name;
    Json Fields;
    bool Relay;
    bool Refused;
    const char* Says;
  };
  const Case cases[] = {
      {"Healing", {{"_damageValue", -5}}, true, true, "field '_damageValue': must lie in [0, "},
      {"Inside", {{"_explosionRadius", -1}}, true, true, "field '_explosionRadius': must lie in [0, "},
      {"Deaf", Json::object(), false, false,
       "field '_collisionEventHandlersBroadcast': no relay on the bullet"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Json components = Json::array({Json{{"type", "Rigidbody"}, {"fields", {{"_isKinematic", true}}}},
                                   Json{{"type", "BoxCollider"}, {"fields", {{"_isTrigger", true}}}}});
    if (c.Relay) components.push_back(Json{{"type", "CollisionEventHandlersBroadcast"}});
    components.push_back(Json{{"type", "Bullet"}, {"fields", c.Fields}});
    const std::string path = std::string("Bullets/") + c.Name;
    dir.Write(path + ".json", engine::DumpJson(Json{{"name", c.Name}, {"components", components}}));
    engine::LogCapture log;
    std::string said;
    try {
      Scene().Instantiate(path);
      for (const std::string& m : log.Messages()) said += m + "\n";
      EXPECT_FALSE(c.Refused) << "accepted";
    } catch (const engine::TemplateError& e) {
      EXPECT_TRUE(c.Refused) << e.what();
      said = e.what();
    }
    EXPECT_NE(said.find(path + ".json"), std::string::npos) << said;
    EXPECT_NE(said.find(c.Says), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace voxel_test
