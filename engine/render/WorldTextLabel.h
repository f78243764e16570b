#pragma once

#include <string>

#include "engine/render/MaterialProperties.h"
#include "engine/scene/Component.h"

namespace engine {

// Text standing in the world, placed, turned and scaled by its object's transform: score pop-ups,
// names over characters. Data only: the window's renderer lays it out and draws it, centred on the
// transform's position and facing along the transform's forward axis.
class WorldTextLabel : public Component {
 public:
  const std::string& Text() const { return _text; }
  void SetText(std::string text) { _text = std::move(text); }
  const Color& GetColor() const { return _color; }
  void SetColor(const Color& color) { _color = color; }
  // The colour's alpha, the opacity fades animate.
  float Alpha() const { return _color.a; }
  void SetAlpha(float alpha) { _color.a = alpha; }
  // Height of a line in world units at scale 1.
  float FontSize() const { return _fontSize; }
  void SetFontSize(float size) { _fontSize = size; }

  // Fields: "text", "color" ([r, g, b, a]), "fontSize".
  void BindFields(FieldReader& fields) override;
  // Joins and leaves the scene's RenderRegistry.
  void Awake() override;
  void OnDestroy() override;

 private:
  std::string _text;
  Color _color{1.0f};
  float _fontSize = 1.0f;
};

}  // namespace engine
