#pragma once

#include <glm/vec4.hpp>
#include <string>

#include "engine/scene/Component.h"
#include "engine/ui/UITypes.h"

namespace engine {

// A screen-space text label laid out in its object's UIRect: the text, its size in canvas units,
// colour and alignment, and the font (a file path; empty means the engine's default font).
// Labels are not raycast targets unless asked: a score or timer over the field must not count as
// a control under the finger. A label on a button still routes its hits to the button when it is
// a target.
class UIText : public Component {
 public:
  const std::string& Text() const { return _text; }
  void SetText(std::string text) { _text = std::move(text); }
  float FontSize() const { return _fontSize; }
  void SetFontSize(float size) { _fontSize = size; }
  const std::string& Font() const { return _font; }
  void SetFont(std::string path) { _font = std::move(path); }
  // Channels in 0..1.
  const glm::vec4& Color() const { return _color; }
  void SetColor(const glm::vec4& color) { _color = color; }
  TextAlignment Alignment() const { return _alignment; }
  void SetAlignment(TextAlignment alignment) { _alignment = alignment; }
  bool IsRaycastTarget() const { return _raycastTarget; }
  void SetRaycastTarget(bool isTarget) { _raycastTarget = isTarget; }

  // Template fields: _enabled, _text, _fontSize (> 0), _font, _color [r, g, b, a] in 0..1,
  // _alignment (0..8: upper, middle, lower rows of left, center, right), _raycastTarget.
  void BindFields(FieldReader& fields) override;

 private:
  std::string _text;
  float _fontSize = 36.0f;
  std::string _font;
  glm::vec4 _color{1.0f};
  TextAlignment _alignment = TextAlignment::MiddleCenter;
  bool _raycastTarget = false;
};

}  // namespace engine
