/*
 * Compiles the float, vec2 and vec3 chasers once, matching the header's extern declarations, and
 * forwards each Update to CloseGap.
 */
#include "foundation/TargetValueChaser.h"

namespace Utilities {

template class TargetValueChaserBase<float>;
template class TargetValueChaserBase<glm::vec2>;
template class TargetValueChaserBase<glm::vec3>;

void TargetValueChaserV1::Update() {
  CloseGap();
}

void TargetValueChaserV2::Update() {
  CloseGap();
}

void TargetValueChaserV3::Update() {
  CloseGap();
}

}  // namespace Utilities
