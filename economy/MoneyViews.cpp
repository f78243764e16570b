/*
 * Shows the player's balance and income as text and sends up an animated bank note when the
 * balance grows. MoneyBalanceView takes notes from a pool it builds in Awake, and SetMoneyBalance
 * compares the new amount with the last one to decide whether to launch one. A launched
 * BankNoteIcon runs on its own, with separate timers for scale, fade and position advanced in its
 * fixed step.
 */
#include "economy/MoneyViews.h"

#include <algorithm>

#include "economy/DollarUnitAdjustment.h"
#include "engine/core/Clock.h"
#include "engine/core/Random.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"

namespace ViderezeVaziziziv {

namespace {

// A curve's length is the time of its last key; a timer cannot run for no time at all, so a
// curve without keys (or ending at 0) plays over one fixed step.
float CurveLength(const engine::AnimationCurve& curve) {
  // The empty check comes first because a curve without keys has no last key to read.
  const float last = curve.empty() ? 0.0f : curve.Keys().back().Time;
  return last > 0.0f ? last : 0.02f;
}

}  // namespace

void BankNoteIcon::Awake() {
  // References set by the template win; otherwise the components on the same object are used.
  // Either may still be null, which is why later uses check.
  if (!_rectTransform) _rectTransform = Object().GetComponent<engine::UIRect>();
  if (!_image) _image = Object().GetComponent<engine::UIImage>();
  const engine::Clock& clock = GetRuntime().Time;
  // Each timer takes its length from its own curve, so the three animations can end at different
  // times.
  _scaleAnimationTimer = std::make_unique<Utilities::Timer>(clock, CurveLength(_scaleAnimationCurve));
  _fadeAnimationTimer = std::make_unique<Utilities::Timer>(clock, CurveLength(_fadeAnimationCurve));
  _positionAnimationTimer = std::make_unique<Utilities::Timer>(clock, CurveLength(_positionYAnimationCurve));
  // The timers are owned here and die before this component, so the handlers' `this` is safe.
  _scaleAnimationTimer->OnUpdate.Add([this](float rate) {
    const float s = _scaleAnimationCurve.Evaluate(rate);
    GetTransform().SetLocalScale(glm::vec3(s, s, 1.0f));
  });
  _fadeAnimationTimer->OnUpdate.Add([this](float rate) {
    if (_image) _image->SetAlpha(_fadeAnimationCurve.Evaluate(rate));
  });
  _positionAnimationTimer->OnUpdate.Add([this](float rate) {
    // Sideways drift is linear in the rate while height follows the curve: with a drawn distance
    // of 40, a rate of 0.25 puts the note at x = 10.
    SetLocalPosition({std::clamp(rate, 0.0f, 1.0f) * _randomPositionX, _positionYAnimationCurve.Evaluate(rate)});
  });
}

void BankNoteIcon::BeginAnim() {
  // Undoes the Hide that the pool's callback applies to icons.
  Show();
  _scaleAnimationTimer->Start();
  _fadeAnimationTimer->Start();
  _positionAnimationTimer->Start();
  if (_rectTransform) _initialAnchoredPosition = _rectTransform->AnchoredPosition();
  // Drawn anew for each launch, so successive notes drift to different sides or distances within
  // the range.
  _randomPositionX = GetRuntime().Rng.Range(_positionXRandomRange.x, _positionXRandomRange.y);
}

void BankNoteIcon::FixedUpdate() {
  // The timers are used without null checks here and in BeginAnim, so Awake has to run before
  // either.
  _scaleAnimationTimer->ManualFixedUpdate();
  _fadeAnimationTimer->ManualFixedUpdate();
  _positionAnimationTimer->ManualFixedUpdate();
}

void BankNoteIcon::Show() {
  if (_image) _image->SetEnabled(true);
}

void BankNoteIcon::Hide() {
  // Only the image is switched off; the object's active state is left alone.
  if (_image) _image->SetEnabled(false);
}

void BankNoteIcon::SetLocalPosition(glm::vec2 position) {
  if (_rectTransform) _rectTransform->SetAnchoredPosition(position);
}

void BankNoteIcon::BindFields(engine::FieldReader& fields) {
  fields.Ref("_rectTransform", _rectTransform);
  fields.Ref("_image", _image);
  fields.Field("_scaleAnimationCurve", _scaleAnimationCurve);
  fields.Field("_fadeAnimationCurve", _fadeAnimationCurve);
  fields.Field("_positionYAnimationCurve", _positionYAnimationCurve);
  fields.Field("_positionXRandomRange", _positionXRandomRange);
}

void MoneyBalanceView::Awake() {
  // Without a note template there is no pool, and SetMoneyBalance just updates the text.
  if (!_bankNoteIconPrefab.IsSet()) return;
  engine::Transform* parent = _bankNoteIconRootAnchorObj ? &_bankNoteIconRootAnchorObj->GetTransform() : nullptr;
  _bankNoteIconPool = std::make_unique<Utilities::GameObjectPool<BankNoteIcon>>(
      GetScene(), _bankNoteIconPrefab, _poolBankNoteIconNum, parent,
      [](BankNoteIcon& icon) { icon.Hide(); });
  engine::SceneObject& root = _bankNoteIconPool->RootObj();
  auto& rect = root.AddComponent<engine::UIRect>();
  rect.SetAnchoredPosition({0.0f, 0.0f});
  root.GetTransform().SetLocalScale(glm::vec3(1.0f));
}

void MoneyBalanceView::SetMoneyBalance(std::int32_t value) {
  BankNoteIcon* icon = _bankNoteIconPool ? _bankNoteIconPool->PickObject() : nullptr;
  // Compared before the cached amount is replaced: going from 100 to 150 launches a note, while
  // going from 150 to 90 only changes the label.
  if (icon && value > _cachedCurrentValue) {
    icon->SetLocalPosition(_bankNoteIconInitialPosition);
    icon->BeginAnim();
  }
  _cachedCurrentValue = value;
  // A float holds whole numbers exactly up to 16,777,216; beyond that the amount may round
  // slightly, which the two-decimal label mostly hides. 1234567 reads "$1.23M".
  if (_text) _text->SetText(DollarUnitAdjustment::DollarLabel(static_cast<float>(value)));
}

void MoneyBalanceView::BindFields(engine::FieldReader& fields) {
  fields.Ref("_text", _text);
  fields.Template("_bankNoteIconPrefab", _bankNoteIconPrefab);
  fields.Ref("_bankNoteIconRootAnchorObj", _bankNoteIconRootAnchorObj);
  fields.Field("_bankNoteIconInitialPosition", _bankNoteIconInitialPosition);
  fields.Field("_poolBankNoteIconNum", _poolBankNoteIconNum);
  if (_poolBankNoteIconNum < 0) fields.Fail("_poolBankNoteIconNum", "must be 0 or more");
}

void IncomeView::SetIncome(float value) {
  // An income of 1500 reads "$1.5K/sec".
  if (_text) _text->SetText(DollarUnitAdjustment::DollarLabel(value) + "/sec");
}

void IncomeView::BindFields(engine::FieldReader& fields) { fields.Ref("_text", _text); }

}  // namespace ViderezeVaziziziv
