#include "engine/ui/UIImage.h"

#include "engine/ui/UIFieldBinding.h"

namespace engine {

void UIImage::BindFields(FieldReader& fields) {
  ui_fields::BindEnabled(fields, *this);
  fields.Field("_sprite", _sprite);
  // Checked here so a misspelt path fails when the template loads, not when it is first drawn.
  if (!_sprite.empty() && !fields.Assets().Exists(_sprite))
    fields.Fail("_sprite", "no asset '" + _sprite + "'");
  ui_fields::BindColor(fields, "_color", _color);
  fields.Field("_raycastTarget", _raycastTarget);
}

}  // namespace engine
