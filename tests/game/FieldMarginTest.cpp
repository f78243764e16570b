// The field around the camera's view must always be rock: the origin shift happens when the player
// comes within the edge limit of the field's edge, and the containers that wrap round are
// regenerated one a frame after it. If the view reaches past the edge limit, the player sees the
// empty band beyond the field and then the fresh rock popping in. Checked on every shipped level,
// for every size a digger reaches in a match, with the fastest digger's travel while the wrapped
// containers regenerate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/AssetStore.h"
#include "engine/core/Json.h"

namespace {

const engine::Json* ComponentFields(const engine::Json& object, const std::string& type) {
  for (const engine::Json& component : object["components"]) {
    if (component["type"] == type) return &component["fields"];
  }
  return nullptr;
}

const engine::Json* Child(const engine::Json& object, const std::string& name) {
  for (const engine::Json& child : object["children"]) {
    if (child.value("name", "") == name) return &child;
  }
  return nullptr;
}

TEST(FieldMarginTest, TheViewNeverReachesPastTheEdgeLimitOnAnyLevel) {
  engine::AssetStore assets(engine::DefaultAssetRoot());
  // The highest level the growth curve gives in a good match is about 12; three more for margin.
  constexpr int kHighestLevel = 15;
  constexpr float kAspect = 540.0f / 1170.0f;  // the portrait phone screen, width over height
  constexpr float kFrame = 1.0f / 60.0f;

  const engine::Json list = engine::ParseJson(assets.LoadText("Config/LevelList"), "LevelList");
  for (const engine::Json& entry : list["Levels"]) {
    const std::string name = entry.get<std::string>();
    SCOPED_TRACE(name);
    const engine::Json level = engine::ParseJson(assets.LoadText("Levels/" + name), name);

    const engine::Json* rig = Child(level, "CameraRig");
    ASSERT_TRUE(rig);
    const engine::Json* controller = ComponentFields(*rig, "CameraController");
    const engine::Json* cameraObject = Child(*rig, "Camera");
    ASSERT_TRUE(controller && cameraObject);
    const engine::Json* camera = ComponentFields(*cameraObject, "Camera");
    const float distance = std::abs((*cameraObject)["position"][2].get<float>());
    const float halfFov = (*camera)["fieldOfView"].get<float>() * 0.5f * 3.14159265f / 180.0f;

    // The fastest digger of the level, and the mine it plays in.
    float fastest = 0.0f;
    std::string mineTemplate;
    for (const engine::Json& child : level["children"]) {
      const std::string t = child.value("template", "");
      if (t.find("Prefabs/Mine/") == 0) mineTemplate = t;
      if (t.find("Prefabs/Diggers/") != 0) continue;
      const engine::Json prefab = engine::ParseJson(assets.LoadText(t), t);
      if (const engine::Json* ai = ComponentFields(prefab, "EnemyController")) {
        fastest = std::max(fastest, (*ai)["_maxSpeed"].get<float>());
      }
      const engine::Json body = engine::ParseJson(assets.LoadText("Prefabs/Diggers/Digger"), "Digger");
      const engine::Json* participant = ComponentFields(body, "Participant");
      fastest = std::max(fastest, (*participant)["_deltaMoveSpeed"][1].get<float>());
    }
    ASSERT_FALSE(mineTemplate.empty());
    const engine::Json mine = engine::ParseJson(assets.LoadText(mineTemplate), mineTemplate);
    const std::string configPath = (*ComponentFields(mine, "InfiniteMineManager"))["_mineBlockScriptableObject"]["asset"];
    const engine::Json config = engine::ParseJson(assets.LoadText(configPath), configPath);
    const float containerWidth = config["_containerInsideColNum"].get<float>() * config["_cellSize"][0].get<float>();
    const float containerHeight = config["_containerInsideRowNum"].get<float>() * config["_cellSize"][1].get<float>();
    const int limit = config["_limitEdgeContainerNum"].get<int>();
    const int cols = config["_containerColNum"].get<int>();
    const int rows = config["_containerRowNum"].get<int>();
    // A shift wraps a row and a column at most; one container regenerates a frame.
    const float regenerationTravel = fastest * kFrame * static_cast<float>(cols + rows);

    for (int digger = 1; digger <= kHighestLevel; ++digger) {
      const float rate = (*controller)["_offsetDistanceBaseWithLevel"].get<float>() +
                         static_cast<float>(digger - 1) * (*controller)["_offsetDistanceStepWithLevel"].get<float>();
      // Measured on the farthest surface drawn, the back of the rock, half a cell behind the
      // diggers' plane: the view is widest there.
      const float toBack = distance * rate + config["_cellSize"][0].get<float>() * 0.5f;
      const float halfHeight = toBack * std::tan(halfFov);
      const float halfWidth = halfHeight * kAspect;
      EXPECT_LE(halfHeight + regenerationTravel, containerHeight * static_cast<float>(limit))
          << "level " << digger << ": the view's top or bottom edge passes the edge limit";
      EXPECT_LE(halfWidth + regenerationTravel, containerWidth * static_cast<float>(limit))
          << "level " << digger << ": the view's side passes the edge limit";
    }
  }
}

}  // namespace
