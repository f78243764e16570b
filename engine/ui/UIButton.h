#pragma once

#include "engine/core/Event.h"
#include "engine/scene/Component.h"

namespace engine {

// A control that raises OnClick when the pointer goes down and comes up over it (the same button
// at both ends; see PointerEventSystem). A button is hit through the raycast targets (images,
// labels) on its object and below it; a button whose object has neither is hit over its own
// UIRect. A disabled button (or one on an inactive object) is not a button at all: hits go on to a
// button further up. A button that is not interactable takes the hit and does nothing with it.
//
// OnClick handlers run during the scene's end-of-frame system step. They may destroy the button's
// object with Scene::Destroy (at the end of the frame), not DestroyImmediate, since the event
// that is calling them lives on the button.
class UIButton : public Component {
 public:
  bool IsInteractable() const { return _interactable; }
  void SetInteractable(bool interactable) { _interactable = interactable; }
  // Active, enabled and interactable: a press and a release on it would click.
  bool CanClick() const { return _interactable && IsActiveAndEnabled(); }

  // Raises OnClick whatever the button's state (for code that presses it without a pointer).
  void Click() { OnClick.Invoke(); }

  // Template fields: _enabled, _interactable.
  void BindFields(FieldReader& fields) override;

  Event<> OnClick;

 private:
  bool _interactable = true;
};

}  // namespace engine
