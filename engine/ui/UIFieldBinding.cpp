/*
 * Reads template fields into a local copy, checks the value and reports a bad one through
 * FieldReader::Fail before assigning it to the caller's variable.
 */
#include "engine/ui/UIFieldBinding.h"

#include <cmath>

namespace engine::ui_fields {

void BindEnabled(FieldReader& fields, Component& component) {
  bool enabled = component.IsEnabled();
  fields.Field("_enabled", enabled);
  component.SetEnabled(enabled);
}

void BindColor(FieldReader& fields, const char* name, glm::vec4& color) {
  glm::vec4 read = color;
  fields.Field(name, read);
  for (int i = 0; i < 4; ++i) {
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
    if (!(read[i] >= 0.0f && read[i] <= 1.0f)) fields.Fail(name, "colour channels must be in 0..1");
  }
  color = read;
}

void BindPositive(FieldReader& fields, const char* name, float& value) {
  float read = value;
  fields.Field(name, read);
  // Infinity passes the first test, so it needs the second.
  if (!(read > 0.0f) || !std::isfinite(read)) fields.Fail(name, "expected a number greater than 0");
  value = read;
}

void BindFinite(FieldReader& fields, const char* name, float& value) {
  float read = value;
  fields.Field(name, read);
  if (!std::isfinite(read)) fields.Fail(name, "expected a finite number");
  value = read;
}

}  // namespace engine::ui_fields
