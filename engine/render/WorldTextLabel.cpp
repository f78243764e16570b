/*
 * Loads the label's text, colour and size from named fields and keeps it in its scene's
 * RenderRegistry from Awake until OnDestroy.
 */
#include "engine/render/WorldTextLabel.h"

#include "engine/render/RenderRegistry.h"

#include "engine/scene/FieldReader.h"

namespace engine {

void WorldTextLabel::BindFields(FieldReader& fields) {
  fields.Field("text", _text);
  fields.Field("color", _color);
  fields.Field("fontSize", _fontSize);
}

void WorldTextLabel::Awake() {
  RenderRegistry::Of(GetScene()).Join(*this);
}

void WorldTextLabel::OnDestroy() {
  RenderRegistry::Of(GetScene()).Leave(*this);
}

}  // namespace engine
