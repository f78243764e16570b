#pragma once

#include "engine/scene/Component.h"

namespace Vornel::HyperCasual {

// Makes sure exactly one CpiTestKit runs: when its scene starts and none exists (one kept from an
// earlier scene counts), it instantiates "Vornel/HyperCasual/Prefabs/CpiKit" and keeps it alive across
// scene loads. A launcher in every scene therefore makes one instance, the first time.
class CpiTestKitLauncher final : public engine::Component {
 public:
  static constexpr const char* kTemplatePath = "Vornel/HyperCasual/Prefabs/CpiKit";

  void Start() override;
};

}  // namespace Vornel::HyperCasual
