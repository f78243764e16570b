/*
 * Builds a JSON object directly in one string buffer. An Add goes through Key, which writes the
 * opening brace or a comma and then the quoted key, before it appends the value; Take closes the
 * object and hands the buffer out. Keys and text values share one escaping routine, which checks
 * non-ASCII bytes before copying them.
 */
#include "engine/telemetry/JsonObjectText.h"

#include <fmt/format.h>

#include <cmath>

namespace engine {

namespace {

// Length of the valid UTF-8 sequence starting at text[i], or 0 if it is not one.
size_t Utf8SequenceLength(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  size_t length = 0;
  std::uint32_t min = 0;
  std::uint32_t code = 0;
  // C0 and C1 could only start overlong two-byte forms, and leads above F4 would pass 10FFFF, so
  // these ranges leave them out.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, min = 0x80, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, min = 0x800, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, min = 0x10000, code = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  // The lead byte alone does not rule out overlong forms or surrogates: E0 80 80 decodes to 0,
  // below the 0x800 minimum, and ED A0 80 to D800.
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  out.push_back('"');
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const size_t length = Utf8SequenceLength(text, i);
      if (length == 0) {
        // Only one byte is skipped, so text after a broken sequence survives: E2 82 41 gives two
        // replacement characters and then A.
        out += "\xEF\xBF\xBD";
        ++i;
      } else {
        out.append(text.substr(i, length));
        i += length;
      }
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += fmt::format("\\u{:04x}", c);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
    ++i;
  }
  out.push_back('"');
}

void JsonObjectText::Key(std::string_view key) {
  // An empty buffer means no member has been written yet. Repeated keys are not detected; both are
  // written.
  _text.push_back(_text.empty() ? '{' : ',');
  AppendJsonString(_text, key);
  _text.push_back(':');
}

void JsonObjectText::Add(std::string_view key, std::string_view value) {
  Key(key);
  AppendJsonString(_text, value);
}

void JsonObjectText::Add(std::string_view key, std::int64_t value) {
  Key(key);
  fmt::format_to(std::back_inserter(_text), "{}", value);
}

void JsonObjectText::Add(std::string_view key, double value) {
  Key(key);
  if (!std::isfinite(value)) {
    _text += "null";
  } else if (value == std::floor(value) && std::fabs(value) < 1e15) {
    // Whole numbers keep a decimal point, as they are doubles: 2.0, not 2.
    fmt::format_to(std::back_inserter(_text), "{:.1f}", value);
  } else {
    fmt::format_to(std::back_inserter(_text), "{}", value);
  }
}

void JsonObjectText::Add(std::string_view key, bool value) {
  Key(key);
  _text += value ? "true" : "false";
}

std::string JsonObjectText::Take() {
  // With no member added the opening brace is still missing; the result is then {}.
  if (_text.empty()) _text.push_back('{');
  _text.push_back('}');
  std::string text;
  text.swap(_text);
  return text;
}

}  // namespace engine
