/*
 * Runs one match of diggers in a mine, from set-up through fixed steps and frames to the result.
 * InitLevel must come first: it fills the controller list that the later passes walk, and
 * StartLevel then starts the clock. In each playing frame the end rules are tested before the
 * match step, which resolves hits and deaths, marks the blocks in reach, lets the mine break them
 * and, when the player nears an edge, shifts the whole world back by one offset. The late update
 * finishes that shift for the camera and wraps the enemies. Outcomes leave through the cleared and
 * failed flags and the events, so sound, haptics or statistics can listen without being known
 * here.
 */
#include "game/Level.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderRegistry.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "foundation/ServiceLocator.h"
#include "game/CameraController.h"
#include "game/EnemyController.h"
#include "game/IUIManager.h"
#include "game/Participant.h"
#include "game/PhysicsRoot.h"
#include "game/PlayerController.h"
#include "match/IOSystemManager.h"
#include "match/IOSystemUIManager.h"
#include "mine/MineContainer.h"

namespace Game {

namespace {
bool IsPlaying(const Utilities::StateMachine<GameState>& machine) {
  return machine.EqualsCurrentState(GameState::Playing);
}
// Playing, or showing a result: the states in which the camera, the countdown text and the status
// displays keep updating.
bool IsInMatch(const Utilities::StateMachine<GameState>& machine) {
  return machine.EqualsCurrentState(GameState::Playing) || machine.EqualsCurrentState(GameState::Completed) ||
         machine.EqualsCurrentState(GameState::Failed);
}
}  // namespace

Level::Level() = default;
Level::~Level() = default;

void Level::OnDestroy() {
  // Only our own: a level loaded after this one may have published its root already.
  if (_physicsRoot && Utilities::ServiceLocator::Resolve<PhysicsRoot>() == _physicsRoot) {
    Utilities::ServiceLocator::Remove<PhysicsRoot>();
  }
}

void Level::BindFields(engine::FieldReader& fields) {
  fields.Ref("_ioSystemManager", _ioSystemManager);
  fields.Ref("_physicsRoot", _physicsRoot);
  fields.Ref("_cameraController", _cameraController);
  fields.Ref("_infiniteMineManager", _infiniteMineManager);
  fields.Ref("_levelUpBubbleTooltipAnchor", _levelUpBubbleTooltipAnchor);
  fields.Template("_levelUpBubbleTooltipPrefab", _levelUpBubbleTooltipPrefab);
  fields.Field("_levelUpBubbleTooltipPoolNum", _levelUpBubbleTooltipPoolNum, 0, Utilities::kMaxPoolSize);
  fields.Field("_levelUpBubbleTooltipOffsetToCameraRate", _levelUpBubbleTooltipOffsetToCameraRate);
  fields.Ref("_levelUpGlowParticleAnchor", _levelUpGlowParticleAnchor);
  fields.Template("_levelUpGlowParticlePrefab", _levelUpGlowParticlePrefab);
  fields.Field("_levelUpGlowParticlePoolNum", _levelUpGlowParticlePoolNum, 0, Utilities::kMaxPoolSize);
  fields.Field("_levelUpGlowParticleScaleMultiplier", _levelUpGlowParticleScaleMultiplier);
  fields.Field("_levelUpGlowParticleOffsetToCameraRate", _levelUpGlowParticleOffsetToCameraRate);
  fields.Ref("_applyDamageToParticipantParticleAnchor", _applyDamageToParticipantParticleAnchor);
  fields.Template("_applyDamageToParticipantParticlePrefab", _applyDamageToParticipantParticlePrefab);
  fields.Field("_applyDamageToParticipantParticlePoolNum", _applyDamageToParticipantParticlePoolNum, 0, Utilities::kMaxPoolSize);
  fields.Field("_applyDamageToParticipantParticleOffsetToCameraRate",
               _applyDamageToParticipantParticleOffsetToCameraRate);

  // The two arrays are matched by index and the loop bound is written out, so a new required
  // reference needs an entry at the same position in both and a larger bound.
  const char* required[] = {"_ioSystemManager", "_physicsRoot", "_cameraController", "_infiniteMineManager"};
  const bool present[] = {_ioSystemManager != nullptr, _physicsRoot != nullptr, _cameraController != nullptr,
                          _infiniteMineManager != nullptr};
  for (int i = 0; i < 4; ++i) {
    if (!present[i]) fields.Fail(required[i], "a level needs it");
  }
  // The tree is built before any field is bound, so the diggers can be checked here: a level
  // without a player cannot be played, and must fail at load rather than in the first frame.
  std::vector<PlayerController*> players;
  Object().GetComponentsInChildren(players);
  // Inactive players do not count, because InitLevel passes over them as well; accepting one here
  // would leave the level with no player controller at play time.
  const bool hasActivePlayer = std::any_of(players.begin(), players.end(), [](PlayerController* p) {
    return p->Object().IsActiveInHierarchy();
  });
  if (!hasActivePlayer) fields.Fail("PlayerController", "the level has no active PlayerController");
}

// Meant to run once per level: the controller lists are appended to and not cleared, so a second
// call would enter each digger twice. The managers are initialised before the diggers, which need
// the game settings and join the match as they are set up.
void Level::InitLevel(IUIManager* uiManager, IOSystem::IOSystemUIManager* ioSystemUIManager) {
  // Published ahead of the pools and controllers set up below, and withdrawn again in OnDestroy.
  Utilities::ServiceLocator::Register(_physicsRoot, true);

  engine::Scene& scene = GetScene();
  // Each effect is optional. An unset prefab leaves its pool pointer null, and the code that plays
  // or shifts effects tests for that.
  if (_levelUpBubbleTooltipPrefab.IsSet()) {
    _levelUpBubbleTooltipPool = std::make_unique<Utilities::GameObjectPool<Utilities::BubbleTooltip>>(
        scene, _levelUpBubbleTooltipPrefab, _levelUpBubbleTooltipPoolNum, _levelUpBubbleTooltipAnchor,
        [](Utilities::BubbleTooltip& tooltip) { tooltip.Initialize(); });
  }
  if (_levelUpGlowParticlePrefab.IsSet()) {
    _levelUpGlowParticlePool = std::make_unique<Utilities::GameObjectPool<Utilities::ParticleController>>(
        scene, _levelUpGlowParticlePrefab, _levelUpGlowParticlePoolNum, _levelUpGlowParticleAnchor);
  }
  if (_applyDamageToParticipantParticlePrefab.IsSet()) {
    _applyDamageToParticleParticlePool = std::make_unique<Utilities::GameObjectPool<Utilities::ParticleController>>(
        scene, _applyDamageToParticipantParticlePrefab, _applyDamageToParticipantParticlePoolNum,
        _applyDamageToParticipantParticleAnchor);
  }

  _ioSystemManager->Initialize(ioSystemUIManager);
  _infiniteMineManager->Initialize(0);

  const IOSystem::IOSystemGameScriptableObject& settings = _ioSystemManager->GameSettings();
  std::vector<PlayerController*> players;
  Object().GetComponentsInChildren(players);
  // Only the first active player is taken; the break leaves further ones uninitialised and outside
  // the match. Being added before the enemies puts the player at the front of the list, which
  // decides who strikes first in PlayMatchStep.
  for (PlayerController* player : players) {
    if (!player->Object().IsActiveInHierarchy()) continue;
    player->Initialize(settings);
    _participantControllers.push_back(player);
    player->Participant().SetName("Player");
    _ioSystemManager->Join(&player->Participant());
    _playerController = player;
    break;
  }
  std::vector<EnemyController*> enemies;
  Object().GetComponentsInChildren(enemies);
  for (EnemyController* enemy : enemies) {
    if (!enemy->Object().IsActiveInHierarchy()) continue;
    enemy->Initialize(settings);
    _participantControllers.push_back(enemy);
    _enemyControllers.push_back(enemy);
    enemy->Participant().SetName(_ioSystemManager->GetParticipantName());
    _ioSystemManager->Join(&enemy->Participant());
  }

  // The callback holds a bare pointer to this level and reads the list at the time of the call, so
  // it must not be run after the level is gone.
  _beforeDrawSubscription = engine::RenderRegistry::Of(scene).SubscribeBeforeDraw([this] {
    for (ParticipantControllerBase* controller : _participantControllers)
      controller->Participant().PrepareDraw();
  });

  // Has to follow the player loop, since the camera is given the controller found there.
  _cameraController->Initialize(_playerController);
  _cameraController->ResetStates(_infiniteMineManager->FirstContainerWorldPosition());

  _uiManager = uiManager;
  if (_uiManager) _uiManager->Initialize(_cameraController->Camera(), false);
}

void Level::StartLevel() {
  // Diggers break what they overlap before the first frame of play.
  WatchParticipants(true);
  _ioSystemManager->Begin();
  _startTime = GetRuntime().Time.Time();
}

// ---- fixed step ----

void Level::ManualFixedUpdate(Utilities::StateMachine<GameState>& gameStateMachine,
                              Utilities::InputController& inputController) {
  // Diggers and mine stand still once play ends, while the camera keeps stepping through the
  // result. It goes last, so it reads the diggers after their own step.
  if (IsPlaying(gameStateMachine)) {
    for (ParticipantControllerBase* controller : _participantControllers) {
      // The player is singled out because its step takes the input controller, an overload the
      // base type's call does not reach.
      if (controller == _playerController) {
        _playerController->ManualFixedUpdate(inputController);
      } else {
        controller->ManualFixedUpdate();
      }
    }
    _infiniteMineManager->ManualFixedUpdate(inputController);
  }
  if (IsInMatch(gameStateMachine)) _cameraController->ManualFixedUpdate();
}

// ---- frame ----

void Level::ManualUpdate(Utilities::StateMachine<GameState>& gameStateMachine,
                         Utilities::InputController& /*inputController*/) {
  // Runs ahead of the end rules, so that they read the countdown and the survivors as updated for
  // this frame.
  if (IsInMatch(gameStateMachine)) _ioSystemManager->ManualUpdate();

  if (IsPlaying(gameStateMachine)) {
    // The end rules, in their order. Death and the end of the countdown in one frame fail.
    if (PlayerParticipant()->IsDead()) {
      // The outcome flag is set before the call because EndGame(false) does not choose one and
      // reports _isCleared to its listeners. Returning at once keeps a later rule from adding a
      // second outcome in the same frame.
      _isFailed = true;
      _endedBy = MatchEndedBy::PlayerDead;
      EndGame(false);
      return;
    }
    if (_ioSystemManager->IsOnlyAlivePlayer()) {
      _isCleared = true;
      _endedBy = MatchEndedBy::LastAlive;
      EndGame(false);
      return;
    }
    if (const float remain = _ioSystemManager->RemainSeconds(); remain > 0.0f && remain <= 10.0f) {
      // Rounding up gives the number a countdown shows: 9.2 seconds left ticks as 10 and 0.4 as 1.
      // The remembered second limits this to one tick per number, however many frames fall within
      // it, and zero is excluded above.
      const int second = static_cast<int>(std::ceil(remain));
      if (second != _lastTickSecond) {
        _lastTickSecond = second;
        OnCountdownTick.Invoke(second);
      }
    }
    if (_ioSystemManager->IsEndedFlagged()) {
      engine::Log::Info("[Level.ManualUpdate] ioSystemManager - is ended flagged");
      // Time running out does not itself decide the result, so EndGame is asked to settle it by
      // the player's rank.
      _endedBy = MatchEndedBy::TimeUp;
      EndGame(true);
    } else {
      PlayMatchStep();
    }
  }

  if (IsInMatch(gameStateMachine)) _ioSystemManager->UpdateUICommon();
}

void Level::PlayMatchStep() {
  // Controllers in list order: the player's digger deals its hits of the frame first, and a digger
  // killed earlier in the frame no longer hits back.
  for (ParticipantControllerBase* controller : _participantControllers) {
    const ParticipantUpdateInfo info = controller->ManualUpdate();
    Participant& participant = controller->Participant();
    if (info.IsLevelUpped) OnLevelUppedParticipant(participant);
    for (const ApplyDamageToParticipantInfo& hit : info.ApplyDamageToParticipantInfoList) {
      engine::Log::Info("[Level.ManualUpdate] apply damage to participant");
      // A hit may carry no participant. It then raises no event and counts no kill, but its effect
      // still plays at the hit position.
      if (hit.Participant) OnParticipantHit.Invoke(participant, *hit.Participant, hit.HitPosition);
      // A dead victim only ever takes its last hit: this one was the kill.
      if (hit.Participant && hit.Participant->IsDead()) {
        // These count the kills of every digger, not just the player's. A level 5 digger killing a
        // level 3 one adds to Total and ByHigherLevel; between equal levels only Total grows.
        ++_kills.Total;
        if (participant.CurrentLevel() > hit.Participant->CurrentLevel()) ++_kills.ByHigherLevel;
        if (participant.CurrentLevel() < hit.Participant->CurrentLevel()) ++_kills.ByLowerLevel;
      }
      if (_applyDamageToParticleParticlePool) {
        if (Utilities::ParticleController* effect = _applyDamageToParticleParticlePool->PickObject()) {
          effect->Play(TowardCamera(hit.HitPosition, _applyDamageToParticipantParticleOffsetToCameraRate));
        }
      }
    }
    if (participant.IsDeadFlagged()) {
      // The digger leaves the match before the event is raised, so listeners see the standings
      // without it.
      _ioSystemManager->Leave(&participant);
      OnParticipantDied.Invoke(participant);
    }
  }

  // Blocks are marked before the mine updates, so what the diggers reach in this frame also breaks
  // in this frame and is counted below.
  WatchParticipants(false);
  int broken = 0;
  for (const auto& container : _infiniteMineManager->ManualUpdate().ContainerBrokenMineInfoList) {
    broken += static_cast<int>(container.BrokenMineInfoList.size());
  }
  if (broken > 0) OnBlocksBroken.Invoke(broken);

  // Only the player's bounds can call for a shift. All four sides are reported before the question
  // is asked, so one shift answers for a corner as well as for an edge.
  const GridData::Box2D& box = PlayerParticipant()->BoundsBox2D();
  _infiniteMineManager->CheckIsOverEdgeLimitMinX(box.Min().x);
  _infiniteMineManager->CheckIsOverEdgeLimitMinY(box.Min().y);
  _infiniteMineManager->CheckIsOverEdgeLimitMaxX(box.Max().x);
  _infiniteMineManager->CheckIsOverEdgeLimitMaxY(box.Max().y);
  if (_infiniteMineManager->IsNeedsReset()) ShiftOrigin();

  _cameraController->UpdateOffsetDistance(PlayerParticipant()->CurrentLevel(), false);
  _ioSystemManager->UpdateUIPlaying();
}

void Level::WatchParticipants(bool /*isInitial*/) {
  // Entries pair with controllers by index, and resizing keeps the existing ones, so what was
  // remembered lasts from frame to frame.
  _watchedReaches.resize(_participantControllers.size());
  const std::uint64_t mineUpdate = _infiniteMineManager->UpdateCount();
  const std::uint64_t mineRegenerations = _infiniteMineManager->RegenerationCount();
  for (size_t i = 0; i < _participantControllers.size(); ++i) {
    ParticipantControllerBase* controller = _participantControllers[i];
    Participant& participant = controller->Participant();
    if (participant.IsDead()) continue;
    const glm::vec3 position = participant.WorldPosition();
    const float range = participant.BreakableRangeToMineBlock();
    // A digger that has not moved nor grown since its last query, with the mine updated since and
    // no rock regenerated: every solid block of that circle was marked then and broke in the
    // update, so the same query would find none (a digger at rest asks nothing).
    WatchedReach& last = _watchedReaches[i];
    // Exact float comparison is intended: the slightest move or growth must ask again. An
    // unchanged update count also asks again, as the blocks marked last time may not have been
    // broken yet.
    if (last.Digger == &participant && last.Position == position && last.Range == range &&
        last.MineUpdate != mineUpdate && last.MineRegenerations == mineRegenerations) {
      continue;
    }
    last = {&participant, position, range, mineUpdate, mineRegenerations};
    _infiniteMineManager->GetMineBlockEntitiesInRange(position, range, true, _blocksInRange);
    for (const MineSytem::ExistsMineBlocks& inContainer : _blocksInRange) {
      for (MineSytem::MineBlockEntity* block : inContainer.MineBlocks) {
        participant.ApplyDamageToMineBlock(*inContainer.MineContainer, *block, true);
      }
    }
  }
}

// Everything that stores a world position has to move by the same offset, or it would jump against
// the rest. Diggers, tooltips and both particle pools move here; the camera follows in
// ManualLateUpdate, using the offset kept in _resetOffsetPosition. Anything new that holds a world
// position belongs in one of these two places.
void Level::ShiftOrigin() {
  const glm::vec3 offset = _infiniteMineManager->ResetState();
  _resetOffsetPosition = offset;
  for (ParticipantControllerBase* controller : _participantControllers) controller->ForceOffset(offset);
  if (_levelUpBubbleTooltipPool) {
    _levelUpBubbleTooltipPool->Batch([&](Utilities::BubbleTooltip& tooltip, int) { tooltip.SetOffsetPosition(offset); });
  }
  for (auto* pool : {_levelUpGlowParticlePool.get(), _applyDamageToParticleParticlePool.get()}) {
    if (pool) pool->Batch([&](Utilities::ParticleController& effect, int) { effect.OffsetPosition(offset); });
  }
}

// ---- after the frame ----

void Level::ManualLateUpdate(Utilities::StateMachine<GameState>& gameStateMachine,
                             Utilities::InputController& /*inputController*/) {
  if (IsPlaying(gameStateMachine)) {
    if (_infiniteMineManager->IsResetFrame()) {
      engine::Log::Info("[Level.ManualLateUpdate] needs reset");
      _cameraController->ResetStates(_resetOffsetPosition);
    }
    const engine::Bounds bounds = _infiniteMineManager->Bounds();
    // Enemies are wrapped after any shift of this frame, so their positions and the bounds are
    // compared once both have settled. The player is not wrapped; its nearing an edge moves the
    // origin instead.
    for (EnemyController* enemy : _enemyControllers) enemy->CheckPosition(bounds.Min(), bounds.Max());
  }
  if (IsInMatch(gameStateMachine)) {
    for (ParticipantControllerBase* controller : _participantControllers) controller->Participant().ManualLateUpdate();
  }
}

// ---- the end ----

void Level::EndGame(bool needsStatusCheck) {
  // With needsStatusCheck false the caller must already have set the outcome flag. The end time is
  // stored before the event, so a listener asking for MatchDuration gets the final length.
  engine::Log::Info("[Level.EndGame]");
  for (ParticipantControllerBase* controller : _participantControllers) controller->EndGame();
  if (needsStatusCheck) {
    if (_ioSystemManager->IsPlayerFirstRank()) {
      _isCleared = true;
    } else {
      _isFailed = true;
    }
  }
  _endTime = GetRuntime().Time.Time();
  OnMatchEnded.Invoke(_isCleared);
}

float Level::MatchDuration() const {
  // A negative time means not set. Before the start the result is 0, during play it grows with the
  // clock, and after the end it is fixed: a start at 12 and an end at 72 give 60.
  if (_startTime < 0.0f) return 0.0f;
  const float end = _endTime >= 0.0f ? _endTime : GetRuntime().Time.Time();
  return end - _startTime;
}

Participant* Level::PlayerParticipant() const {
  // Null until InitLevel has found the player. The match step uses the result unchecked, relying
  // on the active player that BindFields demands.
  return _playerController ? &_playerController->Participant() : nullptr;
}

void Level::OnLevelUppedParticipant(Participant& participant) {
  OnParticipantLevelUp.Invoke(participant);
  if (_levelUpBubbleTooltipPool) {
    if (Utilities::BubbleTooltip* tooltip = _levelUpBubbleTooltipPool->PickObject()) {
      tooltip->StartAnimation("level up " + std::to_string(participant.CurrentLevel()), participant.RootTransform(),
                              _levelUpBubbleTooltipOffsetToCameraRate);
    }
  }
  if (_levelUpGlowParticlePool) {
    if (Utilities::ParticleController* glow = _levelUpGlowParticlePool->PickObject()) {
      const float rate = _levelUpGlowParticleOffsetToCameraRate;
      glow->Play(TowardCamera(participant.RootTransform().Position(), rate));
      glow->SetScale(participant.CurrentScale().x * _levelUpGlowParticleScaleMultiplier);
      // The glow follows its digger while it plays; the digger is looked up by id each frame, as it
      // may die and be destroyed first.
      const engine::ObjectId followed = participant.Object().Id();
      engine::Scene* scene = &GetScene();
      // Assigning replaces the callback of an earlier use, so a glow picked from the pool again
      // follows its new digger and not the old one. If the digger is gone, the glow stays at its
      // last position.
      glow->OnUpdatePlaying = [this, glow, followed, scene, rate] {
        if (engine::SceneObject* object = scene->Find(followed)) {
          if (auto* p = object->GetComponent<Participant>()) {
            glow->SetPosition(TowardCamera(p->RootTransform().Position(), rate));
          }
        }
      };
    }
  }
}

glm::vec3 Level::TowardCamera(const glm::vec3& p, float rate) const {
  const engine::Camera* camera = _cameraController->Camera();
  if (!camera) return p;
  const glm::vec3 c = camera->GetTransform().Position();
  // Moves the point along the line to the camera by a fraction of the distance, so an effect sits
  // in front of its digger. With p at the origin, the camera at (0, 0, 20) and a rate of 0.1, the
  // result is (0, 0, 2). The clamp keeps it from passing the camera or going behind p.
  return p + (c - p) * std::clamp(rate, 0.0f, 1.0f);
}

}  // namespace Game
