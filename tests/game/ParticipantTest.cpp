/*
 * Plays diggers against each other, and against a small mine, and checks hit points, score, level,
 * movement, break-up and the refusal of bad templates. The fixture writes templates and settings
 * into a temporary folder, builds the world on first use, and registers the component types before
 * anything is instantiated. Spawned diggers go into one list, and a driver object steps that list
 * each fixed step and each frame, collecting what every update returned. Files therefore have to
 * be written before the scene that loads them is built, and spawn order decides who strikes first.
 * The mine fixture adds blocks, which the test itself hands to a digger, and which break only in
 * the mine's own update afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/physics2d/BoxCollider2D.h"
#include "engine/physics2d/Physics2DRegistration.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/physics3d/Physics3DRegistration.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/assets/MeshLoader.h"
#include "engine/render/assets/RenderAssetsSystem.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/WorldTextLabel.h"
#include "engine/scene/FieldReader.h"
#include "foundation/BubbleTooltip.h"
#include "foundation/CollisionEventHandlersBroadcast2D.h"
#include "foundation/EffectComponents.h"
#include "game/GameComponents.h"
#include "game/Participant.h"
#include "mine/InfiniteMineManager.h"
#include "mine/MineComponents.h"
#include "mine/MineContainer.h"
#include "tests/support/FrameHooks.h"
#include "tests/support/TestWorld.h"

namespace {

using Game::Participant;

using MatchDriver = testing_support::FrameHooks;

// The marker before the closing brace is where a test adds settings of its own. An addition may
// repeat a key that already stands above, such as the mesh list; the tests that do so count on the
// later entry taking the place of the earlier one.
constexpr const char* kParticipants = R"({
  "_playerParticipantData": {"OuterColor": [1, 0, 0, 1], "InnerColor": [0.5, 0, 0, 1]},
  "_enemyParticipantsDataList": [{"OuterColor": [0, 0, 1, 1], "InnerColor": [0, 0, 0.5, 1]},
                                 {"OuterColor": [0, 1, 0, 1], "InnerColor": [0, 0.5, 0, 1]}],
  "_participantMeshSettings": [{"Mesh": "Meshes/DrillA", "DeltaRotationSpeed": 3},
                               {"Mesh": "Meshes/DrillB", "DeltaRotationSpeed": 3}]%EXTRA%})";

// A complete digger: a body with two materials, two fracture pieces with 3D bodies, a status
// display, a level-up pop-up and a pool of score pop-ups. `bounds` is the contact object, so that
// broken hierarchies can be written too.
std::string DiggerTemplate(const std::string& name, int hitPoint, const std::string& bounds = "") {
  // This contact object is written as a direct child of the digger's root, because the digger is
  // looked up on the parent of the tagged object. Moved one level down, under Visible, the same
  // object makes the template fail to load.
  const std::string defaultBounds = R"({"name": "Bounds", "tag": "ParticipantBounds", "components": [
        {"type": "BoxCollider2D", "fields": {"_isTrigger": true, "_size": [12, 12]}},
        {"type": "CollisionEventHandlersBroadcast2D"}]})";
  // Custom bounds are spliced in under Visible instead of under the root, so the reference has to
  // follow them there. Otherwise the load would fail on an unresolved path and not on the
  // hierarchy rule under test.
  const std::string boundsRef = bounds.empty() ? "Bounds" : "Visible/Bounds";
  return R"({"name": ")" + name + R"(", "components": [
      {"type": "Rigidbody2D", "fields": {"_gravityScale": 0, "_freezeRotation": true}},
      {"type": "Participant", "fields": {
        "_participantScriptableObject": {"asset": "Config/Participants"},
        "_physicsAnchor": {"ref": ""}, "_rigidbody2D": {"ref": ""},
        "_visibleMeshAnchor": {"ref": "Visible"},
        "_defaultMeshRootAnchor": {"ref": "Visible/Body"},
        "_fractureMeshRootAnchor": {"ref": "Visible/Fracture"},
        "_collisionEventHandlersBroadcast2D": {"ref": ")" +
         boundsRef + R"("},
        "_initialHitPoint": )" +
         std::to_string(hitPoint) + R"(,
        "_deltaMoveSpeed": [5, 5], "_moveSpeedDeltaMultiplier": 0.2,
        "_fractureObjMinExplosionForce": [1, 1, 1], "_fractureObjMaxExplosionForce": [2, 2, 2],
        "_fractureObjMinExplosionTorque": [0, 0, 0], "_fractureObjMaxExplosionTorque": [1, 1, 1],
        "_statusUiRootObj": {"ref": "Status"}, "_currentLevelLabel": {"ref": "Status/Level"},
        "_currentHitPointGageAnchor": {"ref": "Status/Gage"}, "_nameLabelView": {"ref": "Status/Name"},
        "_levelUpTextBubbleTooltip": {"ref": "LevelUp"},
        "_getScoreTextBubbleTooltipAnchor": {"ref": ""},
        "_getScoreTextBubbleTooltipPrefab": {"template": "Prefabs/ScoreBubble"},
        "_getScoreTextBubbleTooltipPoolNum": 2,
        "_defaultMeshFilter": {"ref": "Visible/Body"}, "_defaultMeshRenderer": {"ref": "Visible/Body"},
        "_fractureMeshRenderers": [{"ref": "Visible/Fracture/Piece0"}, {"ref": "Visible/Fracture/Piece1"}],
        "_nockBackImpulsePower": 4, "_nockBackDuration": 1}}],
    "children": [
      )" +
         (bounds.empty() ? defaultBounds + "," : std::string()) + R"(
      {"name": "Visible", "children": [
        {"name": "Body", "components": [{"type": "MeshFilter"},
          {"type": "MeshRenderer", "fields": {"materials": [{"shader": "Digger/Outer"}, {"shader": "Digger/Inner"}]}}]},
        {"name": "Fracture", "active": false, "children": [
          {"name": "Piece0", "components": [{"type": "Rigidbody", "fields": {"_useGravity": false}},
            {"type": "BoxCollider", "fields": {"_size": [0.3, 0.3, 0.3]}},
            {"type": "MeshFilter", "fields": {"primitive": "Cube"}},
            {"type": "MeshRenderer", "fields": {"materials": [{"shader": "Digger/Outer"}]}}]},
          {"name": "Piece1", "position": [0.3, 0, 0], "components": [{"type": "Rigidbody", "fields": {"_useGravity": false}},
            {"type": "BoxCollider", "fields": {"_size": [0.3, 0.3, 0.3]}},
            {"type": "MeshFilter", "fields": {"primitive": "Cube"}},
            {"type": "MeshRenderer", "fields": {"materials": [{"shader": "Digger/Outer"}]}}]}]})" +
         (bounds.empty() ? std::string() : "," + bounds) + R"(]},
      {"name": "Status", "position": [0, 1.5, 0], "children": [
        {"name": "Level", "components": [{"type": "WorldTextLabel"}]},
        {"name": "Gage"},
        {"name": "Name", "components": [{"type": "WorldTextLabel"}]}]},
      {"name": "LevelUp", "components": [{"type": "BubbleTooltip", "fields": {"_textMeshPro": {"ref": "LevelUp"}, "_isWorldSpace": false}},
                                         {"type": "WorldTextLabel"}]}]})";
}

// The pop-up that the digger template names as its score prefab. Its label sits on the same object
// as the tooltip, so the text a test reads through the tooltip is the text on that object's own
// label.
constexpr const char* kScoreBubble = R"({"name": "ScoreBubble", "components": [
    {"type": "BubbleTooltip", "fields": {"_textMeshPro": {"ref": ""}, "_isWorldSpace": false}}, {"type": "WorldTextLabel"}]})";

// Templates name their components by type string, so this has to run on a world's registry before
// its first Instantiate. World() sees to that by calling it right after creating the world.
void RegisterAll(engine::ComponentRegistry& registry) {
  engine::RegisterRenderComponents(registry);
  engine::RegisterPhysics2DComponents(registry);
  engine::RegisterPhysics3DComponents(registry);
  Utilities::RegisterEffectComponents(registry);
  Utilities::RegisterContactRelayComponents(registry);
  RegisterMineComponents(registry);
  Game::RegisterGameComponents(registry);
}

// Diggers from templates in a temporary asset folder, stepped 0.15 s per frame (so that the
// 0.5 s hit interval falls between frames rather than on one).
class ParticipantTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 0.15;

  // Only files are written here; no scene exists yet, so a test can still replace any of them. The
  // weak digger has 5 hit points against a level-1 hit of 10, so a single hit kills it and leaves
  // it at -5.
  ParticipantTest() {
    dir.Write("Prefabs/Digger.json", DiggerTemplate("Digger", 100));
    dir.Write("Prefabs/WeakDigger.json", DiggerTemplate("WeakDigger", 5));
    dir.Write("Prefabs/ScoreBubble.json", kScoreBubble);
    WriteParticipants("");
  }

  // `extra` is pasted in as raw JSON after the last setting, so it must be empty or begin with a
  // comma. The whole file is rewritten from the base text on each call, so additions from an
  // earlier call do not add up.
  void WriteParticipants(const std::string& extra) {
    std::string text = kParticipants;
    text.replace(text.find("%EXTRA%"), 7, extra);
    dir.Write("Config/Participants.json", text);
  }

  // A fresh scene (and asset store) for the next case of a table.
  void TearDownWorld() {
    // The lists and the driver pointer refer to objects inside the world, so they are emptied
    // before it is destroyed. With the driver back at null, the next Frames() creates a new one in
    // the new scene. The match settings and the captured log are left as they are and carry over
    // into the next case.
    order.clear();
    infos.clear();
    driver = nullptr;
    world.reset();
  }

  // Created on first use, not in the constructor, so that a test can write its templates and
  // settings first. After TearDownWorld() the next call builds a new world on the same folder,
  // which is how each case of a table gets its own files.
  testing_support::TestWorld& World() {
    if (!world) {
      world = std::make_unique<testing_support::TestWorld>(dir.Path());
      RegisterAll(world->registry);
    }
    return *world;
  }
  engine::Scene& S() { return World().GetScene(); }

  // Places the digger before initializing it, and adds it to the update order. The reference stays
  // good until the object or the world is destroyed; a digger destroyed earlier must also be taken
  // out of `order`, or the driver would call into it.
  Participant& Spawn(const std::string& prefab, glm::vec2 at, bool isPlayer) {
    engine::SceneObject& object = S().Instantiate(prefab);
    object.GetTransform().SetPosition({at.x, at.y, 0.0f});
    auto* participant = object.GetComponent<Participant>();
    participant->Initialize(match, isPlayer);
    order.push_back(participant);
    return *participant;
  }

  // Diggers are updated in spawn order, as the level updates its controllers.
  void Drive() {
    // One driver per scene is enough, however often Frames() is called. Its hooks read `order`
    // anew at each step, so a digger spawned after the driver was created is updated from the next
    // step on.
    if (driver) return;
    driver = &S().CreateObject("Driver").AddComponent<MatchDriver>();
    driver->OnFixed = [this] {
      for (Participant* p : order) p->ManualFixedUpdate();
    };
    driver->OnFrame = [this] {
      // Cleared every frame, so after Frames(n) only the last frame's results remain, with
      // infos[i] belonging to order[i]. Tests that need the result of each frame therefore advance
      // one frame at a time.
      infos.clear();
      for (Participant* p : order) infos.push_back(p->ManualUpdate());
    };
  }
  void Frames(int n) {
    Drive();
    World().Frames(n, kFrame);
  }
  // Frames until the first one in which `p` lost hit points; fails after `limit` frames.
  int FramesUntilHit(const Participant& p, int limit = 4) {
    // Watches for a change in hit points, so callers need not know in which frame the physics
    // reports the contact. On a timeout it records a failure and returns -1 without stopping the
    // test, so the checks after it still run.
    const int before = p.CurrentHitPoint();
    for (int i = 1; i <= limit; ++i) {
      Frames(1);
      if (p.CurrentHitPoint() != before) return i;
    }
    ADD_FAILURE() << "no hit within " << limit << " frames";
    return -1;
  }

  static std::vector<std::string> ActiveBubbleTexts(const Participant& p) {
    // The pooled pop-ups live below the digger and exist whether they are in use or not. Only
    // those that are both animating and active count as shown; without that filter the idle ones
    // would add texts too.
    std::vector<Utilities::BubbleTooltip*> bubbles;
    p.Object().GetComponentsInChildren(bubbles);
    std::vector<std::string> texts;
    for (auto* b : bubbles) {
      if (b->IsAnimating() && b->Object().IsActiveSelf()) texts.push_back(b->TextLabel()->Text());
    }
    return texts;
  }
  bool Warned(std::string_view fragment) const {
    // Matches any part of the message, but only at warning level, so the same words logged as
    // information or as an error do not count.
    return std::ranges::any_of(log.Entries(), [&](const engine::LogEntry& e) {
      return e.Level == engine::LogLevel::Warning && e.Message.find(fragment) != std::string::npos;
    });
  }
  static engine::SceneObject& Child(const Participant& p, const std::string& path) {
    // Follows the path one name at a time. For "Visible/Body" the first slash is at 7, so the
    // first lookup takes "Visible", the search resumes at 8, and the rest, "Body", ends the loop.
    // Each name must exist, since the found transform is used without a check. Inactive objects
    // are found as well, which lets tests look at the fracture pieces of a living digger.
    engine::Transform* at = &p.Object().GetTransform();
    size_t start = 0;
    while (start <= path.size()) {
      const size_t slash = path.find('/', start);
      at = at->Find(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    return at->Object();
  }

  // Declared first and so destroyed last: members go in reverse order, and the world reads its
  // assets from this folder.
  testing_support::TempDir dir;
  std::unique_ptr<testing_support::TestWorld> world;
  // Shared by all diggers of a test, since Spawn() passes it to each Initialize. Tests set the
  // kill score here before they spawn, and the value stays until the test changes it again.
  IOSystem::IOSystemGameScriptableObject match;
  // Update order, which is also strike order. In a frame where two diggers would hit each other,
  // the one spawned first lands its hit first, and if that kills, the other one does not strike
  // back.
  std::vector<Participant*> order;
  std::vector<Game::ParticipantUpdateInfo> infos;
  MatchDriver* driver = nullptr;
  engine::LogCapture log;
};

// Covers what Initialize sets up: colours on both the intact body and the fracture pieces, a body
// mesh when the named file is missing, the starting state, and the pop-up pool. The end of the
// test steps the digger by hand, without physics, to separate turning from drawing.
TEST_F(ParticipantTest, InitializeGivesThePlayerItsColoursAndAnAIDiggerTheNextPairOnABodyBuiltInCode) {
  Participant& player = Spawn("Prefabs/Digger", {0, 0}, true);
  Participant& ai = Spawn("Prefabs/Digger", {20, 0}, false);
  Participant& ai2 = Spawn("Prefabs/Digger", {40, 0}, false);

  auto colour = [](const Participant& p, const std::string& path, int slot) {
    return Child(p, path).GetComponent<engine::MeshRenderer>()->GetMaterial(slot).GetColor("_BaseColor");
  };
  EXPECT_EQ(colour(player, "Visible/Body", 0), glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(colour(player, "Visible/Body", 1), glm::vec4(0.5, 0, 0, 1));
  EXPECT_EQ(colour(player, "Visible/Fracture/Piece1", 0), glm::vec4(1, 0, 0, 1));
  // Two AI pairs: entry 1 first, then entry 0.
  EXPECT_EQ(colour(ai, "Visible/Body", 0), glm::vec4(0, 1, 0, 1));
  EXPECT_EQ(colour(ai, "Visible/Fracture/Piece0", 0), glm::vec4(0, 1, 0, 1));
  EXPECT_EQ(colour(ai2, "Visible/Body", 1), glm::vec4(0, 0, 0.5, 1));

  const engine::Mesh* body = Child(player, "Visible/Body").GetComponent<engine::MeshFilter>()->SharedMesh();
  ASSERT_NE(body, nullptr);
  // One sub-mesh for each of the body's two materials, outer and inner. Both must hold triangles,
  // or one of the two colours checked above would have nothing to appear on.
  EXPECT_EQ(body->SubMeshCount(), 2);
  EXPECT_TRUE(body->IsConsistent());
  EXPECT_FALSE(body->Triangles(0).empty());
  EXPECT_FALSE(body->Triangles(1).empty());
  // The configuration's meshes are not in this asset folder: the body is built, and said so.
  EXPECT_TRUE(Warned("Meshes/DrillA")) << "a warning naming the file";

  EXPECT_FALSE(player.IsDead());
  EXPECT_EQ(player.CurrentHitPoint(), 100);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[Participant.ChangeState] None -> Moving"));
  // Only the player has score pop-ups.
  EXPECT_EQ(player.Object().GetTransform().Find("Pool(Prefabs/ScoreBubble)")->ChildCount(), 2);
  EXPECT_EQ(ai.Object().GetTransform().Find("Pool(Prefabs/ScoreBubble)"), nullptr);

  // The body spins by the mesh setting's 3 degrees per fixed step, written when a frame is drawn.
  player.ManualFixedUpdate();
  // Two steps of 3 degrees make the 6 degrees expected below. The visible object still has its
  // identity rotation at this point, because the steps only add up the angle and PrepareDraw
  // writes it.
  player.ManualFixedUpdate();
  EXPECT_EQ(Child(player, "Visible").GetTransform().LocalRotation(), glm::quat(1, 0, 0, 0));
  player.PrepareDraw();
  const glm::quat spin = Child(player, "Visible").GetTransform().LocalRotation();
  EXPECT_NEAR(glm::degrees(glm::angle(spin)), 6.0f, 1e-3f);
  // A further step after a draw continues from the rotation already reached. The result is
  // compared exactly, so the new 3 degrees must be multiplied on from the right, about the z axis,
  // and not merely come close.
  player.ManualFixedUpdate();
  player.PrepareDraw();
  EXPECT_EQ(Child(player, "Visible").GetTransform().LocalRotation(),
            spin * glm::angleAxis(glm::radians(3.0f), glm::vec3(0, 0, 1)));
}

// Uses a real mesh file, so the fallback body of the test above must not appear. Only this one
// mesh and its pieces are copied from the game's assets into the temporary folder.
TEST_F(ParticipantTest, ABodyShowsTheMeshItsSettingNamesSharedByEveryDiggerOfThatKind) {
  std::filesystem::create_directories(dir.Path() / "Meshes/Diggers");
  for (const char* file : {"Gear8.obj", "Gear8_pieces.obj"}) {
    std::filesystem::copy_file(engine::DefaultAssetRoot() / "Meshes/Diggers" / file, dir.Path() / "Meshes/Diggers" / file);
  }
  WriteParticipants(R"(, "_participantMeshSettings": [{"Mesh": "Meshes/Diggers/Gear8", "DeltaRotationSpeed": 3}])");
  Participant& player = Spawn("Prefabs/Digger", {0, 0}, true);
  Participant& ai = Spawn("Prefabs/Digger", {20, 0}, false);

  const auto body = [](const Participant& p) {
    return Child(p, "Visible/Body").GetComponent<engine::MeshFilter>()->SharedMesh();
  };
  // Loaded a second time, directly through the loader, as an independent copy to compare with. The
  // digger's mesh must hold the same triangles and the same number of vertices, while the address
  // checks show that both diggers point at the one mesh kept by the scene's render assets.
  const auto file = engine::LoadMesh(World().assets, "Meshes/Diggers/Gear8");
  const engine::Mesh* mesh = body(player);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh, &engine::RenderAssetsSystem::Of(S()).GetMesh("Meshes/Diggers/Gear8"));
  EXPECT_EQ(body(ai), mesh);
  ASSERT_EQ(mesh->SubMeshCount(), 2);
  for (int i = 0; i < 2; ++i)
    EXPECT_TRUE(std::ranges::equal(mesh->Triangles(i), file->Triangles(i))) << "sub-mesh " << i;
  EXPECT_EQ(mesh->Vertices().size(), file->Vertices().size());
  // The fragment would match a message about the body file as well as one about its pieces, so
  // neither may have been reported missing.
  EXPECT_FALSE(Warned("Gear8"));
}

// Two equal diggers start 1 unit apart and stay in contact throughout, even while knocked apart,
// because their bounds are much wider than the push. That is why the later hits come from the
// interval and not from a new touch.
TEST_F(ParticipantTest, DiggersInContactHitEachOtherAtOnceThenStrictlyAfterEachIntervalAndAreKnockedApart) {
  Participant& a = Spawn("Prefabs/Digger", {0, 0}, true);
  Participant& b = Spawn("Prefabs/Digger", {1, 0}, false);
  FramesUntilHit(a);
  EXPECT_EQ(a.CurrentHitPoint(), 90);
  EXPECT_EQ(b.CurrentHitPoint(), 90);
  ASSERT_EQ(infos.size(), 2u);
  // Each digger reports the hits it dealt, not those it took, so infos[0] names b and infos[1]
  // names a.
  ASSERT_EQ(infos[0].ApplyDamageToParticipantInfoList.size(), 1u);
  ASSERT_EQ(infos[1].ApplyDamageToParticipantInfoList.size(), 1u);
  EXPECT_EQ(infos[0].ApplyDamageToParticipantInfoList[0].Participant, &b);
  EXPECT_EQ(infos[1].ApplyDamageToParticipantInfoList[0].Participant, &a);
  // Equal sizes meet half way.
  EXPECT_EQ(infos[0].ApplyDamageToParticipantInfoList[0].HitPosition, glm::vec3(0.5f, 0, 0));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[Participant.ReceiveDamage] value: 10, new hp: 90"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[Participant.StartNockBack] dir: (1.00, 0.00, 0.00)"));

  // 0.15 s frames: the next hits come 0.6 s and 1.2 s after the first (0.45 s is not enough).
  std::vector<int> hp;
  // Taken after the frame of the hit, so the first frame of the loop must already show the push:
  // a, on the left, goes left and b goes right.
  float aStart = a.WorldPosition().x, bStart = b.WorldPosition().x;
  for (int i = 0; i < 8; ++i) {
    Frames(1);
    hp.push_back(b.CurrentHitPoint());
    if (i == 0) {
      EXPECT_LT(a.WorldPosition().x, aStart);
      EXPECT_GT(b.WorldPosition().x, bStart);
    }
  }
  EXPECT_EQ(hp, (std::vector<int>{90, 90, 90, 80, 80, 80, 80, 70}));
  EXPECT_EQ(a.CurrentHitPoint(), 70);
  EXPECT_EQ(a.AttackingParticipantInfos().size(), 1u);

  // Exactly one interval after a hit is not yet enough.
  Game::AttackingParticipantInfo entry(b, 0.5f);
  // An entry that has not hit yet may attack at any time, even at time 0, and this makes the first
  // touch count at once. After a hit at 1.0 with an interval of 0.5, time 1.5 is still refused,
  // since the comparison is strict.
  EXPECT_TRUE(entry.CanAttack(0.0f));
  entry.LastApplyDamagedTime = 1.0f;
  EXPECT_FALSE(entry.CanAttack(1.5f));
  EXPECT_TRUE(entry.CanAttack(1.5001f));
  EXPECT_EQ(entry.Resolve(S()), &b);
}

TEST_F(ParticipantTest, ATouchAfterPartingHitsAtOnceWhateverTheTimeSinceTheLastHit) {
  Participant& a = Spawn("Prefabs/Digger", {0, 0}, true);
  Participant& b = Spawn("Prefabs/Digger", {1, 0}, false);
  FramesUntilHit(a);
  // Far outside the reach of both bounds, so the next physics step reports the end of the contact.
  // That removes the entry, and the time of the last hit goes with it.
  b.SetPosition({60, 0, 0});
  Frames(1);
  EXPECT_TRUE(a.AttackingParticipantInfos().empty());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info,
                           "[Participant.OnTriggerExitHandler2D] remove attacking to participant info"));
  // Measured from where a stands now, because the first hit pushed it away from 0. The new touch
  // creates a new entry, so the second hit lands 0.3 s after the first although the interval is
  // 0.5 s.
  b.SetPosition({a.WorldPosition().x + 1, 0, 0});
  Frames(1);  // 0.3 s after the first hit
  EXPECT_EQ(a.CurrentHitPoint(), 80);
  EXPECT_EQ(b.CurrentHitPoint(), 80);
  EXPECT_EQ(a.AttackingParticipantInfos().size(), 1u);
}

TEST_F(ParticipantTest, AKillCountsForTheHitterScoresTheKillAndPushesNobody) {
  // Low enough not to matter for the level, since 7 is not above the first threshold of 10. The
  // same number must show up in the score and in the pop-up text.
  match._kllEnemyScore = 7;
  Participant& a = Spawn("Prefabs/Digger", {0, 0}, true);
  Participant& b = Spawn("Prefabs/WeakDigger", {1, 0}, false);
  FramesUntilHit(b);

  // a hits first in the frame: b dies below 0 and never hits back.
  EXPECT_EQ(b.CurrentHitPoint(), -5);
  EXPECT_TRUE(b.IsDead());
  EXPECT_TRUE(b.IsDeadFlagged());
  EXPECT_EQ(a.CurrentHitPoint(), 100);
  EXPECT_EQ(a.KillParticipantCount(), 1);
  EXPECT_EQ(a.CurrentScore(), 7);
  ASSERT_EQ(infos[0].ApplyDamageToParticipantInfoList.size(), 1u);
  EXPECT_TRUE(infos[1].ApplyDamageToParticipantInfoList.empty());
  EXPECT_FALSE(log.ContainsSubstring("[Participant.StartNockBack]"));
  EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[Participant.ChangeState] Moving -> Dead"));
  EXPECT_EQ(ActiveBubbleTexts(a), (std::vector<std::string>{"+7point"}));

  // The body shatters: the intact body and the status display hide, the pieces fly.
  EXPECT_FALSE(Child(b, "Visible/Body").IsActiveSelf());
  EXPECT_TRUE(Child(b, "Visible/Fracture").IsActiveSelf());
  EXPECT_FALSE(Child(b, "Status").IsActiveSelf());
  for (const char* piece : {"Visible/Fracture/Piece0", "Visible/Fracture/Piece1"}) {
    // The bounds 1 and 2 are the template's smallest and largest explosion force on each axis. The
    // pieces have gravity switched off, so no fall is mixed into the velocities read here.
    const glm::vec3 v = Child(b, piece).GetComponent<engine::Rigidbody>()->Velocity();
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_GE(v[axis], 1.0f) << piece;
      EXPECT_LE(v[axis], 2.0f) << piece;
    }
  }
  // The id is kept, not a pointer, because the piece is destroyed later in the test and looking up
  // its id must then find nothing.
  const engine::ObjectId piece0 = Child(b, "Visible/Fracture/Piece0").Id();
  // Gauge: last shown at full hit points; a dead digger's gauge is not updated any more.
  const glm::vec3 gauge = Child(b, "Status/Gage").GetTransform().LocalScale();
  // No frame was drawn, yet the pieces wake under the body as far as it has spun; from then on the
  // body turns with its pieces every step.
  const glm::quat spunAtDeath = Child(b, "Visible").GetTransform().LocalRotation();
  // The remainder is the signed distance to the nearest multiple of 3, so 8.999 gives -0.001 and
  // passes. Zero is a multiple too, so the next check rules out a body that has not turned at all.
  EXPECT_NEAR(std::remainder(glm::degrees(glm::angle(spunAtDeath)), 3.0f), 0.0f, 1e-2f);
  EXPECT_GT(glm::degrees(glm::angle(spunAtDeath)), 1.0f);

  const glm::vec3 aAt = a.WorldPosition(), bAt = b.WorldPosition();
  Frames(1);
  EXPECT_NE(Child(b, "Visible").GetTransform().LocalRotation(), spunAtDeath);
  // The flag is up only in the frame of the death, while IsDead stays true. The killer's count
  // likewise stays at 1 in the frames after it, so one death is not counted twice.
  EXPECT_FALSE(b.IsDeadFlagged());
  EXPECT_EQ(a.WorldPosition(), aAt);
  EXPECT_EQ(b.WorldPosition(), bAt);
  EXPECT_EQ(a.Rigidbody()->Velocity(), glm::vec2(0.0f));
  EXPECT_EQ(Child(b, "Status/Gage").GetTransform().LocalScale(), gauge);
  EXPECT_EQ(gauge.x, 1.0f);
  EXPECT_EQ(a.KillParticipantCount(), 1);

  // The pieces go strictly more than 2 s after the death: 1.95 s keeps them, 2.1 s does not.
  Frames(12);
  // One frame ran above and twelve more here: 13 × 0.15 s = 1.95 s since the death. The next frame
  // brings it to 2.1 s.
  EXPECT_NE(S().Find(piece0), nullptr);
  Frames(1);
  EXPECT_EQ(S().Find(piece0), nullptr);
  EXPECT_EQ(S().Find(b.Object().Id()), &b.Object());  // the digger itself stays
}

// The kill score alone decides the level. A score of 10 stays at level 1, 11 reaches level 2, and
// 25 passes two thresholds but needs two updates, because each update raises the level by at most
// one.
TEST_F(ParticipantTest, ScoreRaisesTheLevelOneStepPerUpdateStrictlyAboveEachThreshold) {
  struct Case {
    int killScore;
    std::vector<bool> levelUps;  // IsLevelUpped of the killer's next four updates
    int level;
  };
  for (const Case& c : {Case{10, {false, false, false, false}, 1}, Case{11, {true, false, false, false}, 2},
                        Case{25, {true, true, false, false}, 3}}) {
    SCOPED_TRACE(c.killScore);
    TearDownWorld();
    match._kllEnemyScore = c.killScore;
    Participant& a = Spawn("Prefabs/Digger", {0, 0}, true);
    Participant& victim = Spawn("Prefabs/WeakDigger", {1, 0}, false);
    FramesUntilHit(victim);
    // The killer was spawned first, so it is infos[0]. Its score arrives during this update, after
    // the level check, so the first level-up can show only in the frame that follows.
    EXPECT_FALSE(infos[0].IsLevelUpped);  // the level is checked before the frame's hits
    std::vector<bool> levelUps;
    for (int i = 0; i < 4; ++i) {
      Frames(1);
      levelUps.push_back(infos[0].IsLevelUpped);
    }
    EXPECT_EQ(levelUps, c.levelUps);
    EXPECT_EQ(a.CurrentLevel(), c.level);
    EXPECT_EQ(Child(a, "Status/Level").GetComponent<engine::WorldTextLabel>()->Text(),
              std::to_string(c.level));
    if (c.level == 3) {
      EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[Participant.CheckUpdateLevel] 1 -> 2"));
      EXPECT_TRUE(log.Contains(engine::LogLevel::Info, "[Participant.CheckUpdateLevel] 2 -> 3"));
      EXPECT_EQ(Child(a, "LevelUp").GetComponent<engine::WorldTextLabel>()->Text(), "Level Up");
      // Size follows the level (1 + 1 × 2), and the breaking radius and bounds with it.
      Frames(10);
      // The frames before this give the growth time to finish. At level 3 the breaking radius is
      // 8, up from 4 at level 1, and the bounds are twice the radius, 16 wide.
      EXPECT_NEAR(a.CurrentScale().x, 3.0f, 1e-3f);
      EXPECT_NEAR(a.RootTransform().LocalScale().y, 3.0f, 1e-3f);
      EXPECT_NEAR(a.BreakableRangeToMineBlock(), 8.0f, 1e-3f);
      EXPECT_NEAR(a.BoundsBox2D().Size.x, 16.0f, 1e-2f);
      // The higher level hits harder: 10 + 2 × (3 − 1) against a level-1 digger's 10.
      Participant& fresh = Spawn("Prefabs/Digger", {a.WorldPosition().x + 1, a.WorldPosition().y}, false);
      FramesUntilHit(fresh);
      // 100 - 14 = 86. The killer then stands at 90, since the weak digger died before it could
      // hit back and only this newcomer's 10 has been taken off.
      EXPECT_EQ(fresh.CurrentHitPoint(), 86);
      EXPECT_EQ(a.CurrentHitPoint(), 90);
    }
  }
}

// The rounding depends on a random draw, so the cases use the two ends of the threshold: at 1 the
// draw cannot be above it and 4.5 becomes 4, at 0 it is above and 4.5 becomes 5. The player gets
// the plain 3 with either threshold.
TEST_F(ParticipantTest, AnAIDiggersScoreIsScaledAndRoundedByTheThresholdThePlayersIsExact) {
  struct Case {
    bool isPlayer;
    const char* threshold;
    int score;
  };
  // Kill score 3 × 1.5 = 4.5: floor when the draw is not above the threshold, ceiling otherwise.
  for (const Case& c : {Case{false, "1", 4}, Case{false, "0", 5}, Case{true, "0", 3}, Case{true, "1", 3}}) {
    SCOPED_TRACE(std::string(c.isPlayer ? "player" : "ai") + " threshold " + c.threshold);
    TearDownWorld();
    WriteParticipants(
        std::string(R"(, "_enemyScoreMultiplier": 1.5, "_enemyScoreMultiplierEnabledThreshold": )") +
        c.threshold);
    match._kllEnemyScore = 3;
    Participant& killer = Spawn("Prefabs/Digger", {0, 0}, c.isPlayer);
    Participant& victim = Spawn("Prefabs/WeakDigger", {1, 0}, false);
    FramesUntilHit(victim);
    ASSERT_TRUE(victim.IsDead());
    EXPECT_EQ(killer.CurrentScore(), c.score);
    EXPECT_EQ(ActiveBubbleTexts(killer).size(), c.isPlayer ? 1u : 0u);
  }
}

TEST_F(ParticipantTest, StopDuringAKnockBackHoldsTheDiggerUntilTheNextMove) {
  Participant& a = Spawn("Prefabs/Digger", {0, 0}, true);
  Spawn("Prefabs/Digger", {1, 0}, false);
  FramesUntilHit(a);
  Frames(1);
  // The push lasts 1 s by the template and only 0.15 s have passed since the hit. The whole test
  // also ends 0.45 s after that hit, inside the 0.5 s interval, so no second hit can start another
  // push.
  ASSERT_NE(a.Rigidbody()->Velocity(), glm::vec2(0.0f));  // being knocked back
  a.Stop();
  const glm::vec3 at = a.WorldPosition();
  Frames(1);  // the knock-back timer runs on, with nothing left to add
  EXPECT_EQ(a.Rigidbody()->Velocity(), glm::vec2(0.0f));
  EXPECT_EQ(a.WorldPosition(), at);
  // A move straight up. The x velocity must be exactly 0 afterwards, as any remainder of the
  // sideways push would show on that axis.
  a.Move({0, 1});
  Frames(1);
  EXPECT_GT(a.Rigidbody()->Velocity().y, 0.0f);
  EXPECT_EQ(a.Rigidbody()->Velocity().x, 0.0f);
}

TEST_F(ParticipantTest, AStrayBoundsObjectIsAnErrorAndADiggerDestroyedInContactIsForgottenQuietly) {
  Participant& a = Spawn("Prefabs/Digger", {0, 0}, true);
  // Made in code and not from a template, so the check at load time does not see it. It carries
  // the tag and touches a, but has no parent with a Participant, so the contact must be logged as
  // an error and must not enter the list of targets.
  engine::SceneObject& stray = S().CreateObject("Stray");
  stray.SetTag("ParticipantBounds");
  stray.AddComponent<engine::BoxCollider2D>(glm::vec2(1, 1)).SetIsTrigger(true);
  Participant& b = Spawn("Prefabs/Digger", {1, 0}, false);
  FramesUntilHit(a);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "invalid participant hierarchy"));
  ASSERT_EQ(a.AttackingParticipantInfos().size(), 1u);  // b only

  // The stray object has already logged errors, so the count is taken now and must be the same
  // after the destruction.
  const size_t errors =
      std::count_if(log.Entries().begin(), log.Entries().end(),
                    [](const engine::LogEntry& e) { return e.Level == engine::LogLevel::Error; });
  // b was spawned last, so it is the last entry. It has to leave the list before it is destroyed,
  // or the driver would update a digger that is gone.
  order.pop_back();
  S().Destroy(b.Object());
  Frames(3);
  EXPECT_TRUE(a.AttackingParticipantInfos().empty());
  EXPECT_EQ(std::count_if(log.Entries().begin(), log.Entries().end(),
                          [](const engine::LogEntry& e) { return e.Level == engine::LogLevel::Error; }),
            static_cast<std::ptrdiff_t>(errors));
  EXPECT_EQ(a.CurrentHitPoint(), 90);
}

// Each case breaks one requirement and lists fragments the error must contain, among them the
// template's path, so that whoever edits the file can find the mistake from the message alone.
TEST_F(ParticipantTest, ATemplateWhoseContactObjectCannotLeadBackToItsDiggerIsRefusedNamingTheFile) {
  const std::string nestedBounds = R"({"name": "Bounds", "tag": "ParticipantBounds", "components": [
      {"type": "BoxCollider2D", "fields": {"_isTrigger": true}}, {"type": "CollisionEventHandlersBroadcast2D"}]})";
  const std::string untaggedBounds = R"({"name": "Bounds", "components": [
      {"type": "BoxCollider2D", "fields": {"_isTrigger": true}}, {"type": "CollisionEventHandlersBroadcast2D"}]})";
  struct Case {
    std::string name;
    std::string digger;
    std::string participantsExtra;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"nested",
       DiggerTemplate("Bad", 10, nestedBounds),
       "",
       {"Prefabs/Bad", "_collisionEventHandlersBroadcast2D",
        "'Bounds' is tagged \"ParticipantBounds\" but its parent has no Participant"}},
      {"untagged",
       DiggerTemplate("Bad", 10, untaggedBounds),
       "",
       {"Prefabs/Bad", "no object of the digger is tagged \"ParticipantBounds\""}},
      {"no colours",
       DiggerTemplate("Bad", 10),
       R"(, "_enemyParticipantsDataList": [])",
       {"Prefabs/Bad", "_participantScriptableObject", "Config/Participants", "_enemyParticipantsDataList"}},
      {"no meshes",
       DiggerTemplate("Bad", 10),
       R"(, "_participantMeshSettings": [])",
       {"Prefabs/Bad", "Config/Participants", "_participantMeshSettings"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The old world goes first, so the files written next are read by a new asset store when S()
    // builds the next scene.
    TearDownWorld();
    dir.Write("Prefabs/Bad.json", c.digger);
    WriteParticipants(c.participantsExtra);
    try {
      S().Instantiate("Prefabs/Bad");
      // Reached only if no exception was thrown. It records the failure without throwing, so the
      // handler below is skipped and the remaining cases still run.
      ADD_FAILURE() << "the template loaded";
    } catch (const engine::TemplateError& e) {
      for (const std::string& part : c.expected)
        EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
    // A refused template must leave nothing half built in the scene. The count can be exactly 0
    // because no driver object was created for these cases.
    EXPECT_EQ(S().ObjectCount(), 0u);
  }
}

// ---- blocks -----------------------------------------------------------------------------------

std::string MineConfig(const std::string& kind) {
  // Four by four containers of 8 × 8 cells, each cell 1 unit wide. With a single kind in the list
  // and an appearance rate of 1, the blocks around a digger are all alike, so expected totals are
  // plain multiples. A digger at 12 with radius 4 covers 8 to 16 on each axis.
  return R"({"_containerColNum": 4, "_containerRowNum": 4, "_containerInsideColNum": 8, "_containerInsideRowNum": 8,
    "_cellSize": [1, 1], "_keepContainerNum": 1, "_limitEdgeContainerNum": 1, "_mineBlockTexture": "",
    "_mineBlockMaxLevel": 1, "_mineBlockDataOrder": [)" +
         kind + "]}";
}

// A real mine of one block kind around the diggers; the test hands each digger the blocks in its
// radius as the level does.
class ParticipantMineTest : public ParticipantTest {
 protected:
  // Has to come before the first Spawn, because it writes asset files and then builds the mine
  // from them. The shipped mine prefabs supply the container template, while the block settings
  // and the manager are the test's own, with the particle pool switched off.
  void BuildMine(const std::string& kind) {
    const std::filesystem::path source = engine::DefaultAssetRoot() / "Prefabs/Mine";
    std::filesystem::create_directories(dir.Path() / "Prefabs/Mine");
    std::filesystem::copy(
        source, dir.Path() / "Prefabs/Mine",
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    dir.Write("Config/MineBlock.json", MineConfig(kind));
    dir.Write("Prefabs/Mine/TestMine.json",
              R"({"name": "TestMine", "components": [{"type": "InfiniteMineManager",
      "fields": {"_mineContainerPrefab": {"template": "Prefabs/Mine/MineContainer"},
                 "_containerRootAnchor": {"ref": "Containers"},
                 "_mineBlockScriptableObject": {"asset": "Config/MineBlock"},
                 "_enabledBrokenParticlePool": false}}],
      "children": [{"name": "Containers"}]})");
    mine = S().Instantiate("Prefabs/Mine/TestMine").GetComponent<MineSytem::InfiniteMineManager>();
    mine->Initialize(0);
  }

  // The blocks in the digger's radius, each handed to it; returns how many there were.
  int BreakInRange(Participant& p) {
    // A block that has been used up is still found here until the mine's next ManualUpdate, so a
    // later digger is handed it again and gains 0. `gains` grows by one entry per block and is not
    // cleared here; a test that looks at one digger alone clears it first.
    int blocks = 0;
    for (auto& found :
         mine->GetMineBlockEntitiesInRange(p.WorldPosition(), p.BreakableRangeToMineBlock(), true)) {
      for (MineSytem::MineBlockEntity* block : found.MineBlocks) {
        const int before = p.CurrentScore();
        p.ApplyDamageToMineBlock(*found.MineContainer, *block, true);
        gains.push_back(p.CurrentScore() - before);
        ++blocks;
      }
    }
    return blocks;
  }

  MineSytem::InfiniteMineManager* mine = nullptr;
  std::vector<int> gains;
};

constexpr const char* kScoreKind =
    R"({"ResourceType": 2, "Level": 1, "HitPoint": 100, "Score": 3, "_appearanceMinRate": 1, "_appearanceMaxRate": 1})";
constexpr const char* kRecoveryKind =
    R"({"ResourceType": 1, "Level": 1, "HitPoint": 100, "RecoveryHitPoint": 20, "_appearanceMinRate": 1, "_appearanceMaxRate": 1})";
// Carries the same Score of 3 as the paying kind, so a score that stays at 0 comes from the
// resource type and not from a missing value.
constexpr const char* kPlainKind =
    R"({"ResourceType": 0, "Level": 1, "HitPoint": 100, "Score": 3, "_appearanceMinRate": 1, "_appearanceMaxRate": 1})";

// Three diggers go over nearly the same ground one after another. The first is paid for every
// block in reach, the second only for those the first did not reach, and the third, standing where
// the second does, for none.
TEST_F(ParticipantMineTest, BlocksInRangeBreakForTheFirstDiggerOnlyAndPayThePlayerExactlyAndTheAIScaled) {
  WriteParticipants(R"(, "_enemyScoreMultiplier": 1.5)");
  BuildMine(kScoreKind);
  Participant& player = Spawn("Prefabs/Digger", {12, 12}, true);
  Participant& ai = Spawn("Prefabs/Digger", {12.5f, 12}, false);
  Participant& late = Spawn("Prefabs/Digger", {12.5f, 12}, false);

  const int blocks = BreakInRange(player);
  ASSERT_GT(blocks, 10);  // radius 4 around a cell corner
  EXPECT_EQ(player.CurrentScore(), 3 * blocks);
  EXPECT_TRUE(std::all_of(gains.begin(), gains.end(), [](int g) { return g == 3; }));
  const auto bubbles = ActiveBubbleTexts(player);
  ASSERT_FALSE(bubbles.empty());
  EXPECT_EQ(bubbles.front(), "+3point");

  // The AI digger's radius reaches further on one side: its new blocks pay 4 or 5 each.
  gains.clear();
  BreakInRange(ai);
  int paid = 0;
  for (int g : gains) {
    // A 0 is a block the player had already taken. For the others, 3 × 1.5 = 4.5 is rounded down
    // or up for each block separately, so both 4 and 5 may occur in one run.
    EXPECT_TRUE(g == 0 || g == 4 || g == 5) << g;
    paid += g != 0;
  }
  EXPECT_GT(paid, 0);
  EXPECT_TRUE(ActiveBubbleTexts(ai).empty());

  // What the first two took is gone for the third: a warning per block and no reward.
  gains.clear();
  BreakInRange(late);
  EXPECT_EQ(late.CurrentScore(), 0);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "hit point has been 0"));

  // The marked blocks break in the mine's next update, with the first digger as their causer.
  const MineSytem::ManualUpdateInfo& broken = mine->ManualUpdate();
  // Compared with the number of blocks the player was handed. It matches only if the diggers that
  // came later did not replace the player as the causer of blocks they were handed as well.
  int byPlayer = 0;
  for (const auto& container : broken.ContainerBrokenMineInfoList) {
    for (const auto& info : container.BrokenMineInfoList)
      byPlayer += info.NeedsBreakCauser.CauserObject == &player;
  }
  EXPECT_EQ(byPlayer, blocks);
}

TEST_F(ParticipantMineTest, RecoveryNeverRaisesHitPointsAboveTheMaximumNorRevivesADeadDigger) {
  BuildMine(kRecoveryKind);
  Participant& hurt = Spawn("Prefabs/Digger", {12, 12}, true);
  // Far enough away that the two areas do not overlap: 8 to 16 for the hurt digger, 16 to 24 for
  // this one. The blocks around it are therefore untouched, and if none breaks in its name, it is
  // because it is dead.
  Participant& dead = Spawn("Prefabs/WeakDigger", {20, 20}, false);
  hurt.ReceiveDamage(30);
  // Exactly its 5 hit points, which leaves 0, and 0 already counts as dead. A block worth 20 would
  // show at once in this number if the dead could recover.
  dead.ReceiveDamage(5);
  ASSERT_EQ(hurt.CurrentHitPoint(), 70);
  ASSERT_TRUE(dead.IsDead());

  const int blocks = BreakInRange(hurt);
  ASSERT_GT(blocks, 2);  // 20 each: 90, 100, then capped
  EXPECT_EQ(hurt.CurrentHitPoint(), 100);
  EXPECT_EQ(hurt.CurrentScore(), 0);

  // A dead digger breaks nothing and gets nothing back.
  BreakInRange(dead);
  EXPECT_EQ(dead.CurrentHitPoint(), 0);
  int byHurt = 0, byDead = 0;
  for (const auto& container : mine->ManualUpdate().ContainerBrokenMineInfoList) {
    for (const auto& info : container.BrokenMineInfoList) {
      byHurt += info.NeedsBreakCauser.CauserObject == &hurt;
      byDead += info.NeedsBreakCauser.CauserObject == &dead;
    }
  }
  EXPECT_EQ(byHurt, blocks);
  EXPECT_EQ(byDead, 0);
}

TEST_F(ParticipantMineTest, PlainRockBreaksWithoutAReward) {
  BuildMine(kPlainKind);
  Participant& p = Spawn("Prefabs/Digger", {12, 12}, true);
  // Hurt first, since at full hit points a recovery would be cut off at 100 and could not be seen.
  // It must still have 70 after the blocks.
  p.ReceiveDamage(30);
  ASSERT_GT(BreakInRange(p), 2);
  EXPECT_EQ(p.CurrentScore(), 0);
  EXPECT_EQ(p.CurrentHitPoint(), 70);
  EXPECT_TRUE(ActiveBubbleTexts(p).empty());
}

}  // namespace
