/*
 * Toggles the enabled flag of one bound image, which Start turns off first; with no image bound,
 * both calls do nothing.
 */
#include "services/LevelComplete.h"

#include "engine/scene/FieldReader.h"
#include "engine/ui/UIImage.h"

namespace Vornel::HyperCasual {

void LevelComplete::BindFields(engine::FieldReader& fields) { fields.Ref("image", _image); }

void LevelComplete::Show() {
  if (_image) _image->SetEnabled(true);
}

void LevelComplete::Hide() {
  if (_image) _image->SetEnabled(false);
}

}  // namespace Vornel::HyperCasual
