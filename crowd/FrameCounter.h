#pragma once

#include "engine/scene/Component.h"

namespace engine {
class UIText;
}

namespace Crowd {

// Shows the frame rate and the frame time ("60.0 fps  16.7 ms") in the UIText on its object,
// measured on the unscaled clock and averaged over `_window` seconds so the figures can be read.
class FrameCounter : public engine::Component {
 public:
  void Awake() override;
  void Update() override;
  void BindFields(engine::FieldReader& fields) override;

  float FramesPerSecond() const { return _fps; }
  float FrameMilliseconds() const { return _milliseconds; }

  float _window = 0.5f;

 private:
  engine::UIText* _text = nullptr;
  float _elapsed = 0.0f;
  int _frames = 0;
  float _fps = 0.0f;
  float _milliseconds = 0.0f;
};

}  // namespace Crowd
