/*
 * Steers diggers through the player and AI controllers in a physics scene built from small
 * templates in a temporary folder. Spawn instantiates a template in a world that is built on first
 * use and initialises its controller. From there PlayerStep feeds touches to the player by hand,
 * while Frames runs AI controllers from hooks inside the scene's own frames. The assertions read
 * velocity, position and direction back from the digger. A test that needs other AI settings has
 * to write its template before it spawns.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <glm/geometric.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Random.h"
#include "engine/input/PointerState.h"
#include "engine/physics2d/Physics2DRegistration.h"
#include "engine/physics2d/Physics2DWorld.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/render/RenderComponents.h"
#include "foundation/CollisionEventHandlersBroadcast2D.h"
#include "foundation/EffectComponents.h"
#include "foundation/InputController.h"
#include "game/EnemyController.h"
#include "game/GameComponents.h"
#include "game/Participant.h"
#include "game/PlayerController.h"
#include "tests/support/FrameHooks.h"
#include "tests/support/TestWorld.h"

namespace {

using Game::EnemyController;
using Game::Participant;
using Game::PlayerController;

using FrameHooks = testing_support::FrameHooks;

// Written as Config/Participants.json, which the digger template names as the asset
// Config/Participants; the two paths must stay in step.
constexpr const char* kParticipants = R"({
  "_playerParticipantData": {"OuterColor": [1, 0, 0, 1], "InnerColor": [0.5, 0, 0, 1]},
  "_enemyParticipantsDataList": [{"OuterColor": [0, 0, 1, 1], "InnerColor": [0, 0, 0.5, 1]}],
  "_participantMeshSettings": [{"Mesh": "Meshes/DrillA"}]})";

// The least digger a controller can steer: a body, the digger, its bounds and the controller, with
// no display parts at all (they are optional).
std::string DiggerTemplate(const std::string& controller, const std::string& controllerFields) {
  // controllerFields is pasted straight after the participant field, so text that isn't empty must
  // begin with a comma. Gravity is 0, so it adds nothing to the velocities the tests compare.
  return R"({"name": "Digger", "components": [
      {"type": "Rigidbody2D", "fields": {"_gravityScale": 0}},
      {"type": "Participant", "fields": {
        "_participantScriptableObject": {"asset": "Config/Participants"},
        "_rigidbody2D": {"ref": ""}, "_collisionEventHandlersBroadcast2D": {"ref": "Bounds"},
        "_deltaMoveSpeed": [5, 5], "_moveSpeedDeltaMultiplier": 0.2}},
      {"type": ")" +
         controller + R"(", "fields": {"participant": {"ref": ""})" + controllerFields + R"(}}],
    "children": [{"name": "Bounds", "tag": "ParticipantBounds", "components": [
      {"type": "BoxCollider2D", "fields": {"_isTrigger": true}}, {"type": "CollisionEventHandlersBroadcast2D"}]}]})";
}

class ControllerTest : public ::testing::Test {
 protected:
  // Writes files and leaves the world unbuilt, so a test can still replace the enemy template.
  ControllerTest() {
    dir.Write("Config/Participants.json", kParticipants);
    dir.Write("Prefabs/Player.json", DiggerTemplate("PlayerController", ""));
    WriteEnemy(R"(, "_changeDirectionMinInterval": 0.2, "_changeDirectionMaxInterval": 0.4,
                   "_changeDirectionMinAngle": -60, "_changeDirectionMaxAngle": 60)");
  }
  // Replaces the same file each time, so the last call before the spawn decides the AI's settings.
  void WriteEnemy(const std::string& fields) {
    dir.Write("Prefabs/Enemy.json", DiggerTemplate("EnemyController", fields));
  }

  // After world.reset() the next call builds a fresh world and registers the component types
  // again, which must happen before a template that names them is instantiated. PlayerStep's touch
  // at (500, 1000) is the centre of the screen size set here.
  testing_support::TestWorld& World() {
    if (!world) {
      world = std::make_unique<testing_support::TestWorld>(dir.Path());
      engine::RegisterRenderComponents(world->registry);
      engine::RegisterPhysics2DComponents(world->registry);
      Utilities::RegisterEffectComponents(world->registry);
      Utilities::RegisterContactRelayComponents(world->registry);
      Game::RegisterGameComponents(world->registry);
      world->input.SetScreenSize(1000, 2000);
    }
    return *world;
  }

  // C must be the controller type the template contains, because the component is dereferenced
  // without a check. The reference belongs to the scene and ends with the world.
  template <class C>
  C& Spawn(const char* prefab, glm::vec2 at = glm::vec2(0.0f)) {
    engine::SceneObject& object = World().GetScene().Instantiate(prefab);
    object.GetTransform().SetPosition({at.x, at.y, 0.0f});
    C& controller = *object.GetComponent<C>();
    controller.Initialize(match);
    return controller;
  }

  // Drives every AI controller as the level does, one frame of `length` seconds at a time.
  void Frames(const std::vector<EnemyController*>& ai, int n, double length = 0.1) {
    // One hooks object serves all calls in a world; each call replaces its callbacks, so just the
    // controllers passed last are driven.
    if (!hooks) {
      hooks = &World().GetScene().CreateObject("Hooks").AddComponent<FrameHooks>();
    }
    // The list is captured by value because the hooks outlive this call and callers pass temporary
    // lists. The controllers behind the pointers must still exist when frames run.
    hooks->OnFixed = [ai] {
      for (EnemyController* c : ai) c->ManualFixedUpdate();
    };
    hooks->OnFrame = [ai] {
      for (EnemyController* c : ai) c->ManualUpdate();
    };
    World().Frames(n, length);
  }

  // One fixed step of the player's controller with a touch that began at the screen centre and is
  // now `drag` pixels away (or no touch at all).
  void PlayerStep(PlayerController& player, const glm::vec2* drag) {
    engine::PointerState state;
    // The first call of a touch puts the finger at the centre whatever the drag, so the drag takes
    // effect from the second call. A null drag sends no touch, and the next drag then begins a new
    // one.
    if (drag) {
      const engine::TouchPhase phase = touching ? engine::TouchPhase::Moved : engine::TouchPhase::Began;
      const glm::vec2 at = touching ? glm::vec2(500, 1000) + *drag : glm::vec2(500, 1000);
      state.Touches.push_back(engine::Touch{0, phase, at});
      touching = true;
    } else {
      touching = false;
    }
    // The order matters: the input controller reads the state set here, and the player then reads
    // the input controller, all within one step.
    World().input.SetState(state);
    input->ManualFixedUpdate();
    player.ManualFixedUpdate(*input);
  }
  glm::vec2 Velocity(const Participant& p) const { return p.Rigidbody()->Velocity(); }

  // Members are destroyed in reverse order: input goes before the world whose input it was built
  // on, and the world before the folder it was given.
  testing_support::TempDir dir;
  std::unique_ptr<testing_support::TestWorld> world;
  IOSystem::IOSystemGameScriptableObject match;
  // Owned by the scene, so it dangles once the world is reset unless it is cleared as well.
  FrameHooks* hooks = nullptr;
  std::unique_ptr<Utilities::InputController> input;
  bool touching = false;
};

TEST_F(ControllerTest, ThePlayerMovesAtFullSpeedOnlyForADragLongerThanTheThreshold) {
  struct Case {
    const char* name;
    glm::vec2 drag;  // pixels on a 1000 x 2000 screen
    glm::vec2 direction;
  };
  // Expected directions count each axis as a fraction of the screen: 300 of 1000 and 600 of 2000
  // are both 0.3, hence an exact diagonal. Likewise 100 across is 0.1 and gives no movement, while
  // 220 along the height is 0.11 and does.
  const std::vector<Case> cases = {
      {"held still", {0, 0}, {0, 0}},
      {"short of the threshold", {90, 0}, {0, 0}},
      {"at the threshold", {100, 0}, {0, 0}},
      {"just past it", {0, 220}, {0, 1}},
      {"long", {0, 1900}, {0, 1}},
      {"diagonal", {300, -600}, {std::sqrt(0.5f), -std::sqrt(0.5f)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a body at rest, without speed left over from the case before.
    world.reset();
    PlayerController& player = Spawn<PlayerController>("Prefabs/Player");
    EXPECT_TRUE(player.Participant().IsPlayer());
    input = std::make_unique<Utilities::InputController>(World().input);
    touching = false;
    // The template's multiplier of 0.2 leaves 0.8 of the gap after each chase, so a gap of 5 is
    // below the tolerance of 1e-3 after about 39 of them; 200 steps leave ample room.
    for (int i = 0; i < 200; ++i) PlayerStep(player, &c.drag);
    // Top speed 5 per axis, reached through the chaser.
    const glm::vec2 v = Velocity(player.Participant());
    EXPECT_NEAR(v.x, c.direction.x * 5.0f, 1e-3f);
    EXPECT_NEAR(v.y, c.direction.y * 5.0f, 1e-3f);
  }
}

TEST_F(ControllerTest, ThePlayersDiggerCoastsToAStopWhenTheDragEndsOrFallsShort) {
  PlayerController& player = Spawn<PlayerController>("Prefabs/Player");
  input = std::make_unique<Utilities::InputController>(World().input);
  const glm::vec2 drag(400, 0), shortDrag(50, 0);
  for (int i = 0; i < 50; ++i) PlayerStep(player, &drag);
  const float moving = Velocity(player.Participant()).x;
  ASSERT_GT(moving, 4.9f);
  // A step applies the target set in the step before, so the slowing starts one step after the drag
  // falls inside the threshold; then the chaser closes a fifth of the gap per step.
  PlayerStep(player, &shortDrag);
  const float released = Velocity(player.Participant()).x;
  EXPECT_GE(released, moving);
  // Lifting the finger keeps the target at rest, so five steps leave 0.8^5, about 0.33, of the
  // speed: roughly 1.64 from 5.
  for (int i = 0; i < 5; ++i) PlayerStep(player, nullptr);
  EXPECT_NEAR(Velocity(player.Participant()).x, released * std::pow(0.8f, 5.0f), 1e-4f);
  for (int i = 0; i < 100; ++i) PlayerStep(player, nullptr);
  EXPECT_NEAR(Velocity(player.Participant()).x, 0.0f, 1e-4f);
}

TEST_F(ControllerTest, AnAIWithoutTurnsKeepsItsFirstRandomDirectionAndItsMatchSpeed) {
  // With both angles 0 the AI still takes its turns, but each one rotates by nothing, so the
  // direction must survive them.
  WriteEnemy(R"(, "_changeDirectionMinInterval": 0.1, "_changeDirectionMaxInterval": 0.3,
                 "_changeDirectionMinAngle": 0, "_changeDirectionMaxAngle": 0, "_minSpeed": 2, "_maxSpeed": 3)");
  // This is a copy, so drawing from it leaves the world's generator untouched for the spawn below.
  // It must be taken before the spawn uses up those draws.
  engine::Random replay = World().random;  // the first two draws are the direction, x first
  // Separate statements fix the order of the draws; as two arguments of one call they could be
  // evaluated in either order.
  const float x = replay.Range(-1.0f, 1.0f);
  const float y = replay.Range(-1.0f, 1.0f);
  const glm::vec2 first = glm::normalize(glm::vec2(x, y));

  EnemyController& ai = Spawn<EnemyController>("Prefabs/Enemy");
  EXPECT_FALSE(ai.Participant().IsPlayer());
  const float speed = ai.Participant().DeltaMoveSpeed().x;
  EXPECT_GE(speed, 2.0f);
  EXPECT_LE(speed, 3.0f);
  // One draw serves both axes; different speeds per axis would bend the path away from the drawn
  // direction.
  EXPECT_EQ(ai.Participant().DeltaMoveSpeed().y, speed);

  const glm::vec3 start = ai.Participant().WorldPosition();
  for (int i = 0; i < 30; ++i) {  // 3 s: ten or more direction changes
    Frames({&ai}, 1);
    EXPECT_NEAR(ai.CurrentDirection().x, first.x, 1e-5f);
    EXPECT_NEAR(ai.CurrentDirection().y, first.y, 1e-5f);
  }
  const glm::vec3 moved = ai.Participant().WorldPosition() - start;
  // The slowest possible draw covers a little under 6 units in 3 s, so 2 leaves room for the
  // chaser to build up speed.
  EXPECT_GT(glm::length(moved), 2.0f);
  EXPECT_NEAR(glm::dot(glm::normalize(glm::vec2(moved)), first), 1.0f, 1e-4f);
  EXPECT_EQ(ai.Participant().DeltaMoveSpeed().x, speed);  // drawn once per match, not per turn
}

TEST_F(ControllerTest, AnAITurnsByItsDrawnAngleOnlyOnceItsKeepIntervalHasRunOut) {
  // Equal minimum and maximum make the random draws predictable: a turn of 90 degrees after 0.45
  // s. A quarter turn maps (x, y) to (-y, x), for example (0.6, 0.8) to (-0.8, 0.6).
  WriteEnemy(R"(, "_changeDirectionMinInterval": 0.45, "_changeDirectionMaxInterval": 0.45,
                 "_changeDirectionMinAngle": 90, "_changeDirectionMaxAngle": 90)");
  EnemyController& ai = Spawn<EnemyController>("Prefabs/Enemy");
  const glm::vec2 d0 = ai.CurrentDirection();
  EXPECT_NEAR(glm::length(d0), 1.0f, 1e-5f);
  EXPECT_FLOAT_EQ(ai.CurrentKeepInputInterval(), 0.45f);
  // 0.1 s frames: 0.4 s since the turn made in Initialize is not past 0.45 s, 0.5 s is.
  Frames({&ai}, 5);
  EXPECT_EQ(ai.CurrentDirection(), d0);
  Frames({&ai}, 1);
  // A positive angle turns (1, 0) toward (0, 1).
  EXPECT_NEAR(ai.CurrentDirection().x, -d0.y, 1e-5f);
  EXPECT_NEAR(ai.CurrentDirection().y, d0.x, 1e-5f);
}

TEST_F(ControllerTest, AnAIOutsideTheFieldReentersFromTheOppositeEdgeKeepingItsVelocity) {
  struct Case {
    glm::vec2 at;
    glm::vec3 expected;
  };
  const glm::vec3 min(0, 0, 0), max(100, 100, 0);
  // A position outside keeps its distance past the edge: 101 is 1 beyond 100 and comes back at 1,
  // and -1 comes back at 99. The 250 case needs two field widths taken off to reach 50, and a
  // position exactly on an edge counts as inside.
  const std::vector<Case> cases = {
      {{101, 50}, {1, 50, 0}},
      {{-1, 50}, {99, 50, 0}},
      {{50, 105}, {50, 5, 0}},
      {{50, -0.5f}, {50, 99.5f, 0}},
      {{-1, 101}, {99, 1, 0}},
      {{250, 50}, {50, 50, 0}},
      {{50, 50}, {50, 50, 0}},
      {{100, 0}, {100, 0, 0}},
      // Only the axis that is outside wraps: x = 0 is inside and stays.
      {{0, 101}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.at.x) + ", " + std::to_string(c.at.y));
    world.reset();
    // The old hooks object went with the scene just destroyed, so a kept pointer would make a
    // later Frames call write to freed memory.
    hooks = nullptr;
    EnemyController& ai = Spawn<EnemyController>("Prefabs/Enemy");
    // A step applies the target set in the one before, so two steps let the digger pick up a
    // velocity to compare.
    ai.ManualFixedUpdate();
    ai.ManualFixedUpdate();
    // The z of 3 shows whether CheckPosition wrote a position: a wrap sets z to 0, while a digger
    // inside keeps its 3.
    ai.Participant().SetPosition({c.at.x, c.at.y, 3.0f});
    const glm::vec2 before = Velocity(ai.Participant());
    const glm::vec2 direction = ai.CurrentDirection();
    ai.CheckPosition(min, max);
    const glm::vec3 p = ai.Participant().WorldPosition();
    EXPECT_NEAR(p.x, c.expected.x, 1e-4f);
    EXPECT_NEAR(p.y, c.expected.y, 1e-4f);
    // The body is teleported at the next physics step and goes on as it went.
    engine::Physics2DWorld::Of(World().GetScene()).FixedStep(0.02f);
    EXPECT_EQ(Velocity(ai.Participant()), before);
    EXPECT_EQ(ai.CurrentDirection(), direction);
    // Mirrors the inclusive edges, so (100, 0) must keep its z as well.
    if (c.at.x >= 0 && c.at.x <= 100 && c.at.y >= 0 && c.at.y <= 100) {
      EXPECT_EQ(p.z, 3.0f);  // untouched inside
    } else {
      EXPECT_EQ(p.z, 0.0f);
    }
  }
}

TEST_F(ControllerTest, ADeadAIIsStoppedEveryFixedStepAndStaysWhereItDied) {
  EnemyController& ai = Spawn<EnemyController>("Prefabs/Enemy");
  // One second of frames gets the digger moving; without that, standing still after death would
  // prove nothing.
  Frames({&ai}, 10);
  ASSERT_GT(glm::length(Velocity(ai.Participant())), 1.0f);
  ai.Participant().ReceiveDamage(1000);
  ASSERT_TRUE(ai.Participant().IsDead());
  const glm::vec3 at = ai.Participant().WorldPosition();
  // Checked after every frame and with exact equality, so the stop must take hold before the body
  // is next moved, and no later step may set it going again.
  for (int i = 0; i < 5; ++i) {
    Frames({&ai}, 1);
    EXPECT_EQ(Velocity(ai.Participant()), glm::vec2(0.0f));
    EXPECT_EQ(ai.Participant().WorldPosition(), at);
  }
}

TEST_F(ControllerTest, TheBaseForwardsTheOriginShiftAndTheEndOfTheMatch) {
  EnemyController& ai = Spawn<EnemyController>("Prefabs/Enemy", {10, 20});
  // The calls go through the base type, so they check what a caller that knows just the base class
  // gets.
  Game::ParticipantControllerBase& base = ai;
  Frames({&ai}, 3);
  const glm::vec3 at = ai.Participant().WorldPosition();
  // The z of 99 must be dropped: the shift applies to x and y alone.
  base.ForceOffset({-8, 4, 99});
  EXPECT_EQ(ai.Participant().WorldPosition(), at + glm::vec3(-8, 4, 0));
  // Stepping the participant directly, without its controller, must already give zero velocity:
  // the end of the match stops it at once instead of letting it coast.
  base.EndGame();
  base.Participant().ManualFixedUpdate();
  EXPECT_EQ(Velocity(ai.Participant()), glm::vec2(0.0f));
}

TEST_F(ControllerTest, AControllerWithoutItsDiggerIsRefusedAtLoad) {
  // The controller is present but its participant field isn't set, which has to fail while the
  // template loads and not later during play.
  dir.Write("Prefabs/Lost.json", R"({"name": "Lost", "components": [{"type": "EnemyController"}]})");
  try {
    World().GetScene().Instantiate("Prefabs/Lost");
    ADD_FAILURE() << "the template loaded";
  } catch (const engine::TemplateError& e) {
    // The message must name both the template and the missing field, so that a broken prefab can
    // be found from the error alone.
    EXPECT_NE(std::string(e.what()).find("Prefabs/Lost"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("participant"), std::string::npos) << e.what();
  }
}

}  // namespace
