#pragma once

#include <cstdint>
#include <glm/vec2.hpp>
#include <memory>

#include "engine/core/AnimationCurve.h"
#include "engine/scene/Component.h"
#include "engine/scene/FieldReader.h"
#include "foundation/GameObjectPool.h"
#include "foundation/Timer.h"

namespace engine {
class UIImage;
class UIRect;
class UIText;
}  // namespace engine

namespace ViderezeVaziziziv {

// A bank note that flies up from the balance when it grows: scale, opacity and height follow
// their curves over each curve's own length (the time of its last key), and it drifts sideways by
// a distance drawn for each flight. It keeps its last pose when a flight ends.
//
// Self-contained: it advances its timers in its own fixed-step callback; the pose follows the
// curves from the step after BeginAnim on.
class BankNoteIcon : public engine::Component {
 public:
  // Shows the image, starts the three timers from now, remembers the anchored position and draws
  // the drift between the two components of _positionXRandomRange.
  void BeginAnim();
  void Show();
  void Hide();
  void SetLocalPosition(glm::vec2 position);

  float RandomPositionX() const { return _randomPositionX; }
  engine::UIImage* Image() const { return _image; }
  engine::UIRect* RectTransform() const { return _rectTransform; }

  // Makes the timers.
  void Awake() override;
  void FixedUpdate() override;
  // Template fields: _rectTransform (ref to a UIRect; default: this object's), _image (ref to a
  // UIImage; default: this object's), _scaleAnimationCurve, _fadeAnimationCurve,
  // _positionYAnimationCurve (arrays of keys), _positionXRandomRange [min, max].
  void BindFields(engine::FieldReader& fields) override;

 private:
  engine::UIRect* _rectTransform = nullptr;
  engine::UIImage* _image = nullptr;
  engine::AnimationCurve _scaleAnimationCurve;
  engine::AnimationCurve _fadeAnimationCurve;
  engine::AnimationCurve _positionYAnimationCurve;
  glm::vec2 _positionXRandomRange{0.0f};
  glm::vec2 _initialAnchoredPosition{0.0f};
  std::unique_ptr<Utilities::Timer> _scaleAnimationTimer;
  std::unique_ptr<Utilities::Timer> _fadeAnimationTimer;
  std::unique_ptr<Utilities::Timer> _positionAnimationTimer;
  float _randomPositionX = 0.0f;
};

// The money balance ("$1.5K") and its pool of flying bank notes. The pool's root (with a UIRect
// of its own) hangs under _bankNoteIconRootAnchorObj; the notes belong to the scene.
class MoneyBalanceView : public engine::Component {
 public:
  // A rising balance sends the next note of the pool up from _bankNoteIconInitialPosition; a
  // falling one sends none. Then the label shows the balance.
  void SetMoneyBalance(std::int32_t value);

  engine::UIText* Text() const { return _text; }
  const Utilities::GameObjectPool<BankNoteIcon>* Pool() const { return _bankNoteIconPool.get(); }

  // Builds the pool and hides every note.
  void Awake() override;
  // Template fields: _text (ref to a UIText), _bankNoteIconPrefab (template), 
  // _bankNoteIconRootAnchorObj (ref to an object with a UIRect), _bankNoteIconInitialPosition
  // [x, y], _poolBankNoteIconNum (>= 0).
  void BindFields(engine::FieldReader& fields) override;

 private:
  engine::UIText* _text = nullptr;
  engine::TemplateRef _bankNoteIconPrefab;
  engine::SceneObject* _bankNoteIconRootAnchorObj = nullptr;
  glm::vec2 _bankNoteIconInitialPosition{0.0f};
  int _poolBankNoteIconNum = 1;
  std::int32_t _cachedCurrentValue = 0;
  std::unique_ptr<Utilities::GameObjectPool<BankNoteIcon>> _bankNoteIconPool;
};

// The expected income per second ("$45/sec").
class IncomeView : public engine::Component {
 public:
  void SetIncome(float value);
  engine::UIText* Text() const { return _text; }
  // Template field: _text (ref to a UIText).
  void BindFields(engine::FieldReader& fields) override;

 private:
  engine::UIText* _text = nullptr;
};

}  // namespace ViderezeVaziziziv
