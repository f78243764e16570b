#pragma once

#include <limits>

#include "engine/scene/Component.h"

namespace engine {
class UIImage;
}  // namespace engine

namespace Game {

// A result picture ("completed", "failed") that pops: its scale rises from the base to the target
// scale, holds, and falls back, then stays at rest until the next level hides it. A self-contained
// component: it animates itself every frame.
class LevelResultUIAnimation final : public engine::Component {
 public:
  void BindFields(engine::FieldReader& fields) override;
  void Update() override;

  void Init();
  void BeginAnimation();
  bool IsPlayingAnim() const;
  // The scale the picture has at `t` seconds after the start (t may be −∞ before it).
  float ScaleAt(float t) const;

  engine::UIImage* Picture() const { return levelCompleteImg; }

 private:
  engine::UIImage* levelCompleteImg = nullptr;
  float baseScale = 1.0f;
  float targetScale = 2.0f;
  float scaleInEdgeIn = 0.0f;
  float scaleInEdgeOut = 0.2f;
  float scaleOutEdgeIn = 0.3f;
  float scaleOutEdgeOut = 0.5f;
  float startTime = std::numeric_limits<float>::infinity();
};

}  // namespace Game
