#include "game/Participant.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <span>
#include <typeinfo>

#include "engine/core/AssetStore.h"
#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics2d/Collider2D.h"
#include "engine/physics2d/Rigidbody2D.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/assets/RenderAssetsSystem.h"
#include "engine/render/WorldTextLabel.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "foundation/BubbleTooltip.h"
#include "foundation/CollisionEventHandlersBroadcast2D.h"
#include "foundation/VectorMath.h"
#include "game/ParticipantBodyMesh.h"
#include "mine/MineBlock.h"
#include "mine/MineContainer.h"

namespace Game {

namespace {

constexpr std::string_view kBaseColor = "_BaseColor";

// Unity's vector text, which the knock-back log line has always used.
std::string VectorText(const glm::vec3& v) {
  return fmt::format("({:.2f}, {:.2f}, {:.2f})", v.x, v.y, v.z);
}

// The Participant among the object's components, destroying or not: a digger that is being torn
// down still reports its exits and must not read as a broken hierarchy.
Participant* FindParticipantIncludingDestroying(const engine::SceneObject& object) {
  // Walks the raw component list and returns the first match, or null when the object has no
  // Participant. Callers test IsDestroying themselves.
  for (const auto& component : object.Components()) {
    if (auto* participant = dynamic_cast<Participant*>(component.get())) return participant;
  }
  return nullptr;
}

// Depth-first and includes the starting object itself, so a tag on the rigid body's own object is
// collected and checked too.
void CollectTagged(engine::Transform& at, std::vector<engine::SceneObject*>& out) {
  if (at.Object().CompareTag(Participant::TAG_NAME)) out.push_back(&at.Object());
  for (engine::Transform* child : at.Children()) CollectTagged(*child, out);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// AttackingParticipantInfo

AttackingParticipantInfo::AttackingParticipantInfo(Game::Participant& participant, float interval)
    : _participantObjectId(participant.Object().Id()), _interval(interval) {}

Game::Participant* AttackingParticipantInfo::Resolve(const engine::Scene& scene) const {
  engine::SceneObject* object = scene.Find(_participantObjectId);
  if (!object) return nullptr;
  // GetComponent<Participant>, by exact type: the class is final, and a failed dynamic_cast through
  // each of a digger's components costs more than the rest of a contact's check every frame.
  for (const auto& owned : object->Components()) {
    engine::Component& component = *owned;
    if (typeid(component) == typeid(Game::Participant) && !component.IsDestroying()) {
      return static_cast<Game::Participant*>(&component);
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Set-up

Participant::Participant() = default;
Participant::~Participant() = default;

// Binds the template and then checks what later code relies on without a test of its own, such as
// the configuration asset. Optional references, such as the status UI and the mesh anchors, are
// tested for null where they are used.
void Participant::BindFields(engine::FieldReader& fields) {
  fields.SharedAsset("_participantScriptableObject", _participantScriptableObject);
  fields.Ref("_physicsAnchor", _physicsAnchor);
  fields.Ref("_rigidbody2D", _rigidbody2D);
  fields.Ref("_visibleMeshAnchor", _visibleMeshAnchor);
  fields.Ref("_defaultMeshRootAnchor", _defaultMeshRootAnchor);
  fields.Ref("_fractureMeshRootAnchor", _fractureMeshRootAnchor);
  fields.Ref("_collisionEventHandlersBroadcast2D", _collisionEventHandlersBroadcast2D);
  fields.Field("_initialHitPoint", _initialHitPoint);
  fields.Field("_initialBreakableRangeToMineBlock", _initialBreakableRangeToMineBlock);
  fields.Field("_breakableRangeThinToMineBlock", _breakableRangeThinToMineBlock);
  fields.Field("_damageValueToMineBlock", _damageValueToMineBlock);
  fields.Field("_deltaMoveSpeed", _deltaMoveSpeed);
  fields.Field("_moveSpeedDeltaMultiplier", _moveSpeedDeltaMultiplier);
  fields.Field("_needsScoreBaseToNextLevel", _needsScoreBaseToNextLevel);
  fields.Field("_needsScoreStepBaseToNextLevel", _needsScoreStepBaseToNextLevel);
  fields.Field("_needsScoreStepPowerToNextLevel", _needsScoreStepPowerToNextLevel);
  fields.Field("_scaleChaserDeltaMultiplier", _scaleChaserDeltaMultiplier);
  fields.Field("_scaleWithLevelBase", _scaleWithLevelBase);
  fields.Field("_scaleWithLevelMultiplier", _scaleWithLevelMultiplier);
  fields.Field("_fractureObjMinExplosionForce", _fractureObjMinExplosionForce);
  fields.Field("_fractureObjMaxExplosionForce", _fractureObjMaxExplosionForce);
  fields.Field("_fractureObjMinExplosionTorque", _fractureObjMinExplosionTorque);
  fields.Field("_fractureObjMaxExplosionTorque", _fractureObjMaxExplosionTorque);
  fields.Field("_needsRemoveFractureObjectsInterval", _needsRemoveFractureObjectsInterval);
  fields.Ref("_statusUiRootObj", _statusUiRootObj);
  fields.Ref("_currentLevelLabel", _currentLevelLabel);
  fields.Ref("_currentHitPointGageAnchor", _currentHitPointGageAnchor);
  fields.Ref("_levelUpTextBubbleTooltip", _levelUpTextBubbleTooltip);
  fields.Ref("_getScoreTextBubbleTooltipAnchor", _getScoreTextBubbleTooltipAnchor);
  fields.Template("_getScoreTextBubbleTooltipPrefab", _getScoreTextBubbleTooltipPrefab);
  fields.Field("_getScoreTextBubbleTooltipPoolNum", _getScoreTextBubbleTooltipPoolNum, 0, Utilities::kMaxPoolSize);
  fields.Ref("_nameLabelView", _nameLabelView);
  fields.Field("_statusUiOffsetWithScaleMultiplier", _statusUiOffsetWithScaleMultiplier);
  fields.Ref("_defaultMeshFilter", _defaultMeshFilter);
  fields.Ref("_defaultMeshRenderer", _defaultMeshRenderer);
  fields.RefList("_fractureMeshRenderers", _fractureMeshRenderers);
  fields.Field("_nockBackImpulsePower", _nockBackImpulsePower);
  fields.Field("_nockBackDuration", _nockBackDuration);

  // Without these a digger cannot pick colours, move or meet other diggers: refuse the template
  // now rather than fail in the middle of a match.
  if (!_participantScriptableObject)
    fields.Fail("_participantScriptableObject", "a digger needs its configuration asset");
  if (!_rigidbody2D) fields.Fail("_rigidbody2D", "a digger needs the Rigidbody2D that moves it");
  if (!_collisionEventHandlersBroadcast2D) {
    fields.Fail("_collisionEventHandlersBroadcast2D",
                "a digger needs the contact relay of its bounds trigger");
  }
  if (_initialHitPoint <= 0)
    fields.Fail("_initialHitPoint", "must be greater than 0 (the gauge divides by it)");

  // Other diggers find this one through the parent of its "ParticipantBounds" object: a bounds
  // object anywhere else in the digger would make every contact with it an error at run time.
  std::vector<engine::SceneObject*> tagged;
  // The reference is dereferenced here untested, which relies on Fail not returning when the rigid
  // body is missing.
  CollectTagged(_rigidbody2D->Object().GetTransform(), tagged);
  if (tagged.empty()) {
    fields.Fail("_collisionEventHandlersBroadcast2D",
                "no object of the digger is tagged \"ParticipantBounds\", so other diggers cannot find it");
  }
  // Each tagged object is checked, not just the first, with the same parent lookup that
  // TryGetComponentByTag makes during a match.
  for (engine::SceneObject* bounds : tagged) {
    engine::Transform* parent = bounds->GetTransform().Parent();
    if (!parent || !parent->Object().GetComponent<Participant>()) {
      fields.Fail("_collisionEventHandlersBroadcast2D",
                  "object '" + bounds->Name() +
                      "' is tagged \"ParticipantBounds\" but its parent has no Participant");
    }
  }
}

void Participant::Awake() {
  // The machine starts in None, a state in which ManualUpdate neither levels up nor attacks.
  // Initialize moves it to Moving.
  _participantStateMachine = std::make_unique<StateMachineType>(ParticipantState::None);
  _participantStateMachine->GetState(ParticipantState::Goal)->OnEnter = [] {};
  // The machine is owned here, so the action's `this` never outlives the digger.
  _participantStateMachine->GetState(ParticipantState::Dead)->OnEnter = [this] { Dead(); };

  if (_collisionEventHandlersBroadcast2D) {
    // The handlers capture `this`, so the subscriptions are kept in members and dropped in
    // OnDestroy.
    _triggerEnterSubscription = _collisionEventHandlersBroadcast2D->OnTriggerEnterHandler2D.Subscribe(
        [this](engine::Collider2D& other, engine::Collider2D*) { OnTriggerEnterHandler2D(other); });
    _triggerExitSubscription = _collisionEventHandlersBroadcast2D->OnTriggerExitHandler2D.Subscribe(
        [this](engine::Collider2D& other, engine::Collider2D*) { OnTriggerExitHandler2D(other); });
  }

  const engine::Transform& anchor = _physicsAnchor ? *_physicsAnchor : RootTransform();
  // Growth starts from the size the object already has, so the first fixed step eases from there
  // towards the level's size.
  _scaleChaser.Sync(anchor.LocalScale());
  // Taken as if the scale were 1; ManualFixedUpdate replaces it with a range that follows the
  // current scale.
  _currentBreakableRangeToMineBlock = _initialBreakableRangeToMineBlock + _breakableRangeThinToMineBlock;
}

// Cuts both contact events before the digger goes, since their handlers would otherwise call into
// a destroyed object.
void Participant::OnDestroy() {
  _triggerEnterSubscription.Reset();
  _triggerExitSubscription.Reset();
}

void Participant::Initialize(const IOSystem::IOSystemGameScriptableObject& ioSystemGameScriptableObject,
                             bool isPlayer) {
  _ioSystemGameScriptableObject = &ioSystemGameScriptableObject;
  _moveSpeedChaser.Sync(glm::vec2(0.0f));
  _isPlayer = isPlayer;
  _currentHitPoint = _initialHitPoint;
  if (_statusUiRootObj) _statusUiRootInitialLocalPosition = _statusUiRootObj->GetTransform().LocalPosition();

  const ParticipantData& colors = isPlayer ? _participantScriptableObject->PlayerParticipantData()
                                           : _participantScriptableObject->PickEnemyParticipantData();

  UpdateBoundsBox2D();
  if (_levelUpTextBubbleTooltip) _levelUpTextBubbleTooltip->Initialize();

  // Only the player sees what it scores; AI diggers would fill the screen with pop-ups.
  if (isPlayer && _getScoreTextBubbleTooltipPrefab.IsSet() && !_getScoreTextBubbleTooltipPool) {
    _getScoreTextBubbleTooltipPool = std::make_unique<Utilities::GameObjectPool<Utilities::BubbleTooltip>>(
        GetScene(), _getScoreTextBubbleTooltipPrefab, _getScoreTextBubbleTooltipPoolNum,
        _getScoreTextBubbleTooltipAnchor, [](Utilities::BubbleTooltip& tooltip) {
          tooltip.Initialize();
          tooltip.GetTransform().SetLocalScale(glm::vec3(1.0f));
        });
  }

  const ParticipantMeshSetting& mesh =
      isPlayer ? _participantScriptableObject->DefaultParticipantMeshSetting()
               : _participantScriptableObject->PickParticipantMeshSetting(GetRuntime().Rng);
  ApplyBodyMesh(mesh);
  ApplyColors(colors);

  ChangeState(ParticipantState::Moving);
  _isSpinOnlyDrawn = !IsDead() && IsVisibleAnchorOnlyDrawn();
}

// Picks the body from three sources in order: the mesh asset the setting names, the mesh already
// on the filter, and a body built in code. A failed load falls through to the other two and leaves
// the fracture pieces as the template has them.
void Participant::ApplyBodyMesh(const ParticipantMeshSetting& setting) {
  // Set before the early return, so a digger without a mesh filter still turns its visible anchor
  // at the chosen speed.
  _deltaRotation = setting.DeltaRotationSpeed;
  if (!_defaultMeshFilter) return;
  if (!setting.Mesh.empty()) {
    try {
      // Shared, not copied: every digger of a kind draws the one mesh, owned by the scene's cache,
      // which outlives this filter.
      _defaultMeshFilter->SetSharedMesh(&engine::RenderAssetsSystem::Of(GetScene()).GetMesh(setting.Mesh));
      // The pieces are found by name beside the body: a mesh "X" looks for "X_pieces". A failure
      // there is handled inside the call, so the body just loaded stays in use.
      ApplyFractureMeshes(setting.Mesh + "_pieces");
      return;
    } catch (const engine::AssetError& e) {
      engine::Log::Warning(fmt::format("[Participant.ApplyBodyMesh] {}; the body is built in code", e.what()));
    }
  }
  // An authored mesh on the filter wins over the built one.
  if (!_defaultMeshFilter->SharedMesh())
    _defaultMeshFilter->SetMesh(std::make_unique<engine::Mesh>(BuildDrillBodyMesh()));
}

// Fills the template's piece slots with the body's own fracture meshes, matching them by index.
// Pieces beyond the number of slots are not used, and null slots are skipped but still use up
// their index.
void Participant::ApplyFractureMeshes(const std::string& piecesPath) {
  if (_fractureMeshRenderers.empty()) return;
  std::span<engine::Mesh* const> pieces;
  try {
    pieces = engine::RenderAssetsSystem::Of(GetScene()).GetMeshGroups(piecesPath);
  } catch (const engine::AssetError& e) {
    engine::Log::Warning(fmt::format("[Participant.ApplyFractureMeshes] {}; the authored pieces stay", e.what()));
    return;
  }
  for (size_t i = 0; i < _fractureMeshRenderers.size(); ++i) {
    engine::MeshRenderer* renderer = _fractureMeshRenderers[i];
    if (!renderer) continue;
    engine::SceneObject& piece = renderer->Object();
    // A body with fewer pieces than the template has places leaves the rest out.
    if (i >= pieces.size()) {
      // With 8 slots and 5 pieces, slots 5 to 7 are switched off here; otherwise they would show
      // the template's meshes among this body's pieces.
      piece.SetActive(false);
      continue;
    }
    auto* filter = piece.GetComponent<engine::MeshFilter>();
    if (!filter) continue;
    // The pieces are written in body coordinates, so that together they make the body. Each is
    // moved to its own centre, where its rigid body turns, and its object placed there instead.
    const engine::Mesh& source = *pieces[i];
    const glm::vec3 centre = source.GetBounds().Center;
    std::vector<glm::vec3> vertices = source.Vertices();
    for (glm::vec3& v : vertices) v -= centre;
    // A copy, because the source belongs to the shared cache: shifting its vertices in place would
    // move them again for the next digger that uses the same body.
    auto mesh = std::make_unique<engine::Mesh>(source);
    mesh->SetVertices(vertices);
    filter->SetMesh(std::move(mesh));
    // Cancels the shift of the vertices. With a centre of (1, 2, 0), a vertex at (1, 3, 0) becomes
    // (0, 1, 0), and the object at (1, 2, 0) brings it back to (1, 3, 0) in the parent's space.
    // The scale of 1 below is part of this, as another scale would open gaps or overlaps between
    // the pieces.
    piece.GetTransform().SetLocalPosition(centre);
    piece.GetTransform().SetLocalScale(glm::vec3(1.0f));
    piece.SetActive(true);
  }
}

void Participant::ApplyColors(const ParticipantData& data) {
  if (_defaultMeshRenderer) {
    // Own instances: every digger wears its own pair over the shared body material.
    _defaultMeshRenderer->GetMaterial(0).SetColor(kBaseColor, data.OuterColor);
    _defaultMeshRenderer->GetMaterial(1).SetColor(kBaseColor, data.InnerColor);
  }
  // The pieces carry the outer colour only, set now so that they already match the body when Dead
  // shows them.
  for (engine::MeshRenderer* piece : _fractureMeshRenderers) {
    if (piece) piece->GetMaterial(0).SetColor(kBaseColor, data.OuterColor);
  }
}

// ---------------------------------------------------------------------------------------------
// Updates

void Participant::ManualFixedUpdate() {
  if (_participantStateMachine) _participantStateMachine->FixedUpdate();

  if (_nockBackTimer) {
    _nockBackTimer->ManualFixedUpdate();
    _nockBackVelocity = _targetNockBackVelocity * glm::clamp(1.0f - _nockBackTimer->Rate(), 0.0f, 1.0f);
    if (_nockBackTimer->IsCompleted()) {
      _nockBackVelocity = glm::vec2(0.0f);
      _nockBackTimer->Stop();
      _nockBackTimer.reset();
    }
  }

  _moveSpeedChaser.SetDeltaMultiplier(_moveSpeedDeltaMultiplier);
  _moveSpeedChaser.Update();
  if (_rigidbody2D) _rigidbody2D->SetVelocity(_moveSpeedChaser.GetCurrentValue() + _nockBackVelocity);

  if (_visibleMeshAnchor) {
    if (_spinStepAngle != _deltaRotation) {
      WriteSpin();  // the steps so far turn by the old step
      _spinStep = glm::angleAxis(glm::radians(_deltaRotation), glm::vec3(0.0f, 0.0f, 1.0f));
      _spinStepAngle = _deltaRotation;
    }
    if (_isSpinOnlyDrawn) {
      ++_spinStepsDue;
    } else {
      _visibleMeshAnchor->SetLocalRotation(_visibleMeshAnchor->LocalRotation() * _spinStep);
    }
  }

  const float size = _scaleWithLevelBase + _scaleWithLevelMultiplier * static_cast<float>(_currentLevel - 1);
  _scaleChaser.SetTargetValue(glm::vec3(size));
  _scaleChaser.SetDeltaMultiplier(_scaleChaserDeltaMultiplier);
  _scaleChaser.Update();
  // Set only when it changes: a new scale re-places everything on the digger (its colliders are
  // re-placed in the physics sync), and the chaser sits at its target most of the match.
  if (RootTransform().LocalScale() != _scaleChaser.GetCurrentValue()) {
    RootTransform().SetLocalScale(_scaleChaser.GetCurrentValue());
  }

  _currentBreakableRangeToMineBlock =
      _scaleChaser.GetCurrentValue().x * _initialBreakableRangeToMineBlock + _breakableRangeThinToMineBlock;
  UpdateBoundsBox2D();
}

ParticipantUpdateInfo Participant::ManualUpdate() {
  ParticipantUpdateInfo info;
  if (!_participantStateMachine) return info;
  _participantStateMachine->Update();
  _participantStateMachine->Step();
  UpdateBoundsBox2D();

  _deadFlagWatcher.Watch(IsDead());

  if (IsDead()) {
    _needsRemoveFractureObjectsFlagWatcher.Watch(_needsRemoveFractureObjectsInterval < Now() - _deadTime);
    if (_needsRemoveFractureObjectsFlagWatcher.IsFlagged()) {
      engine::Scene& scene = GetScene();
      for (engine::ObjectId id : _fractureObjects) {
        if (engine::SceneObject* piece = scene.Find(id)) scene.Destroy(*piece);
      }
    }
  }

  if (CurrentState() == ParticipantState::Moving) {
    info.IsLevelUpped = CheckUpdateLevel();
    // By index: a hit never adds or removes entries, but the list must not be walked by iterator
    // across calls into other diggers.
    for (size_t i = 0; i < _attackingParticipantInfoList.size(); ++i) {
      if (auto hit = TryApplyDamageToParticipant(_attackingParticipantInfoList[i])) {
        info.ApplyDamageToParticipantInfoList.push_back(*hit);
      }
    }
  }

  if (CurrentState() == ParticipantState::Moving) {
    // Written when they change: the text is a new string, and a new scale re-stamps the gauge.
    if (_currentLevelLabel && _levelOnLabel != _currentLevel) {
      _currentLevelLabel->SetText(std::to_string(_currentLevel));
      _levelOnLabel = _currentLevel;
    }
    if (_currentHitPointGageAnchor) {
      const glm::vec3 gauge(static_cast<float>(_currentHitPoint) / static_cast<float>(_initialHitPoint), 1.0f,
                            1.0f);
      if (_currentHitPointGageAnchor->LocalScale() != gauge) _currentHitPointGageAnchor->SetLocalScale(gauge);
    }
  }
  return info;
}

void Participant::ManualLateUpdate() {
  UpdateBoundsBox2D();
  if (CurrentState() != ParticipantState::Moving || !_statusUiRootObj) return;
  // Rides above the digger at a distance that grows with its size (placed by PrepareDraw).
  _statusUiOffset = _statusUiRootInitialLocalPosition * CurrentScale() * _statusUiOffsetWithScaleMultiplier;
  _isStatusUiPlacementDue = true;
}

void Participant::PrepareDraw() {
  WriteSpin();
  if (!_isStatusUiPlacementDue || !_statusUiRootObj) return;
  _isStatusUiPlacementDue = false;
  _statusUiRootObj->GetTransform().SetPosition(WorldPosition() + _statusUiOffset);
}

void Participant::WriteSpin() {
  if (_spinStepsDue == 0) return;
  // One product a step, in order: the very rotation the anchor would have had.
  glm::quat spin = _visibleMeshAnchor->LocalRotation();
  for (; _spinStepsDue > 0; --_spinStepsDue) spin = spin * _spinStep;
  _visibleMeshAnchor->SetLocalRotation(spin);
}

bool Participant::IsVisibleAnchorOnlyDrawn() const {
  if (!_visibleMeshAnchor) return false;
  std::vector<const engine::Transform*> open{_visibleMeshAnchor};
  while (!open.empty()) {
    const engine::Transform* at = open.back();
    open.pop_back();
    // The pieces are parked while their root is inactive; the spin is written before it wakes.
    if (at == _fractureMeshRootAnchor && !at->Object().IsActiveSelf()) continue;
    for (const auto& component : at->Object().Components()) {
      if (!dynamic_cast<const engine::MeshFilter*>(component.get()) &&
          !dynamic_cast<const engine::MeshRenderer*>(component.get())) {
        return false;
      }
    }
    for (const engine::Transform* child : at->Children()) open.push_back(child);
  }
  return true;
}

bool Participant::CheckUpdateLevel() {
  // In 32-bit floats, as the thresholds have always been computed; once per level (the fields
  // are the template's), not a power every frame.
  if (_levelUpThresholdLevel != _currentLevel) {
    _levelUpThreshold = std::pow(static_cast<float>(_currentLevel - 1), _needsScoreStepPowerToNextLevel) *
                            static_cast<float>(_needsScoreStepBaseToNextLevel) +
                        static_cast<float>(_needsScoreBaseToNextLevel);
    _levelUpThresholdLevel = _currentLevel;
  }
  const float threshold = _levelUpThreshold;
  if (threshold >= static_cast<float>(_currentScore)) return false;
  engine::Log::Info(fmt::format("[Participant.CheckUpdateLevel] {} -> {}", _currentLevel, _currentLevel + 1));
  ++_currentLevel;
  if (_levelUpTextBubbleTooltip) _levelUpTextBubbleTooltip->StartAnimation("Level Up", glm::vec3(0.0f));
  return true;
}

// ---------------------------------------------------------------------------------------------
// Movement

void Participant::Move(glm::vec2 direction) {
  // Sets only the target; ManualFixedUpdate eases the velocity towards it. The direction is not
  // normalised, so its length scales the speed.
  _moveSpeedChaser.SetTargetValue(direction * _deltaMoveSpeed);
}

// Drops steering and push without easing; the rigid body follows at the next fixed step. A
// knock-back timer may keep running, but it now scales a zero target and adds nothing.
void Participant::Stop() {
  _moveSpeedChaser.Sync(glm::vec2(0.0f));
  _targetNockBackVelocity = glm::vec2(0.0f);
  _nockBackVelocity = glm::vec2(0.0f);
}

// Moves the root, which is the rigid body's object when there is one. The bounds box keeps the old
// place until the next update rebuilds it.
void Participant::SetPosition(const glm::vec3& position) {
  RootTransform().SetPosition(position);
}

void Participant::OffsetPosition(glm::vec2 offset) {
  RootTransform().Translate(glm::vec3(offset, 0.0f));
}

void Participant::SetDeltaMoveSpeed(float s) {
  _deltaMoveSpeed = glm::vec2(s, s);
}

void Participant::SetName(const std::string& name) {
  _nameLabel = name;
  if (_nameLabelView) _nameLabelView->SetText(name);
}

void Participant::StartNockBack(const glm::vec3& dir) {
  engine::Log::Info("[Participant.StartNockBack] dir: " + VectorText(dir));
  // A new push replaces the running one; pushes do not add up.
  if (_nockBackTimer) _nockBackTimer->Stop();
  _nockBackTimer.reset();
  // Takes effect at the next fixed step, and only while a timer exists. The length of dir scales
  // the push.
  _targetNockBackVelocity = glm::vec2(dir.x, dir.y) * _nockBackImpulsePower;
  // The timer cannot run for no time (its rate would divide by zero): no duration, no push.
  if (_nockBackDuration <= 0.0f) {
    _nockBackVelocity = glm::vec2(0.0f);
    return;
  }
  _nockBackTimer = std::make_unique<Utilities::Timer>(GetRuntime().Time, _nockBackDuration);
  _nockBackTimer->Start();
}

// ---------------------------------------------------------------------------------------------
// Scoring and damage

void Participant::AddScore(int score) {
  // AI scores are scaled and then rounded up or down by chance. A score of 5 at a multiplier of
  // 0.5 gives 2.5: with a threshold of 0.7, a draw of 0.9 makes it 3 and a draw of 0.4 makes it 2.
  if (!_isPlayer) {
    const float r = GetRuntime().Rng.Range(0.0f, 1.0f);
    const float v = _participantScriptableObject->EnemyScoreMultiplier() * static_cast<float>(score);
    score = static_cast<int>(r > _participantScriptableObject->EnemyScoreMultiplierEnabledThreshold()
                                 ? std::ceil(v)
                                 : std::floor(v));
  }
  // Saturating: a designer's huge block score must not wrap a digger's score negative.
  _currentScore = static_cast<int>(std::clamp<long long>(static_cast<long long>(_currentScore) + score,
                                                         std::numeric_limits<int>::min(),
                                                         std::numeric_limits<int>::max()));
  if (_getScoreTextBubbleTooltipPool) {
    // When the pool hands out no tooltip the pop-up is skipped, but the score has already been
    // counted.
    if (Utilities::BubbleTooltip* tooltip = _getScoreTextBubbleTooltipPool->PickObject()) {
      tooltip->StartAnimation(fmt::format("+{}point", score), glm::vec3(0.0f));
    }
  }
}

void Participant::ApplyDamageToMineBlock(MineSytem::MineContainer& mineContainer,
                                         const MineSytem::MineBlockVirtualBase& mineBlock, bool forceBreak) {
  // A dead digger leaves the match: a recovery block would otherwise bring back hit points to a
  // digger that stays dead.
  if (IsDead()) return;
  // A forced break deals the largest int, so it does not depend on this digger's own damage value.
  const int damage = forceBreak ? std::numeric_limits<int>::max() : _damageValueToMineBlock;
  // The block passed in serves only to name its grid cell; the container applies the damage and
  // reports the result.
  const std::optional<MineSytem::DamagedMineBlockInfo> info =
      mineContainer.ApplyDamageMineBlock(mineBlock.GridCell2D(), damage, WorldPosition(), this);
  if (info) CollectMineBlockReward(*info);
}

void Participant::CollectMineBlockReward(const MineSytem::DamagedMineBlockInfo& info) {
  // Only the hit that breaks the block pays, so wearing a block down over several hits gives its
  // reward once.
  if (!info.IsNeedsBreak) return;
  const MineSytem::MineBlockData& block = info.InitialMineBlockData;
  switch (block.ResourceType) {
    case MineSytem::MineBlockResourceType::Recovery:
      // Capped at the initial hit points: 80 plus 50 with a maximum of 100 gives 100. The sum is
      // made in 64 bits so that a huge recovery value cannot overflow before the cap.
      _currentHitPoint = static_cast<int>(std::min<long long>(
          static_cast<long long>(_currentHitPoint) + block.RecoveryHitPoint, _initialHitPoint));
      break;
    case MineSytem::MineBlockResourceType::Score:
      AddScore(block.Score);
      break;
    case MineSytem::MineBlockResourceType::None:
      break;
  }
}

void Participant::ReceiveDamage(int value) {
  // A digger already at or below zero ignores further hits, so it cannot be killed twice.
  if (_currentHitPoint <= 0) return;
  // May go below zero: 10 hit points minus 25 leaves -15, which the test at the end treats as
  // death. The lower limit keeps a huge damage value from wrapping to a positive number.
  _currentHitPoint = static_cast<int>(
      std::max<long long>(static_cast<long long>(_currentHitPoint) - value, std::numeric_limits<int>::min()));
  engine::Log::Info(
      fmt::format("[Participant.ReceiveDamage] value: {}, new hp: {}", value, _currentHitPoint));
  // The change happens inside this call, so TryApplyDamageToParticipant can ask right afterwards
  // whether its hit was lethal.
  if (_currentHitPoint <= 0) ChangeState(ParticipantState::Dead);
}

std::optional<ApplyDamageToParticipantInfo> Participant::TryApplyDamageToParticipant(
    AttackingParticipantInfo& entry) {
  const float now = Now();
  // The interval first: it is cheap and mostly not over, while finding the other digger by its id
  // is a search of the scene.
  if (!entry.CanAttack(now)) return std::nullopt;
  Participant* other = entry.Resolve(GetScene());
  if (!other || other->IsDead()) return std::nullopt;
  entry.LastApplyDamagedTime = now;

  other->ReceiveDamage(_participantScriptableObject->GetCurrentApplyDamageValueToParticipant(_currentLevel));

  const glm::vec3 hitterPosition = WorldPosition();
  const glm::vec3 otherPosition = other->WorldPosition();
  const float hitterSize = CurrentScale().x;
  const float sizeSum = hitterSize + other->CurrentScale().x;
  // Two sizeless bodies meet half way rather than at a NaN.
  const float rate = sizeSum > 0.0f ? glm::clamp(hitterSize / sizeSum, 0.0f, 1.0f) : 0.5f;

  if (other->IsDead()) {
    // A kill: the victim shatters where it is, so nobody is pushed.
    KillParticipant();
    AddScore(_ioSystemGameScriptableObject->KillEnemyScore());
  } else {
    const glm::vec3 dir = Utilities::Normalize(otherPosition - hitterPosition);
    StartNockBack(-dir);
    other->StartNockBack(dir);
  }
  return ApplyDamageToParticipantInfo{other, hitterPosition + (otherPosition - hitterPosition) * rate};
}

// ---------------------------------------------------------------------------------------------
// Life state

Participant::ParticipantState Participant::CurrentState() const {
  return _participantStateMachine ? _participantStateMachine->CurrentState() : ParticipantState::None;
}

// The single gate for state changes in this code. Dead, NeedsRestart and Goal are final here: a
// request to leave them is dropped without a log line, as is a change to the current state.
void Participant::ChangeState(ParticipantState newState) {
  if (!_participantStateMachine) return;
  const ParticipantState current = CurrentState();
  if (newState == current || current == ParticipantState::Dead || current == ParticipantState::NeedsRestart ||
      current == ParticipantState::Goal) {
    return;
  }
  engine::Log::Info(fmt::format("[Participant.ChangeState] {} -> {}",
                                Utilities::EnumTraits<ParticipantState>::Name(current),
                                Utilities::EnumTraits<ParticipantState>::Name(newState)));
  // At once, so that a lethal hit shatters the digger inside the hit that dealt it.
  _participantStateMachine->ChangeState(newState, true);
}

void Participant::Dead() {
  engine::Log::Info("[Participant.Dead]");
  // The pieces wake under the body where it stands, and from now on turn with it every step.
  WriteSpin();
  _isSpinOnlyDrawn = false;
  if (_defaultMeshRootAnchor) _defaultMeshRootAnchor->Object().SetActive(false);
  if (_fractureMeshRootAnchor) {
    _fractureMeshRootAnchor->Object().SetActive(true);
    engine::Random& random = GetRuntime().Rng;
    auto draw = [&random](const glm::vec3& min, const glm::vec3& max) {
      const float x = random.Range(min.x, max.x);
      const float y = random.Range(min.y, max.y);
      const float z = random.Range(min.z, max.z);
      return glm::vec3(x, y, z);
    };
    for (engine::Transform* child : _fractureMeshRootAnchor->Children()) {
      const glm::vec3 impulse = draw(_fractureObjMinExplosionForce, _fractureObjMaxExplosionForce);
      const glm::vec3 torque = draw(_fractureObjMinExplosionTorque, _fractureObjMaxExplosionTorque);
      if (auto* body = child->Object().GetComponent<engine::Rigidbody>()) {
        body->AddForce(impulse, engine::ForceMode::Impulse);
        body->AddTorque(torque, engine::ForceMode::Force);
      }
      _fractureObjects.push_back(child->Object().Id());
    }
  }
  if (_statusUiRootObj) _statusUiRootObj->SetActive(false);
  _deadTime = Now();
}

// ---------------------------------------------------------------------------------------------
// Contacts

Participant* Participant::ContactParticipant(engine::Collider2D& other) const {
  // Shared filter of both contact handlers: contacts count only between two living diggers, and
  // only through an object with the bounds tag.
  if (IsDead() || IsDestroying()) return nullptr;
  Participant* participant = nullptr;
  if (!TryGetComponentByTag(other.Object(), participant)) return nullptr;
  if (participant->IsDead()) return nullptr;
  return participant;
}

void Participant::OnTriggerEnterHandler2D(engine::Collider2D& other) {
  Participant* participant = ContactParticipant(other);
  if (!participant) return;
  engine::Log::Info("[Participant.OnTriggerEnterHandler2D] enter other participant");
  engine::Log::Info("[Participant.OnTriggerEnterHandler2D] add attacking to participant info");
  // Adds one entry per enter event without looking for an earlier one; the exit handler takes one
  // away in turn. The interval is stored in the entry, so each opponent has its own waiting time.
  _attackingParticipantInfoList.emplace_back(*participant,
                                             _participantScriptableObject->DamageIntervalToParticipant());
}

// The check for a digger being destroyed has to come first: ContactParticipant rejects such a
// digger, and its entries would stay in the list.
void Participant::OnTriggerExitHandler2D(engine::Collider2D& other) {
  const auto sameDigger = [](engine::ObjectId id) {
    return [id](const AttackingParticipantInfo& e) { return e.ParticipantObjectId() == id; };
  };
  // A digger being destroyed reports its exits while it goes: forget it silently, since no entry
  // for it could ever be used again.
  if (const engine::Transform* parent = other.Object().GetTransform().Parent();
      parent && other.Object().CompareTag(TAG_NAME)) {
    const Participant* leaving = FindParticipantIncludingDestroying(parent->Object());
    if (leaving && leaving->IsDestroying()) {
      std::erase_if(_attackingParticipantInfoList, sameDigger(leaving->Object().Id()));
      return;
    }
  }

  // An exit from a dead digger ends here and its entry stays, but TryApplyDamageToParticipant
  // passes over dead targets.
  Participant* participant = ContactParticipant(other);
  if (!participant) return;
  engine::Log::Info("[Participant.OnTriggerExitHandler2D] exit other participant");
  auto it = std::find_if(_attackingParticipantInfoList.begin(), _attackingParticipantInfoList.end(),
                         sameDigger(participant->Object().Id()));
  if (it == _attackingParticipantInfoList.end()) return;
  engine::Log::Info("[Participant.OnTriggerExitHandler2D] remove attacking to participant info");
  _attackingParticipantInfoList.erase(it);
}

// The tag sits on the bounds object and the Participant on its parent. An untagged object is an
// ordinary miss, while a tagged one without a Participant above it is logged as an error. The out
// parameter is null whenever the result is false.
bool Participant::TryGetComponentByTag(const engine::SceneObject& obj, Participant*& participant) {
  participant = nullptr;
  if (!obj.CompareTag(TAG_NAME)) return false;
  const engine::Transform* parent = obj.GetTransform().Parent();
  Participant* found = parent ? FindParticipantIncludingDestroying(parent->Object()) : nullptr;
  if (!found) {
    engine::Log::Error("invalid participant hierarchy");
    return false;
  }
  // Tested after the hierarchy check, so a digger on its way out is refused without an error in
  // the log.
  if (found->IsDestroying()) return false;
  participant = found;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Helpers

glm::vec3 Participant::WorldPosition() const {
  return GetTransform().Position();
}

// The object that is moved and scaled. WorldPosition reads this component's own transform instead,
// so that one has to move along with the rigid body's object.
engine::Transform& Participant::RootTransform() const {
  return _rigidbody2D ? _rigidbody2D->GetTransform() : GetTransform();
}

void Participant::UpdateBoundsBox2D() {
  const glm::vec3 p = WorldPosition();
  // The range is a half side: a range of 1.5 gives a 3 by 3 box centred on the digger.
  const float side = 2.0f * _currentBreakableRangeToMineBlock;
  _boundsBox2D = GridData::Box2D(glm::vec2(p.x, p.y), glm::vec2(side, side));
}

// Death time, hit times and the checks against them all read this one clock, so their differences
// can be compared with the intervals.
float Participant::Now() const {
  return GetRuntime().Time.Time();
}

}  // namespace Game
