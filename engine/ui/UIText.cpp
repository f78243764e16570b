/*
 * Hands the label's members to the field reader under their template names, using helpers for the
 * fields with a restricted form or range.
 */
#include "engine/ui/UIText.h"

#include "engine/ui/UIFieldBinding.h"

namespace engine {

void UIText::BindFields(FieldReader& fields) {
  ui_fields::BindEnabled(fields, *this);
  fields.Field("_text", _text);
  ui_fields::BindPositive(fields, "_fontSize", _fontSize);
  fields.Field("_font", _font);
  ui_fields::BindColor(fields, "_color", _color);
  // Nine is the count of TextAlignment values, 0 to 8, and must grow with the enum.
  ui_fields::BindEnum(fields, "_alignment", _alignment, 9);
  fields.Field("_raycastTarget", _raycastTarget);
}

}  // namespace engine
