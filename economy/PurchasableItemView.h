#pragma once

#include <cstdint>
#include <string>

#include "engine/scene/Component.h"

namespace engine {
class UIButton;
class UIImage;
class UIText;
}  // namespace engine

namespace ViderezeVaziziziv {

// What a buy button shows: its price, whether it can be bought, and its level. The button itself
// (_button) is what the presenter listens to.
class PurchasableItemViewBase : public engine::Component {
 public:
  engine::UIButton* Button() const { return _button; }

  virtual void Initialize() = 0;
  virtual void SetPrice(std::int32_t value) = 0;
  virtual void SetCanBuy(bool flag) = 0;
  virtual void UpdateCurrentLevelView(std::int32_t currentLevel, std::int32_t maxLevel) = 0;

  // Template field: _button (ref to a UIButton).
  void BindFields(engine::FieldReader& fields) override;

 protected:
  engine::UIButton* _button = nullptr;
};

// The buy button of an upgrade: a background picture for affordable and unaffordable, the
// upgrade's picture, the price ("$1.5K") and the level ("3 / 10", "Max", or hidden without a
// cap). The images and labels are observers, normally children of the button, set by the
// template; any of them may be left out.
class PurchasableItemView final : public PurchasableItemViewBase {
 public:
  void Initialize() override {}
  void SetPrice(std::int32_t value) override;
  void SetCanBuy(bool flag) override;
  void UpdateCurrentLevelView(std::int32_t currentLevel, std::int32_t maxLevel) override;

  engine::UIText* PriceText() const { return _priceText; }
  engine::UIText* CurrentLevelText() const { return _currentLevelText; }
  engine::UIImage* ButtonBackgroundImage() const { return _buttonBackgroundImage; }

  // Hides the level text and puts the label icon into the label image.
  void Awake() override;
  // Template fields: _button, _activeBackgroundSprite, _disactiveBackgroundSprite, _labelIcon
  // (sprite asset paths), _buttonLabelImage, _buttonBackgroundImage (refs to UIImages),
  // _priceText, _currentLevelText (refs to UITexts).
  void BindFields(engine::FieldReader& fields) override;

 private:
  std::string _activeBackgroundSprite;
  std::string _disactiveBackgroundSprite;
  engine::UIImage* _buttonLabelImage = nullptr;
  engine::UIImage* _buttonBackgroundImage = nullptr;
  engine::UIText* _priceText = nullptr;
  engine::UIText* _currentLevelText = nullptr;
  std::string _labelIcon;
};

}  // namespace ViderezeVaziziziv
