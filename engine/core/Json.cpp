/*
 * Wraps the JSON library for record reading: parsing, dumping, and the checks that word a bad
 * field's error. Failures leave as JsonRecordError with the source name in front, so a caller has
 * one type to catch.
 */
#include "engine/core/Json.h"

#include <algorithm>

namespace engine {

Json ParseJson(std::string_view text, std::string_view source) {
  try {
    return Json::parse(text.begin(), text.end());
  } catch (const nlohmann::json::exception& e) {
    // Not only syntax: a number beyond double ("1e400") is an out_of_range error of the parser.
    // nlohmann's message starts with "[json.exception.parse_error.101] parse error at line 1,
    // column 2: ..."; the bracketed id means nothing to a designer, so drop it.
    std::string what = e.what();
    const auto close = what.find("] ");
    // Skips the bracket and the space after it; a message without "] " is kept whole.
    if (close != std::string::npos) what = what.substr(close + 2);
    throw JsonRecordError(std::string(source) + ": not valid JSON: " + what);

  }
}

std::string DumpJson(const Json& json) { return json.dump(); }

std::string_view JsonKindName(const Json& json) {
  switch (json.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "an integer";
    case Json::value_t::number_float:
      return "a number";
    default:
      return "an unknown value";
  }
}

// Has to run after the known fields are read, because any key not yet in _seen is reported as
// unknown. The first one found throws.
void JsonReader::CheckUnknown() const {
  if (_unknown == UnknownMembers::Ignore) return;
  for (auto it = _object.begin(); it != _object.end(); ++it) {
    if (std::find(_seen.begin(), _seen.end(), it.key()) == _seen.end()) {
      // Nested records give a dotted path: key "Tme" under "Keys" is reported as "Keys.Tme", and
      // at the top level as "Tme".
      const std::string path = _path.empty() ? it.key() : _path + "." + it.key();
      throw JsonRecordError(std::string(_source) + ": field '" + path + "': no such field");
    }
  }
}

void JsonReader::Fail(const std::string& path, std::string_view expected, const Json& found) const {
  // Numbers also show their value, since the kind alone may not explain the mismatch: "expected an
  // integer, found a number (1.5)".
  throw JsonRecordError(std::string(_source) + ": field '" + path + "': expected " + std::string(expected) +
                        ", found " + std::string(JsonKindName(found)) +
                        (found.is_number() ? " (" + found.dump() + ")" : std::string()));
}

}  // namespace engine
