#pragma once

#include "engine/scene/Component.h"

namespace engine {
class UIImage;
}

namespace Vornel::HyperCasual {

// A picture shown when a level is complete: hidden when its scene starts, then shown and hidden
// on request.
class LevelComplete final : public engine::Component {
 public:
  void BindFields(engine::FieldReader& fields) override;
  void Start() override { Hide(); }

  void Show();
  void Hide();

 private:
  engine::UIImage* _image = nullptr;
};

}  // namespace Vornel::HyperCasual
