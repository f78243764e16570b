/*
 * Reads the button's enabled state and its interactable flag from the template.
 */
#include "engine/ui/UIButton.h"

#include "engine/ui/UIFieldBinding.h"

namespace engine {

void UIButton::BindFields(FieldReader& fields) {
  ui_fields::BindEnabled(fields, *this);
  fields.Field("_interactable", _interactable);
}

}  // namespace engine
