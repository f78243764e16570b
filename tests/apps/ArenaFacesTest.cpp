// The faces of the arena's fighters, as a player sees them: every fighter carries its side's head
// block, showing the default face and turned to the camera (the camera looks at one side's backs);
// in the fight, hits show on the faces and a head knocked off shows the dead face.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <set>
#include <string>

#include "apps/borehole/ComponentTypes.h"
#include "apps/borehole/VoxelArena.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "tests/support/TestWorld.h"
#include "voxel/Character.h"
#include "voxel/DestructibleVoxelProxyBlockHead.h"
#include "voxel/FacialExpressionController.h"

namespace {

std::string ShownFace(const MeshVoxelization::FacialExpressionController& face) {
  const engine::Transform& quad = *face.GetTransform().Find("Block")->Find("Face");
  const engine::Texture2D* shown =
      quad.Object().GetComponent<engine::MeshRenderer>()->SharedMaterial(0)->GetTexture("_BaseMap");
  return shown ? shown->Name() : "(none)";
}

TEST(ArenaFacesTest, EveryFighterShowsItsFaceToTheCameraAndItsHitsAndDeath) {
  testing_support::TestWorld world;
  world.input.SetScreenSize(540, 1170);
  borehole::RegisterComponentTypes(world.registry);
  engine::SceneObject& root = world.GetScene().Instantiate("Scenes/Arena");
  world.Frames(2);
  const auto* arena = root.GetComponentInChildren<borehole::VoxelArena>();
  ASSERT_NE(arena, nullptr);
  const engine::Camera* camera = engine::Camera::Main(world.GetScene());
  ASSERT_NE(camera, nullptr);
  ASSERT_GE(arena->Fighters().size(), 4u);

  std::set<std::string> heads;
  for (const borehole::VoxelArena::Fighter& fighter : arena->Fighters()) {
    const MeshVoxelization::FacialExpressionController* face =
        fighter.Character->GetFacialExpressionController();
    ASSERT_NE(face, nullptr) << "a fighter of side " << fighter.Side << " has no face";
    heads.insert(face->Object().Name() + " of side " + std::to_string(fighter.Side));
    const engine::Transform& quad = *face->GetTransform().Find("Block")->Find("Face");
    EXPECT_EQ(ShownFace(*face), "Textures/VoxelFighters/FaceDefault.png");
    // The quad's front is its local -z; it must point at the camera for the face to be seen.
    const glm::vec3 front = glm::normalize(quad.Rotation() * glm::vec3(0.0f, 0.0f, -1.0f));
    const glm::vec3 toCamera = glm::normalize(camera->GetTransform().Position() - quad.Position());
    EXPECT_GT(glm::dot(front, toCamera), 0.9f) << face->Object().Name() << " of side " << fighter.Side;
  }
  // Two sides, each in its own colours: one head block per side for its two fighters.
  EXPECT_EQ(heads.size(), 2u);

  // The fight: hit faces show the damaged face, and a head knocked off shows the dead one.
  bool damagedSeen = false, deadSeen = false;
  for (int frame = 0; frame < 900 && !(damagedSeen && deadSeen); ++frame) {
    world.Frames(1);
    for (const borehole::VoxelArena::Fighter& fighter : arena->Fighters()) {
      const MeshVoxelization::FacialExpressionController* face =
          fighter.Character->GetFacialExpressionController();
      if (!face) continue;
      damagedSeen = damagedSeen || ShownFace(*face) == "Textures/VoxelFighters/FaceDamaged.png";
      if (face->Head() && face->Head()->IsBroken()) {
        EXPECT_EQ(ShownFace(*face), "Textures/VoxelFighters/FaceDead.png") << "frame " << frame;
        deadSeen = true;
      }
    }
  }
  EXPECT_TRUE(damagedSeen) << "no fighter's face showed a hit in 15 s of fighting";
  EXPECT_TRUE(deadSeen) << "no head was knocked off in 15 s of fighting";
}

}  // namespace
