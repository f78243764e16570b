#pragma once

#include <glm/vec4.hpp>
#include <string>

#include "engine/scene/Component.h"

namespace engine {

// A picture filling its object's UIRect: a sprite (an asset path; empty draws a plain rectangle)
// tinted by a colour with alpha. Disabling the component hides it and takes it out of
// hit-testing. As a raycast target it catches the pointer for the buttons on its object and above
// it, even when fully transparent (an invisible hit area is a transparent image).
class UIImage : public Component {
 public:
  const std::string& Sprite() const { return _sprite; }
  void SetSprite(std::string assetPath) { _sprite = std::move(assetPath); }
  // Channels in 0..1.
  const glm::vec4& Color() const { return _color; }
  void SetColor(const glm::vec4& color) { _color = color; }
  void SetAlpha(float alpha) { _color.a = alpha; }
  bool IsRaycastTarget() const { return _raycastTarget; }
  void SetRaycastTarget(bool isTarget) { _raycastTarget = isTarget; }

  // Template fields: _enabled, _sprite (asset path, must exist), _color [r, g, b, a] in 0..1,
  // _raycastTarget.
  void BindFields(FieldReader& fields) override;

 private:
  std::string _sprite;
  glm::vec4 _color{1.0f};
  bool _raycastTarget = true;
};

}  // namespace engine
