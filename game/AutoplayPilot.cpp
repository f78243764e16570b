#include "game/AutoplayPilot.h"

#include <cmath>
#include <glm/geometric.hpp>

#include "engine/scene/Scene.h"
#include "game/Level.h"
#include "game/Main.h"
#include "game/Participant.h"
#include "game/ParticipantControllerBase.h"
#include "mine/MineContainer.h"

namespace Game {

namespace {
// How far the bot looks for blocks beyond its own breaking radius, in world units.
constexpr float kLookAhead = 6.0f;
// Bigger diggers closer than this are avoided.
constexpr float kDangerDistance = 7.0f;
// The drag, as a fraction of the screen height: well over the player controller's threshold.
constexpr float kDragFraction = 0.2f;
// How much of the new wish replaces the old heading per frame: smooths the steering.
constexpr float kTurnBlend = 0.15f;
}  // namespace

bool AutoplayPilot::ChooseHeading(double time, glm::vec2& heading) {
  // Whether there is a match to play is asked every frame: the finger lifts in the frame play ends.
  const Main* main = nullptr;
  if (engine::SceneObject* object = _scene.Find(_mainObject)) main = object->GetComponent<Main>();
  if (!main) {
    main = _scene.FindFirstComponent<Main>();
    _mainObject = main ? main->Object().Id() : 0;
  }
  if (!main || !main->StateMachine() || !main->StateMachine()->EqualsCurrentState(GameState::Playing))
    return false;
  const auto* level = dynamic_cast<const Level*>(main->Levels()->CurrentLevel());
  if (!level || !level->Mine()) return false;
  const Participant* player = level->PlayerParticipant();
  if (!player || player->IsDead()) return false;

  if (!_hasWish || time >= _nextAimTime) {
    _wish = Weigh(*level, *player, time);
    ++_lookCount;
    _hasWish = true;
    _nextAimTime = time + kAimInterval;
  }
  heading = _wish;
  return true;
}

glm::vec2 AutoplayPilot::Weigh(const Level& level, const Participant& player, double time) {
  const glm::vec3 at3 = player.WorldPosition();
  const glm::vec2 at(at3.x, at3.y);
  glm::vec2 wish(0.0f);

  // Pull of the blocks around: score, and recovery while hurt, over squared distance.
  const bool hurt = player.CurrentHitPoint() * 2 < player.InitialHitPoint();
  const float reach = player.BreakableRangeToMineBlock() + kLookAhead;
  level.Mine()->GetMineBlockEntitiesInRange(at3, reach, true, _blocksInRange);
  for (const MineSytem::ExistsMineBlocks& inContainer : _blocksInRange) {
    for (const MineSytem::MineBlockEntity* block : inContainer.MineBlocks) {
      const MineSytem::MineBlockData& data = block->InitialMineBlockData();
      const float value =
          static_cast<float>(data.Score) + (hurt ? static_cast<float>(data.RecoveryHitPoint) : 0.0f);
      if (value == 0.0f) continue;
      const glm::vec3 p = inContainer.MineContainer->GetMineBlockCenterWorldPosition(*block);
      const glm::vec2 to(p.x - at.x, p.y - at.y);
      const float dSq = glm::dot(to, to);
      if (dSq < 1e-6f) continue;
      // The unit direction times value / (d² + 1), in one root and one division.
      wish += to * (value / (std::sqrt(dSq) * (dSq + 1.0f)));
    }
  }

  // Push of the bigger diggers nearby, strong enough to win over any ore.
  for (const ParticipantControllerBase* controller : level.ParticipantControllers()) {
    const Participant& other = controller->Participant();
    if (&other == &player || other.IsDead() || other.CurrentLevel() <= player.CurrentLevel()) continue;
    const glm::vec3 o = other.WorldPosition();
    const glm::vec2 away(at.x - o.x, at.y - o.y);
    const float d = glm::length(away);
    if (d < 1e-3f || d > kDangerDistance) continue;
    wish += away / d * (20.0f / (d + 0.5f));
  }

  if (glm::length(wish) < 1e-4f) {
    // Nothing worth anything in sight: sweep slowly round, which soon finds fresh rock.
    const float angle = static_cast<float>(time) * 0.4f;
    wish = glm::vec2(std::cos(angle), std::sin(angle));
  }
  return glm::normalize(wish);
}

engine::PointerState AutoplayPilot::Poll(double time) {
  engine::PointerState state;
  const glm::vec2 centre(static_cast<float>(_input.ScreenWidth()) * 0.5f,
                         static_cast<float>(_input.ScreenHeight()) * 0.5f);
  glm::vec2 wish;
  if (!ChooseHeading(time, wish)) {
    if (_held) {
      state.MouseButtonUp = true;
      state.Touches.push_back(
          {0, engine::TouchPhase::Ended, centre + _heading * kDragFraction * centre.y * 2.0f});
    }
    _held = false;
    _heading = glm::vec2(0.0f);
    _hasWish = false;
    state.MousePosition = centre;
    return state;
  }
  const glm::vec2 blended = glm::length(_heading) > 0.0f ? _heading + (wish - _heading) * kTurnBlend : wish;
  _heading = glm::length(blended) > 1e-5f ? glm::normalize(blended) : wish;
  const glm::vec2 position =
      _held ? centre + _heading * (kDragFraction * static_cast<float>(_input.ScreenHeight())) : centre;
  state.MousePosition = position;
  state.MouseButtonHeld = true;
  state.MouseButtonDown = !_held;
  state.Touches.push_back({0, _held ? engine::TouchPhase::Moved : engine::TouchPhase::Began, position});
  _held = true;
  return state;
}

}  // namespace Game
