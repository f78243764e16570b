#pragma once

#include "engine/animation/Animator.h"
#include "engine/core/Event.h"

namespace MeshVoxelization {

// Attached to the damage state of a fighter's animator: tells whoever listens when the animator
// leaves that state, so the fighter knows its damage animation has played out. Owned by the
// animator (Animator::AddBehaviour); listeners subscribe and keep their subscription.
class StateMachineBehaviourDamageAnimation : public engine::StateMachineBehaviour {
 public:
  engine::Event<> OnEndedAnimation;

  void OnStateExit(engine::Animator& /*animator*/, const engine::AnimatorStateInfo& /*state*/) override {
    OnEndedAnimation.Invoke();
  }

  // The first such behaviour on any state of `animator`, or null.
  static StateMachineBehaviourDamageAnimation* FindIn(engine::Animator& animator) {
    for (int i = 0; i < animator.StateCount(); ++i) {
      for (const auto& behaviour : animator.GetState(i).Behaviours) {
        if (auto* found = dynamic_cast<StateMachineBehaviourDamageAnimation*>(behaviour.get())) return found;
      }
    }
    return nullptr;
  }
};

}  // namespace MeshVoxelization
