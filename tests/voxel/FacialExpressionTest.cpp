/*
 * Checks which face picture a voxel head shows after a hit, after its timer and after it breaks. A
 * test instantiates a head template, calls the face controller, steps the world and compares both
 * the controller's current type and the texture on the face's material. The two are checked apart
 * because the type can change while the picture stays. Most tests use the committed heads; a
 * second fixture writes small templates into a temporary directory for broken or incomplete data.
 * Component types must be registered with a world before a head is instantiated in it.
 */
#include <gtest/gtest.h>

#include "engine/core/Json.h"
#include "engine/physics3d/Physics3DRegistration.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Transform.h"
#include "foundation/EffectComponents.h"
#include "tests/support/TestWorld.h"
#include "voxel/DestructibleVoxelProxyBlockHead.h"
#include "voxel/FacialExpressionController.h"
#include "voxel/VoxelComponents.h"

namespace {

using engine::Json;
using MeshVoxelization::FacialExpressionController;
using MeshVoxelization::FacialExpressionTypes;

// The committed head blocks of assets/VoxelFighters/HeadBlocks/, made the way a character makes
// its head.
class FacialExpressionTest : public ::testing::Test {
 protected:
  // Tests that need other assets call MakeWorld again, as the template fixture below does.
  FacialExpressionTest() { MakeWorld(engine::DefaultAssetRoot()); }

  // Replaces any earlier world, so references to heads made in that one must not be used
  // afterwards. The registrations come before any head is made because templates name their
  // components by type.
  void MakeWorld(const std::filesystem::path& assets) {
    world = std::make_unique<testing_support::TestWorld>(assets);
    engine::RegisterPhysics3DComponents(world->registry);
    engine::RegisterRenderComponents(world->registry);
    Utilities::RegisterEffectComponents(world->registry);
    MeshVoxelization::RegisterVoxelComponents(world->registry);
  }

  // The controller must sit on the template's root object; the result is dereferenced without a
  // check.
  FacialExpressionController& MakeHead(const std::string& path = "VoxelFighters/HeadBlocks/HeadRed") {
    engine::SceneObject& head = world->GetScene().Instantiate(path);
    return *head.GetComponent<FacialExpressionController>();
  }
  // Reads the texture from the renderer itself, so a controller that changed only its own state
  // would be caught. The path Block/Face must exist in each head, including those the tests write.
  static const engine::Texture2D* Shown(const FacialExpressionController& face) {
    const engine::MeshRenderer* renderer =
        face.GetTransform().Find("Block")->Find("Face")->Object().GetComponent<engine::MeshRenderer>();
    return renderer->SharedMaterial(0)->GetTexture("_BaseMap");
  }
  static std::string ShownName(const FacialExpressionController& face) {
    const engine::Texture2D* texture = Shown(face);
    return texture ? texture->Name() : "(none)";
  }
  // Frames of 1/60 s until `seconds` more of fixed-step time have passed.
  void RunSeconds(float seconds) {
    // Measures against the fixed-step clock and stops at the first frame that reaches the target,
    // so it can run slightly over. Waits should therefore keep some distance from the moment being
    // tested.
    const float until = world->clock.FixedTime() + seconds;
    while (world->clock.FixedTime() < until) world->Frames(1);
  }

  std::unique_ptr<testing_support::TestWorld> world;
};

// Asset paths that double as the expected texture names, since a loaded texture's name is compared
// with them directly.
const char* const kDefault = "Textures/VoxelFighters/FaceDefault.png";
const char* const kDamaged = "Textures/VoxelFighters/FaceDamaged.png";
const char* const kDead = "Textures/VoxelFighters/FaceDead.png";

// The waits sit on both sides of the one-second timer: damaged after 0.9 s, default after 0.9 +
// 0.2 = 1.1 s. The later parts restart the timer and then stop it.
TEST_F(FacialExpressionTest, AHitShowsTheDamagedFaceUntilTheTimerBringsTheDefaultBack) {
  FacialExpressionController& face = MakeHead();
  world->Frames(1);
  EXPECT_EQ(face.CurrentFacialType(), FacialExpressionTypes::Default);
  EXPECT_EQ(ShownName(face), kDefault);

  // A hit: the damaged face, and the one-second timer that ends it.
  face.ChangeDamagedFacialExpression();
  face.StartChangeDefaultFacialExpressionTimer();
  EXPECT_EQ(ShownName(face), kDamaged);
  RunSeconds(0.9f);
  EXPECT_EQ(face.CurrentFacialType(), FacialExpressionTypes::Damaged);
  EXPECT_EQ(ShownName(face), kDamaged);
  RunSeconds(0.2f);
  EXPECT_EQ(face.CurrentFacialType(), FacialExpressionTypes::Default);
  EXPECT_EQ(ShownName(face), kDefault);
  EXPECT_FALSE(face.IsAutoChangeDefaultTimerRunning());

  // A second hit before the first one's time is up starts the second all over again.
  face.ChangeDamagedFacialExpression();
  face.StartChangeDefaultFacialExpressionTimer();
  RunSeconds(0.7f);
  face.ChangeDamagedFacialExpression();
  face.StartChangeDefaultFacialExpressionTimer();
  // If the second start had not reset the timer, it would have ended 1 s after the first hit, and
  // the default face would already show here.
  RunSeconds(0.7f);
  EXPECT_EQ(ShownName(face), kDamaged) << "1.4 s after the first hit, 0.7 s after the second";
  // 0.7 + 0.4 = 1.1 s since the second hit, so the restarted timer has run out.
  RunSeconds(0.4f);
  EXPECT_EQ(ShownName(face), kDefault);

  // A stopped timer leaves the face as it is.
  face.ChangeDamagedFacialExpression();
  face.StartChangeDefaultFacialExpressionTimer();
  face.StopChangeDefaultFacialExpressionTimer();
  // Longer than the full second, so a timer that was still running would have changed the face.
  RunSeconds(1.5f);
  EXPECT_EQ(ShownName(face), kDamaged);
}

TEST_F(FacialExpressionTest, ABrokenHeadShowsTheDeadFaceEveryFrame) {
  FacialExpressionController& face = MakeHead();
  world->Frames(1);
  face.ChangeDamagedFacialExpression();
  // The timer is left running on purpose: it would run out during the loop below, which lasts 3 *
  // 0.6 = 1.8 s, and must not bring the default face back.
  face.StartChangeDefaultFacialExpressionTimer();
  face.Head()->Break(nullptr);
  world->Frames(1);
  EXPECT_EQ(face.CurrentFacialType(), FacialExpressionTypes::Dead);
  EXPECT_EQ(ShownName(face), kDead);
  // Whatever else asks for a face, the next frame is dead again; the timer brings nothing back.
  for (int i = 0; i < 3; ++i) {
    face.ChangeDefaultFacialExpression();
    // The request takes effect at once, which proves that the dead face seen afterwards was set
    // again by a frame and had not simply been left in place.
    EXPECT_EQ(ShownName(face), kDefault);
    RunSeconds(0.6f);
    EXPECT_EQ(face.CurrentFacialType(), FacialExpressionTypes::Dead);
    EXPECT_EQ(ShownName(face), kDead);
  }
}

// Both heads come from the same template, so a shared material would show the dead face on the
// second head as well.
TEST_F(FacialExpressionTest, EachHeadChangesItsOwnCopyOfTheFaceMaterial) {
  FacialExpressionController& first = MakeHead();
  FacialExpressionController& second = MakeHead();
  world->Frames(1);
  first.ChangeDeadFacialExpression();
  EXPECT_EQ(ShownName(first), kDead);
  EXPECT_EQ(ShownName(second), kDefault);
}

TEST_F(FacialExpressionTest, EveryColouringsHeadCarriesTheThreeFaces) {
  for (const char* colour : {"Purple", "Red", "Blue", "Green", "Yellow"}) {
    FacialExpressionController& face = MakeHead(std::string("VoxelFighters/HeadBlocks/Head") + colour);
    // Fatal on failure: comparing the lookup result with a null head further down would prove
    // nothing.
    ASSERT_NE(face.Head(), nullptr) << colour;
    // The collider a weapon touches leads back to the head, as weapons and bullets look it up.
    MeshVoxelization::DestructibleVoxelProxyBlockHead* found = nullptr;
    EXPECT_TRUE(MeshVoxelization::DestructibleVoxelProxyBlockHead::TryGetComponentByTag(
        face.GetTransform().Find("Block")->Find("Collider")->Object(), found))
        << colour;
    EXPECT_EQ(found, face.Head()) << colour;
    const std::pair<FacialExpressionTypes, const char*> faces[] = {{FacialExpressionTypes::Default, kDefault},
                                                                   {FacialExpressionTypes::Damaged, kDamaged},
                                                                   {FacialExpressionTypes::Dead, kDead}};
    for (const auto& [type, texture] : faces) {
      // Sets the picture directly for each type, with no frame in between, so that only the
      // template's own pictures are tested.
      face.ChangeFacialExpressionTexture(type);
      EXPECT_EQ(ShownName(face), texture) << colour;
    }
  }
}

// Heads written by the test, for what the committed ones cannot show.
class FacialExpressionTemplateTest : public FacialExpressionTest {
 protected:
  // The base constructor has already built a world on the committed assets; this one replaces it
  // with a world that reads the temporary directory. Only the default picture is copied there, so
  // a template naming another picture fails to load it.
  FacialExpressionTemplateTest() {
    MakeWorld(dir.Path());
    dir.Write(kDefault, engine::AssetStore(engine::DefaultAssetRoot()).LoadText(kDefault));
  }
  // Writes the smallest head the controller needs: the controller on the root, and Block/Face with
  // a quad and one lit material to carry the picture. The head is then instantiated as "Prefabs/"
  // plus the name.
  void WriteHead(const std::string& name, const Json& infos) {
    const Json head = {
        {"name", name},
        {"components", Json::array({Json{{"type", "FacialExpressionController"},
                                         {"fields",
                                          {{"_faceMeshRenderer", Json{{"ref", "Block/Face"}}},
                                           {"_facialExpressionInfos", infos}}}}})},
        {"children",
         Json::array({Json{
             {"name", "Block"},
             {"children",
              Json::array({Json{
                  {"name", "Face"},
                  {"components",
                   Json::array(
                       {Json{{"type", "MeshFilter"}, {"fields", {{"primitive", "Quad"}}}},
                        Json{{"type", "MeshRenderer"},
                             {"fields", {{"materials", Json::array({Json{{"shader", "Lit"}}})}}}}})}}})}}})}};
    dir.Write("Prefabs/" + name + ".json", engine::DumpJson(head));
  }

  testing_support::TempDir dir;
};

TEST_F(FacialExpressionTemplateTest,
       AFaceWithoutAPictureKeepsWhatItShowedAndAMissingPictureFailsTheTemplate) {
  // Only the default face is drawn: asking for the others changes the type, not the picture.
  WriteHead("OneFace",
            Json::array({Json{{"FacialExpressionType", 0}, {"FacialExpressionTexture", kDefault}}}));
  FacialExpressionController& face = MakeHead("Prefabs/OneFace");
  world->Frames(1);
  face.ChangeDamagedFacialExpression();
  EXPECT_EQ(face.CurrentFacialType(), FacialExpressionTypes::Damaged);
  EXPECT_EQ(ShownName(face), kDefault);

  // The first entry is valid and the second is not, so the expected index [1] shows that the error
  // points at the faulty entry and not just at the list.
  WriteHead("Missing", Json::array({Json{{"FacialExpressionType", 0}, {"FacialExpressionTexture", kDefault}},
                                    Json{{"FacialExpressionType", 2},
                                         {"FacialExpressionTexture", "Textures/NoSuchFace.png"}}}));
  // The message must name the template file, the entry and the picture, so a wrong path can be
  // found from the error alone.
  try {
    MakeHead("Prefabs/Missing");
    ADD_FAILURE() << "a missing face picture was accepted";
  } catch (const engine::AssetError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("Missing.json"), std::string::npos) << message;
    EXPECT_NE(message.find("_facialExpressionInfos[1]"), std::string::npos) << message;
    EXPECT_NE(message.find("NoSuchFace"), std::string::npos) << message;
  }

  // The picture here exists, so the type 3 is the only thing left to refuse. It is reported as a
  // TemplateError, while the missing picture above was an AssetError.
  WriteHead("BadType",
            Json::array({Json{{"FacialExpressionType", 3}, {"FacialExpressionTexture", kDefault}}}));
  EXPECT_THROW(MakeHead("Prefabs/BadType"), engine::TemplateError);
}

}  // namespace
