#pragma once

#include "engine/scene/Component.h"

namespace Vornel::HyperCasual {

// Makes sure exactly one ScalabilityAdWrapper runs: when its scene starts and none exists (one kept from an
// earlier scene counts), it instantiates "Vornel/HyperCasual/Prefabs/ScalabilityAdWrapper" and keeps it alive across
// scene loads. A launcher in every scene therefore makes one instance, the first time.
class ScalabilityAdWrapperLauncher final : public engine::Component {
 public:
  static constexpr const char* kTemplatePath = "Vornel/HyperCasual/Prefabs/ScalabilityAdWrapper";

  void Start() override;
};

}  // namespace Vornel::HyperCasual
