/*
 * Draws the state of a buy button from values pushed into it, holding no price or level itself.
 * BindFields fills the sprite paths and widget pointers that Awake and the setters then use, so it
 * has to run first. Each optional widget is tested before use, so a template may omit it.
 */
#include "economy/PurchasableItemView.h"

#include "economy/DollarUnitAdjustment.h"
#include "engine/scene/FieldReader.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

namespace ViderezeVaziziziv {

void PurchasableItemViewBase::BindFields(engine::FieldReader& fields) { fields.Ref("_button", _button); }

void PurchasableItemView::Awake() {
  // The level stays hidden until UpdateCurrentLevelView first receives a cap of 0 or more.
  if (_currentLevelText) _currentLevelText->SetEnabled(false);
  if (_buttonLabelImage) _buttonLabelImage->SetSprite(_labelIcon);
}

void PurchasableItemView::SetPrice(std::int32_t value) {
  if (_priceText) _priceText->SetText(DollarUnitAdjustment::DollarLabel(static_cast<float>(value)));
}

void PurchasableItemView::SetCanBuy(bool flag) {
  if (_buttonBackgroundImage) _buttonBackgroundImage->SetSprite(flag ? _activeBackgroundSprite : _disactiveBackgroundSprite);
}

void PurchasableItemView::UpdateCurrentLevelView(std::int32_t currentLevel, std::int32_t maxLevel) {
  if (!_currentLevelText) return;
  // With no cap there is no "n / max" to show, so the text is hidden again.
  if (maxLevel < 0) {
    _currentLevelText->SetEnabled(false);
    return;
  }
  _currentLevelText->SetEnabled(true);
  // With a cap of 10, level 3 reads "3 / 10" and level 10 reads "Max".
  _currentLevelText->SetText(currentLevel == maxLevel ? std::string("Max")
                                                      : std::to_string(currentLevel) + " / " + std::to_string(maxLevel));
}

namespace {

// Reads the path into the member first, then checks it; an empty path skips the check, so a sprite
// may be left unset.
void BindSprite(engine::FieldReader& fields, const char* name, std::string& sprite) {
  fields.Field(name, sprite);
  // Checked here so a misspelt path fails when the template loads, not when it is first drawn.
  if (!sprite.empty() && !fields.Assets().Exists(sprite)) fields.Fail(name, "no asset '" + sprite + "'");
}

}  // namespace

void PurchasableItemView::BindFields(engine::FieldReader& fields) {
  // Binds _button, without which the presenter has no click event to subscribe to.
  PurchasableItemViewBase::BindFields(fields);
  BindSprite(fields, "_activeBackgroundSprite", _activeBackgroundSprite);
  BindSprite(fields, "_disactiveBackgroundSprite", _disactiveBackgroundSprite);
  fields.Ref("_buttonLabelImage", _buttonLabelImage);
  fields.Ref("_buttonBackgroundImage", _buttonBackgroundImage);
  fields.Ref("_priceText", _priceText);
  fields.Ref("_currentLevelText", _currentLevelText);
  BindSprite(fields, "_labelIcon", _labelIcon);
}

}  // namespace ViderezeVaziziziv
