#pragma once

#include <glm/vec4.hpp>

#include "engine/scene/FieldReader.h"

namespace engine::ui_fields {

// Checked template fields shared by the UI components. A value out of range is a TemplateError
// naming the field, not a quiet clamp: a designer's typo should show up when the template loads.

// "_enabled": the component's enabled flag.
void BindEnabled(FieldReader& fields, Component& component);
// A colour [r, g, b, a], every channel in 0..1.
void BindColor(FieldReader& fields, const char* name, glm::vec4& color);
// A finite number > 0.
void BindPositive(FieldReader& fields, const char* name, float& value);
// A finite number.
void BindFinite(FieldReader& fields, const char* name, float& value);
// An enumeration written as its integer value, one of 0 .. count - 1.
template <class E>
void BindEnum(FieldReader& fields, const char* name, E& value, int count) {
  int raw = static_cast<int>(value);
  fields.Field(name, raw);
  if (raw < 0 || raw >= count) {
    fields.Fail(name, "expected an integer from 0 to " + std::to_string(count - 1) + ", found " +
                          std::to_string(raw));
  }
  value = static_cast<E>(raw);
}

}  // namespace engine::ui_fields
