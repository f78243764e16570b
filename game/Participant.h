#pragma once

#include <cstdint>
#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/SceneObject.h"
#include "foundation/FlagWatcher.h"
#include "foundation/GameObjectPool.h"
#include "foundation/StateMachine.h"
#include "foundation/TargetValueChaser.h"
#include "foundation/Timer.h"
#include "game/ParticipantRecords.h"
#include "game/ParticipantScriptableObject.h"
#include "match/IOSystemGameScriptableObject.h"
#include "match/IOSystemIParticipant.h"
#include "mine/Geometry2D.h"
#include "mine/MineBlockReports.h"

namespace engine {
class Collider2D;
class MeshFilter;
class MeshRenderer;
class Rigidbody2D;
class WorldTextLabel;
}  // namespace engine

namespace MineSytem {
class MineContainer;
class MineBlockVirtualBase;
}  // namespace MineSytem

namespace Utilities {
class BubbleTooltip;
class CollisionEventHandlersBroadcast2D;
}  // namespace Utilities

namespace Game {

// One digger of a match, the player's or an AI's: its life state, hit points, score, level, size,
// block-breaking radius, the diggers it touches, knock-back and death. It never moves itself and
// takes no engine per-frame callbacks: a controller calls Move / Stop and the three Manual… updates,
// the level hands it the blocks in its radius (ApplyDamageToMineBlock) and reads what each
// ManualUpdate reports, so the order of work inside a frame is the level's.
//
// Scene hierarchy (authored in the digger's template): the component sits on the Rigidbody2D's
// object or below it, so that WorldPosition (this component's transform) moves with the body, which
// every move acts on. The trigger that meets other diggers lives on a child object tagged
// "ParticipantBounds" whose parent holds this component; the contact relay hears it. Loading a
// template that breaks this rule fails with a TemplateError naming the file.
//
// Contacts: the relay's trigger events arrive during the physics step and only edit the contact
// list; the list is read in ManualUpdate. Entries name the other digger by object id, so a digger
// destroyed while in contact is simply skipped.
//
// Observed, not owned: the shared configuration (an asset record that outlives every scene), the
// match configuration given to Initialize (owned by the match manager of the same level, which
// outlives its diggers) and every authored part of the template. Owned: the state machine, the
// chasers, the knock-back timer and the score pop-up pool (whose clones belong to the scene).
//
// Template fields (all names as below; references are {"ref": path}):
//   _participantScriptableObject {"asset": ...} (required), _physicsAnchor, _rigidbody2D (required),
//   _visibleMeshAnchor, _defaultMeshRootAnchor, _fractureMeshRootAnchor,
//   _collisionEventHandlersBroadcast2D (required), _initialHitPoint, _initialBreakableRangeToMineBlock,
//   _breakableRangeThinToMineBlock, _damageValueToMineBlock, _deltaMoveSpeed, _moveSpeedDeltaMultiplier,
//   _needsScoreBaseToNextLevel, _needsScoreStepBaseToNextLevel, _needsScoreStepPowerToNextLevel,
//   _scaleChaserDeltaMultiplier, _scaleWithLevelBase, _scaleWithLevelMultiplier,
//   _fractureObjMinExplosionForce, _fractureObjMaxExplosionForce, _fractureObjMinExplosionTorque,
//   _fractureObjMaxExplosionTorque, _needsRemoveFractureObjectsInterval, _statusUiRootObj,
//   _currentLevelLabel, _currentHitPointGageAnchor, _levelUpTextBubbleTooltip,
//   _getScoreTextBubbleTooltipAnchor, _getScoreTextBubbleTooltipPrefab {"template": ...},
//   _getScoreTextBubbleTooltipPoolNum, _nameLabelView, _statusUiOffsetWithScaleMultiplier,
//   _defaultMeshFilter, _defaultMeshRenderer, _fractureMeshRenderers [refs], _nockBackImpulsePower,
//   _nockBackDuration.
// Unset optional parts are simply not driven (a digger without a status display shows none). The
// level-up pop-up and the score pop-up template start at offset zero from their parents, so they are
// authored with "_isWorldSpace": false.
//
// Body mesh: the body filter shows the mesh ParticipantMeshSetting::Mesh names (an OBJ under the
// assets folder, sub-mesh 0 outer, 1 inner), shared through the scene's RenderAssetsSystem. When
// that file cannot be read the digger logs a warning naming it and keeps the filter's authored
// mesh, or, when it has none, gets a drill head built in code (the same two sub-meshes). The
// fracture pieces take the body's "<mesh>_pieces" OBJ, one group each, in place of their authored
// meshes; a body with fewer pieces than the template hides the rest.
class Participant final : public engine::Component, public IOSystem::IOSystemIParticipant {
 public:
  using ParticipantState = Game::ParticipantState;
  using StateMachineType = Utilities::StateMachine<ParticipantState>;

  // Tag of the object that carries a digger's contact trigger.
  static constexpr std::string_view TAG_NAME = "ParticipantBounds";

  Participant();
  ~Participant() override;

  // ---- engine callbacks ----
  void BindFields(engine::FieldReader& fields) override;
  // Creation: the state machine, the relay subscriptions, the size seeded from _physicsAnchor.
  void Awake() override;
  void OnDestroy() override;

  // ---- driven by the controller and the level ----
  // Once per match, before any update. `ioSystemGameScriptableObject` must outlive the digger's
  // match. The player takes the player colours and mesh 0; an AI digger the next colour pair in the
  // shared rotation and a random mesh (the scene's generator).
  void Initialize(const IOSystem::IOSystemGameScriptableObject& ioSystemGameScriptableObject, bool isPlayer);
  // Every fixed step, in every state: knock-back, velocity, spin, size, radius, bounds box.
  void ManualFixedUpdate();
  // Every frame of play: state step, death bookkeeping, one level-up at most, contact hits.
  ParticipantUpdateInfo ManualUpdate();
  // After every frame while a result may still be shown: bounds, and where the status display goes.
  void ManualLateUpdate();
  // Puts what is only ever seen drawn where the simulation has it: the status (level, name, gauge)
  // above the digger as the last late update asked, and the body's spin. Setting either re-places
  // a whole subtree, so the level calls this before a frame is drawn, and a run that draws nothing
  // never pays for them.
  void PrepareDraw();

  // Target velocity = direction × _deltaMoveSpeed per axis, reached through the movement chaser.
  void Move(glm::vec2 direction);
  // Halts at once: movement and knock-back velocities to zero (a running knock-back timer goes on
  // with nothing left to add).
  void Stop();
  void SetPosition(const glm::vec3& position);
  void OffsetPosition(glm::vec2 offset);
  void SetDeltaMoveSpeed(float s);
  void KillParticipant() { ++_killParticipantCount; }
  // `dir` is a unit vector or zero; a new knock-back replaces a running one.
  void StartNockBack(const glm::vec3& dir);
  // Damages one block of `mineContainer` (the largest integer when `forceBreak`) and, if that
  // marks the block for breaking, collects its reward at once: hit points (capped at the maximum)
  // or score. A dead digger breaks nothing and gains nothing.
  void ApplyDamageToMineBlock(MineSytem::MineContainer& mineContainer,
                              const MineSytem::MineBlockVirtualBase& mineBlock, bool forceBreak);
  // Contact damage. Ignored once hit points are 0 or less; they may go below 0.
  void ReceiveDamage(int value);

  // ---- IOSystemIParticipant ----
  bool IsPlayer() const override { return _isPlayer; }
  int CurrentScore() const override { return _currentScore; }
  int CurrentRank() const override { return _currentRank; }
  std::string NameLabel() const override { return _nameLabel; }
  int KillParticipantCount() const override { return _killParticipantCount; }
  void Join() override {}
  void Leave() override {}
  void SetName(const std::string& name) override;
  void SetRank(int rank) override { _currentRank = rank; }

  // The Participant a contact object belongs to: true for an object tagged "ParticipantBounds" whose
  // parent holds a live Participant. A tagged object without one logs "invalid participant
  // hierarchy"; a digger that is being destroyed is no error, just no longer a participant.
  static bool TryGetComponentByTag(const engine::SceneObject& obj, Participant*& participant);

  // ---- read-only state ----
  float BreakableRangeToMineBlock() const { return _currentBreakableRangeToMineBlock; }
  glm::vec3 WorldPosition() const;
  bool IsDead() const { return CurrentState() == ParticipantState::Dead; }
  // True in the one ManualUpdate that first sees the death.
  bool IsDeadFlagged() const { return _deadFlagWatcher.IsFlagged(); }
  bool NeedsRestart() const { return CurrentState() == ParticipantState::NeedsRestart; }
  bool IsGoal() const { return CurrentState() == ParticipantState::Goal; }
  int CurrentLevel() const { return _currentLevel; }
  int CurrentHitPoint() const { return _currentHitPoint; }
  int InitialHitPoint() const { return _initialHitPoint; }
  ParticipantState CurrentState() const;
  // The rigid body's transform: what every move acts on.
  engine::Transform& RootTransform() const;
  const GridData::Box2D& BoundsBox2D() const { return _boundsBox2D; }
  glm::vec3 CurrentScale() const { return _scaleChaser.GetCurrentValue(); }
  glm::vec2 DeltaMoveSpeed() const { return _deltaMoveSpeed; }
  const std::vector<AttackingParticipantInfo>& AttackingParticipantInfos() const {
    return _attackingParticipantInfoList;
  }
  engine::Rigidbody2D* Rigidbody() const { return _rigidbody2D; }

 private:
  void ChangeState(ParticipantState newState);
  void Dead();
  bool CheckUpdateLevel();
  std::optional<ApplyDamageToParticipantInfo> TryApplyDamageToParticipant(AttackingParticipantInfo& entry);
  void AddScore(int score);
  void CollectMineBlockReward(const MineSytem::DamagedMineBlockInfo& info);
  void UpdateBoundsBox2D();
  void WriteSpin();
  // True when nothing under the visible anchor but mesh filters and renderers (and the fracture
  // pieces, while their root is inactive) takes part in the simulation.
  bool IsVisibleAnchorOnlyDrawn() const;
  void ApplyColors(const ParticipantData& data);
  void ApplyBodyMesh(const ParticipantMeshSetting& setting);
  // The body's own fracture pieces (a "<mesh>_pieces" OBJ, one group a piece) in place of the
  // template's, one per fracture renderer; when the file cannot be read the template's stay.
  void ApplyFractureMeshes(const std::string& piecesPath);
  void OnTriggerEnterHandler2D(engine::Collider2D& other);
  void OnTriggerExitHandler2D(engine::Collider2D& other);
  // Handlers' common filter: the other digger of a contact, or null when the contact is ignored.
  Participant* ContactParticipant(engine::Collider2D& other) const;
  float Now() const;

  // ---- authored ----
  ParticipantScriptableObject* _participantScriptableObject = nullptr;
  engine::Transform* _physicsAnchor = nullptr;
  engine::Rigidbody2D* _rigidbody2D = nullptr;
  engine::Transform* _visibleMeshAnchor = nullptr;
  engine::Transform* _defaultMeshRootAnchor = nullptr;
  engine::Transform* _fractureMeshRootAnchor = nullptr;
  Utilities::CollisionEventHandlersBroadcast2D* _collisionEventHandlersBroadcast2D = nullptr;
  int _initialHitPoint = 100;
  float _initialBreakableRangeToMineBlock = 2.0f;
  float _breakableRangeThinToMineBlock = 2.0f;
  int _damageValueToMineBlock = 1;
  glm::vec2 _deltaMoveSpeed{5.0f, 5.0f};
  float _moveSpeedDeltaMultiplier = 0.2f;
  float _deltaRotation = 0.0f;
  // The turn of one fixed step about z for _spinStepAngle, made again only when the angle changes.
  glm::quat _spinStep{1.0f, 0.0f, 0.0f, 0.0f};
  float _spinStepAngle = 0.0f;
  // While the body under the anchor is only drawn (alive, and nothing simulated or read by the
  // simulation hangs under it but the inactive fracture pieces), the steps of the spin are
  // counted here and turned into the anchor's rotation by PrepareDraw, with the same products in
  // the same order; otherwise (once dead the pieces fly from it) the anchor turns every step.
  bool _isSpinOnlyDrawn = false;
  std::uint64_t _spinStepsDue = 0;
  int _needsScoreBaseToNextLevel = 10;
  int _needsScoreStepBaseToNextLevel = 10;
  float _needsScoreStepPowerToNextLevel = 10.0f;
  // The score to pass for the next level, as computed for _levelUpThresholdLevel.
  float _levelUpThreshold = 0.0f;
  int _levelUpThresholdLevel = std::numeric_limits<int>::min();
  int _levelOnLabel = std::numeric_limits<int>::min();  // the level the level label shows
  float _scaleChaserDeltaMultiplier = 0.5f;
  float _scaleWithLevelBase = 1.0f;
  float _scaleWithLevelMultiplier = 1.0f;
  glm::vec3 _fractureObjMinExplosionForce{-1.0f, -1.0f, -1.0f};
  glm::vec3 _fractureObjMaxExplosionForce{1.0f, 1.0f, 1.0f};
  glm::vec3 _fractureObjMinExplosionTorque{-1.0f, -1.0f, -1.0f};
  glm::vec3 _fractureObjMaxExplosionTorque{1.0f, 1.0f, 1.0f};
  float _needsRemoveFractureObjectsInterval = 2.0f;
  engine::SceneObject* _statusUiRootObj = nullptr;
  engine::WorldTextLabel* _currentLevelLabel = nullptr;
  engine::Transform* _currentHitPointGageAnchor = nullptr;
  Utilities::BubbleTooltip* _levelUpTextBubbleTooltip = nullptr;
  engine::Transform* _getScoreTextBubbleTooltipAnchor = nullptr;
  engine::TemplateRef _getScoreTextBubbleTooltipPrefab;
  int _getScoreTextBubbleTooltipPoolNum = 1;
  engine::WorldTextLabel* _nameLabelView = nullptr;
  float _statusUiOffsetWithScaleMultiplier = 1.0f;
  engine::MeshFilter* _defaultMeshFilter = nullptr;
  engine::MeshRenderer* _defaultMeshRenderer = nullptr;
  std::vector<engine::MeshRenderer*> _fractureMeshRenderers;
  float _nockBackImpulsePower = 5.0f;
  float _nockBackDuration = 1.0f;

  // ---- run-time state ----
  glm::vec2 _targetNockBackVelocity{0.0f};
  glm::vec2 _nockBackVelocity{0.0f};
  std::string _nameLabel;
  int _currentHitPoint = 0;
  int _currentLevel = 1;
  int _currentScore = 0;
  float _currentBreakableRangeToMineBlock = 0.0f;
  const IOSystem::IOSystemGameScriptableObject* _ioSystemGameScriptableObject = nullptr;
  std::unique_ptr<Utilities::GameObjectPool<Utilities::BubbleTooltip>> _getScoreTextBubbleTooltipPool;
  Utilities::TargetValueChaserV2 _moveSpeedChaser{glm::vec2(0.0f), 0.005f, glm::vec2(0.0f)};
  std::vector<AttackingParticipantInfo> _attackingParticipantInfoList;
  int _killParticipantCount = 0;
  // Made on waking, so that its actions may refer to the authored parts.
  std::unique_ptr<StateMachineType> _participantStateMachine;
  bool _isPlayer = false;
  Utilities::TargetValueChaserV3 _scaleChaser{glm::vec3(0.0f), 0.005f, glm::vec3(0.0f)};
  int _currentRank = -1;
  glm::vec3 _statusUiRootInitialLocalPosition{0.0f};
  // Where the status goes from the digger, in world space, and whether it is yet to go there.
  glm::vec3 _statusUiOffset{0.0f};
  bool _isStatusUiPlacementDue = false;
  std::unique_ptr<Utilities::Timer> _nockBackTimer;
  float _deadTime = -std::numeric_limits<float>::infinity();
  Utilities::OnceFlagWatcher _deadFlagWatcher;
  Utilities::OnceFlagWatcher _needsRemoveFractureObjectsFlagWatcher;
  GridData::Box2D _boundsBox2D;
  // The pieces released at death, by id: they are destroyed later and may be gone by then.
  std::vector<engine::ObjectId> _fractureObjects;
  engine::EventSubscription _triggerEnterSubscription;
  engine::EventSubscription _triggerExitSubscription;
};

}  // namespace Game
