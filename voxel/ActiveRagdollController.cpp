/*
 * Wires up the joints of one ragdoll body and passes on news of their breaks. BindFields reads
 * references and settings and reports bad records; Initialize then collects the joints, subscribes
 * to them, matches targets, builds the limb lists and ends in Setup, which hands out the settings.
 * A break travels from the joint's event through OnBrokenJointHandler, which shortens the
 * lower-body list, to the listeners of this controller. Until Initialize has run the joint lists
 * are empty, so picking or breaking a joint finds nothing.
 */
#include "voxel/ActiveRagdollController.h"

#include <algorithm>
#include <set>
#include <utility>

#include "engine/animation/AnimatorComponent.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics3d/Collider.h"
#include "engine/physics3d/Rigidbody.h"
#include "engine/scene/FieldReader.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "voxel/ActiveRagdollJoint.h"
#include "voxel/CollisionEventHandlersBroadcast.h"

namespace MeshVoxelization {

namespace {

// Whether this (template, bone) pair has been warned about already: a template instantiated for
// every fighter of a round warns once, not once per fighter.
bool FirstWarning(const std::string& templateContext, const std::string& bone) {
  // Static, so the memory is shared by all controllers and lasts as long as the program.
  static std::set<std::pair<std::string, std::string>> warned;
  // emplace reports true only when the pair was not in the set yet, so a repeat of the same pair
  // gives false.
  return warned.emplace(templateContext, bone).second;
}

}  // namespace

ActiveRagdollController::ActiveRagdollController() = default;
ActiveRagdollController::~ActiveRagdollController() = default;

float ActiveRagdollController::AliveLowerBodyActiveRagdollJointsRate() const {
  // A body that never had lower-body joints has none standing.
  if (_initialLowerBodyActiveRagdollJointsNum <= 0) return 0.0f;
  // With 8 joints at the start and 2 broken since, this is 6 / 8 = 0.75. The casts keep the
  // division from being done in integers.
  return std::clamp(static_cast<float>(_lowerBodyActiveRagdollJoints.size()) /
                        static_cast<float>(_initialLowerBodyActiveRagdollJointsNum),
                    0.0f, 1.0f);
}

void ActiveRagdollController::Initialize() {
  // A second run would add another relay to the spine, hands and feet and subscribe to every joint
  // twice, so each break would be raised twice.
  if (_isInitialized) return;
  _isInitialized = true;

  // 1. The spine's relay: what enters the spine's trigger is raised as OnSpineTriggerEnter.
  if (_spineCollider) {
    _spineCollisionEventHandlersBroadcast =
        &_spineCollider->Object().AddComponent<Utilities::CollisionEventHandlersBroadcast>();
    // The handler passes on the collider held at this moment, and ignores the second argument of
    // the relay's event.
    engine::Collider* spine = _spineCollider;
    _spineSubscription = _spineCollisionEventHandlersBroadcast->OnTriggerEnterHandler.Subscribe(
        [this, spine](engine::Collider& other, engine::Collider*) { OnSpineTriggerEnter.Invoke(other, spine); });
  }

  // 2. Every joint below the root.
  _activeRagdollJoints.clear();
  // Without a root bone the list stays empty, but the hands, feet and lower body below are still
  // looked up through the ragdoll's animator.
  if (_rootBone) _rootBone->Object().GetComponentsInChildren(_activeRagdollJoints);
  for (ActiveRagdollJoint* joint : _activeRagdollJoints) {
    _jointSubscriptions.push_back(joint->OnBreakJointForced.Subscribe(
        [this](ActiveRagdollJoint& broken, float force) { OnBreakJointForced.Invoke(broken, force); }));
    // Goes through the handler rather than straight to OnBrokenJoint, so the lower-body list is
    // already up to date when outside listeners run.
    _jointSubscriptions.push_back(
        joint->OnBroken.Subscribe([this](ActiveRagdollJoint& broken) { OnBrokenJointHandler(broken); }));
    joint->Object().SetTag(_jointTagName);
    joint->Object().SetLayer(_jointLayer);
    joint->SetOwnerController(this);
  }
  MatchTargetsByName();

  // 3. The lower body, in the order of the list.
  _lowerBodyActiveRagdollJoints.clear();
  // Bones that the rig lacks, or that carry no joint, are skipped and so do not count in the
  // initial number taken in step 5.
  for (engine::HumanBodyBones bone : _lowerBodyHumanBodyBones) {
    engine::Transform* t = FindBoneTransform(bone);
    if (!t) continue;
    if (auto* joint = t->Object().GetComponent<ActiveRagdollJoint>()) _lowerBodyActiveRagdollJoints.push_back(joint);
  }

  // 4. Hands and feet, each with a relay on its body.
  auto collect = [this](engine::HumanBodyBones bone, std::vector<ActiveRagdollJoint*>& joints,
                        std::vector<Utilities::CollisionEventHandlersBroadcast*>& relays) {
    engine::Transform* t = FindBoneTransform(bone);
    if (!t) return;
    if (auto* joint = t->Object().GetComponent<ActiveRagdollJoint>()) joints.push_back(joint);
    // The relay depends on the rigid body and not on the joint, so the joint and relay lists can
    // differ in length and must not be paired by index.
    if (t->Object().GetComponent<engine::Rigidbody>())
      relays.push_back(&t->Object().AddComponent<Utilities::CollisionEventHandlersBroadcast>());
  };
  collect(engine::HumanBodyBones::LeftHand, _handActiveRagdollJoints, _handCollisionEventHandlersBroadcasts);
  collect(engine::HumanBodyBones::RightHand, _handActiveRagdollJoints, _handCollisionEventHandlersBroadcasts);
  collect(engine::HumanBodyBones::LeftFoot, _footActiveRagdollJoints, _footCollisionEventHandlersBroadcasts);
  collect(engine::HumanBodyBones::RightFoot, _footActiveRagdollJoints, _footCollisionEventHandlersBroadcasts);

  // 5. Counts, the root, the settings.
  _initialLowerBodyActiveRagdollJointsNum = static_cast<int>(_lowerBodyActiveRagdollJoints.size());
  // A root joint set in the template wins; the root bone's own joint is the fallback.
  if (!_rootActiveRagdollJoint && _rootBone)
    _rootActiveRagdollJoint = _rootBone->Object().GetComponent<ActiveRagdollJoint>();
  if (_rootActiveRagdollJoint) _rootActiveRagdollJoint->SetIsRootJoint(true);
  Setup();
}

void ActiveRagdollController::MatchTargetsByName() {
  for (ActiveRagdollJoint* joint : _activeRagdollJoints) {
    // A target that is already set is kept, so the name match fills gaps only.
    if (joint->TargetTransform()) continue;
    const std::string& name = joint->Object().Name();
    engine::Transform* target = _animator ? _animator->FindBone(name) : nullptr;
    if (target) {
      // Also lets the joint fetch those components of its own object that it still lacks.
      joint->Setup(target);
      continue;
    }
    const std::string where = _templateContext.empty() ? "'" + Object().Name() + "'" : _templateContext;
    if (FirstWarning(where, name)) {
      engine::Log::Warning("[ActiveRagdollController.Initialize] " + where + ": bone '" + name +
                           "' has no namesake in the animated rig" +
                           (_animator ? " '" + _animator->Object().Name() + "'" : std::string(" (no animator)")) +
                           "; it stays undriven");
    }
  }
}

void ActiveRagdollController::Setup() {
  // The conditional yields a temporary string, which the const reference keeps alive to the end of
  // the method.
  const std::string& rootName = _rootBone ? _rootBone->Object().Name() : std::string();
  for (ActiveRagdollJoint* joint : _activeRagdollJoints) {
    // The root is recognised here by its object name, not by the flag set in Initialize. Without a
    // root bone every joint gets the children's record.
    if (_rootBone && joint->Object().Name() == rootName) {
      joint->AssignAttributes(_rootActiveRagdollJointAttributes, true);
    } else {
      joint->AssignAttributes(_childrenActiveRagdollJointsAttributes, false);
    }
  }
}

void ActiveRagdollController::FixedUpdate() {
  // With runtime setup on, records changed through the setters reach the joints at the next fixed
  // step; with it off they wait for a call to Setup.
  if (_isInitialized && _enabledRuntimeSetup) Setup();
}

void ActiveRagdollController::OnBrokenJointHandler(ActiveRagdollJoint& joint) {
  // A joint outside the lower body leaves the list unchanged. The initial count is never lowered,
  // so losing 1 of 8 makes the rate 0.875.
  _lowerBodyActiveRagdollJoints.erase(
      std::remove(_lowerBodyActiveRagdollJoints.begin(), _lowerBodyActiveRagdollJoints.end(), &joint),
      _lowerBodyActiveRagdollJoints.end());
  OnBrokenJoint.Invoke(joint);
}

ActiveRagdollJoint* ActiveRagdollController::PickAliveJoint() const {
  std::vector<ActiveRagdollJoint*> alive;
  for (ActiveRagdollJoint* joint : _activeRagdollJoints) {
    if (!joint->IsBroken()) alive.push_back(joint);
  }
  // Returning here keeps the draw below from being asked for an index into an empty list.
  if (alive.empty()) return nullptr;
  return alive[static_cast<size_t>(GetRuntime().Rng.Range(0, static_cast<int>(alive.size())))];
}

void ActiveRagdollController::BreakJoint(std::string_view name) {
  for (ActiveRagdollJoint* joint : _activeRagdollJoints) {
    if (joint->Object().Name() == name) {
      joint->Break(true);
      return;
    }
  }
}

void ActiveRagdollController::BreakAllJoint() {
  // Copied: breaking raises events whose handlers may look at the list.
  const std::vector<ActiveRagdollJoint*> joints = _activeRagdollJoints;
  // No need to break children as well: the list already holds the joints below the root. Those
  // broken earlier return at once.
  for (ActiveRagdollJoint* joint : joints) joint->Break(false);
}

engine::Transform* ActiveRagdollController::FindBoneTransform(engine::HumanBodyBones humanBodyBone) const {
  return _ragdollAnimator ? _ragdollAnimator->GetBoneTransform(humanBodyBone) : nullptr;
}

void ActiveRagdollController::SetRootRotation(const glm::quat& rot) {
  if (!_rootActiveRagdollJoint) return;
  // Must stay off while the body is turned by hand, or the joint's FixedUpdate would overwrite the
  // rotation with the one of its target.
  _rootActiveRagdollJoint->SetEnabledUpdate(false);
  _rootActiveRagdollJoint->SetTargetRotation(rot);
}

bool ActiveRagdollController::TryGetJointByHumanBodyBone(engine::HumanBodyBones humanBodyBone,
                                                         ActiveRagdollJoint*& activeRagdollJoint) const {
  engine::Transform* t = FindBoneTransform(humanBodyBone);
  // The output is null on failure, so a caller's earlier value does not survive.
  activeRagdollJoint = t ? t->Object().GetComponent<ActiveRagdollJoint>() : nullptr;
  return activeRagdollJoint != nullptr;
}

void ActiveRagdollController::OnDestroy() {
  // The subscribed handlers capture this controller, so its subscriptions are dropped before it
  // goes away.
  _jointSubscriptions.clear();
  _spineSubscription.Reset();
}

void ActiveRagdollController::BindFields(engine::FieldReader& fields) {
  _templateContext = fields.Context();
  fields.Ref("_animator", _animator);
  fields.Ref("_ragdollAnimator", _ragdollAnimator);
  fields.Ref("_rootBone", _rootBone);
  fields.Ref("_spineRigidbody", _spineRigidbody);
  fields.Ref("_spineCollider", _spineCollider);
  fields.Ref("_rootActiveRagdollJoint", _rootActiveRagdollJoint);
  fields.Field("_rootActiveRagdollJointAttributes", _rootActiveRagdollJointAttributes);
  fields.Field("_childrenActiveRagdollJointsAttributes", _childrenActiveRagdollJointsAttributes);
  fields.Field("_enabledRuntimeSetup", _enabledRuntimeSetup);
  fields.Field("_jointTagName", _jointTagName);
  fields.Field("_jointLayer", _jointLayer, 0, 31);
  // A record out of range is refused with the bones it is for: the root's, or every other joint's.
  const std::string root = _rootBone ? _rootBone->Object().Name() : std::string();
  if (const std::string problem = _rootActiveRagdollJointAttributes.Problem(); !problem.empty())
    fields.Fail("_rootActiveRagdollJointAttributes", problem + " (for the root joint, bone '" + root + "')");
  if (const std::string problem = _childrenActiveRagdollJointsAttributes.Problem(); !problem.empty()) {
    std::vector<ActiveRagdollJoint*> joints;
    // Collected afresh, since the controller's own list is filled by Initialize and not by reading
    // the template.
    if (_rootBone) _rootBone->Object().GetComponentsInChildren(joints);
    std::string bones;
    for (const ActiveRagdollJoint* joint : joints) {
      if (joint->Object().Name() == root) continue;
      // Builds a quoted list for the message: names A and B give 'A', 'B'.
      bones += (bones.empty() ? "'" : ", '") + joint->Object().Name() + "'";
    }
    fields.Fail("_childrenActiveRagdollJointsAttributes",
                problem + " (for the joints of bones " + (bones.empty() ? std::string("none") : bones) + ")");
  }
}

}  // namespace MeshVoxelization
