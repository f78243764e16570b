#pragma once

#include <vector>

#include "engine/scene/Component.h"

namespace engine {

// A scene's 3D physics settings, applied to the scene's world when the component wakes: the layer
// pairs that never touch (see Physics3DWorld::IgnoreLayerCollision).
//
// Template field: "_ignoreLayerCollisions" ([{"Layer1": a, "Layer2": b}, ...], each 0..31).
class Physics3DSettings : public Component {
 public:
  struct LayerPair {
    int Layer1 = 0;
    int Layer2 = 0;
    template <class Self, class Visitor>
    static void Fields(Self& self, Visitor& visit) {
      visit("Layer1", self.Layer1);
      visit("Layer2", self.Layer2);
    }
  };

  void Awake() override;
  void BindFields(FieldReader& fields) override;

 private:
  std::vector<LayerPair> _ignoreLayerCollisions;
};

}  // namespace engine
