#include "engine/render/WorldTextLabel.h"

#include "engine/scene/FieldReader.h"

namespace engine {

void WorldTextLabel::BindFields(FieldReader& fields) {
  fields.Field("text", _text);
  fields.Field("color", _color);
  fields.Field("fontSize", _fontSize);
}

}  // namespace engine
