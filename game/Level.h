#pragma once

#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/scene/FieldReader.h"
#include "foundation/BubbleTooltip.h"
#include "foundation/GameObjectPool.h"
#include "foundation/ParticleController.h"
#include "game/LevelBase.h"
#include "mine/InfiniteMineManager.h"

namespace IOSystem {
class IOSystemManager;
class IOSystemUIManager;
}  // namespace IOSystem

namespace Game {

class CameraController;
class EnemyController;
class Participant;
class ParticipantControllerBase;
class PhysicsRoot;
class PlayerController;

// What ended a match.
enum class MatchEndedBy { None, PlayerDead, LastAlive, TimeUp };

// The level template's root component and the orchestrator of one match: it wires the roster, the
// mine, the diggers, the camera, the HUD and the effect pools at set-up, and in each of Main's
// calls drives them in a fixed order (see the three Manual… operations). Everything it drives is
// part of the same level instance, so every pointer here lives exactly as long as the level.
class Level final : public LevelBase {
 public:
  Level();
  ~Level() override;

  void BindFields(engine::FieldReader& fields) override;
  // Takes the level's debris root out of the process-wide registry, where InitLevel put it.
  void OnDestroy() override;

  void InitLevel(IUIManager* uiManager, IOSystem::IOSystemUIManager* ioSystemUIManager);
  void StartLevel() override;
  void ManualFixedUpdate(Utilities::StateMachine<GameState>& gameStateMachine,
                         Utilities::InputController& inputController) override;
  void ManualUpdate(Utilities::StateMachine<GameState>& gameStateMachine,
                    Utilities::InputController& inputController) override;
  void ManualLateUpdate(Utilities::StateMachine<GameState>& gameStateMachine,
                        Utilities::InputController& inputController) override;
  void EndLevel() {}

  bool IsCleared() const override { return _isCleared; }
  bool IsFailed() const override { return _isFailed; }
  bool IsNeededRestart() const override { return false; }

  // ---- for observers: reports, tests, the autoplay bot ----
  MatchEndedBy EndedBy() const { return _endedBy; }
  // Frame time from StartLevel to the end of the match (or to now while it runs).
  float MatchDuration() const;
  Participant* PlayerParticipant() const;
  const std::vector<ParticipantControllerBase*>& ParticipantControllers() const { return _participantControllers; }
  IOSystem::IOSystemManager* Match() const { return _ioSystemManager; }
  MineSytem::InfiniteMineManager* Mine() const { return _infiniteMineManager; }
  CameraController* Camera() const { return _cameraController; }
  const glm::vec3& ResetOffsetPosition() const { return _resetOffsetPosition; }
  // Kills of the match so far, by how the killer's level compared with the victim's.
  struct KillTally {
    int Total = 0;
    int ByHigherLevel = 0;
    int ByLowerLevel = 0;
  };
  const KillTally& Kills() const { return _kills; }
  Utilities::GameObjectPool<Utilities::ParticleController>* HitEffectPool() const {
    return _applyDamageToParticleParticlePool.get();
  }
  Utilities::GameObjectPool<Utilities::ParticleController>* GlowPool() const { return _levelUpGlowParticlePool.get(); }
  Utilities::GameObjectPool<Utilities::BubbleTooltip>* LevelUpPopupPool() const {
    return _levelUpBubbleTooltipPool.get();
  }

  // ---- events of the match, raised where the level learns of them (listeners: the match's
  // sound). Handlers must not change the level. ----
  // Blocks the mine broke in this frame's update (at least one).
  engine::Event<int> OnBlocksBroken;
  // One contact hit: the digger that hit, the one hit, and where.
  engine::Event<Participant&, Participant&, const glm::vec3&> OnParticipantHit;
  // A digger died and leaves the match (the player's digger too).
  engine::Event<Participant&> OnParticipantDied;
  engine::Event<Participant&> OnParticipantLevelUp;
  // Once per whole second of the countdown's last ten: 10, 9, … 1.
  engine::Event<int> OnCountdownTick;
  // The match is over: true when cleared, false when failed.
  engine::Event<bool> OnMatchEnded;

 private:
  void PlayMatchStep();
  void WatchParticipants(bool isInitial);
  void ShiftOrigin();
  void EndGame(bool needsStatusCheck);
  void OnLevelUppedParticipant(Participant& participant);
  // p pulled toward the main camera by `rate` (0..1), so effects draw in front of the rock face.
  glm::vec3 TowardCamera(const glm::vec3& p, float rate) const;

  IOSystem::IOSystemManager* _ioSystemManager = nullptr;
  PhysicsRoot* _physicsRoot = nullptr;
  CameraController* _cameraController = nullptr;
  MineSytem::InfiniteMineManager* _infiniteMineManager = nullptr;
  engine::Transform* _levelUpBubbleTooltipAnchor = nullptr;
  engine::TemplateRef _levelUpBubbleTooltipPrefab;
  int _levelUpBubbleTooltipPoolNum = 1;
  float _levelUpBubbleTooltipOffsetToCameraRate = 0.0f;
  engine::Transform* _levelUpGlowParticleAnchor = nullptr;
  engine::TemplateRef _levelUpGlowParticlePrefab;
  int _levelUpGlowParticlePoolNum = 1;
  float _levelUpGlowParticleScaleMultiplier = 1.0f;
  float _levelUpGlowParticleOffsetToCameraRate = 0.0f;
  engine::Transform* _applyDamageToParticipantParticleAnchor = nullptr;
  engine::TemplateRef _applyDamageToParticipantParticlePrefab;
  int _applyDamageToParticipantParticlePoolNum = 1;
  float _applyDamageToParticipantParticleOffsetToCameraRate = 0.0f;
  bool _isCleared = false;
  bool _isFailed = false;
  glm::vec3 _resetOffsetPosition{0.0f};
  std::vector<ParticipantControllerBase*> _participantControllers;
  // The AI diggers' controllers among them, in the same order: the ones the mine's edges wrap.
  std::vector<EnemyController*> _enemyControllers;
  PlayerController* _playerController = nullptr;
  std::unique_ptr<Utilities::GameObjectPool<Utilities::BubbleTooltip>> _levelUpBubbleTooltipPool;
  std::unique_ptr<Utilities::GameObjectPool<Utilities::ParticleController>> _levelUpGlowParticlePool;
  std::unique_ptr<Utilities::GameObjectPool<Utilities::ParticleController>> _applyDamageToParticleParticlePool;

  MatchEndedBy _endedBy = MatchEndedBy::None;
  // The countdown second last reported by OnCountdownTick.
  int _lastTickSecond = 0;
  KillTally _kills;
  float _startTime = -1.0f;
  float _endTime = -1.0f;
  // Places the diggers' status labels before a frame is drawn (Participant::PrepareDraw).
  engine::EventSubscription _beforeDrawSubscription;
  // Kept between frames so the range query of every digger allocates nothing once warm.
  MineSytem::MineBlocksInRange _blocksInRange;
  // Each digger's last range query (by its place in _participantControllers) and the mine's
  // update and regeneration counts when it was made (see WatchParticipants).
  struct WatchedReach {
    const Participant* Digger = nullptr;
    glm::vec3 Position{0.0f};
    float Range = 0.0f;
    std::uint64_t MineUpdate = 0;
    std::uint64_t MineRegenerations = 0;
  };
  std::vector<WatchedReach> _watchedReaches;
};

}  // namespace Game
