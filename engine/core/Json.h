#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <utility>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

// Members keep the order they were written in: records serialise in declaration order.
using Json = nlohmann::ordered_json;

// A value in a JSON record that does not fit the field it is read into. The message names the
// source (a file), the field path and what was wrong.
class JsonRecordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses text; on failure throws JsonRecordError naming `source` and the parser's position.
Json ParseJson(std::string_view text, std::string_view source);
// Compact text, no white space.
std::string DumpJson(const Json& json);
// "a number", "a string", ...: what a JSON value is, for error messages.
std::string_view JsonKindName(const Json& json);

// A record describes its fields once, for reading and writing alike:
//
//   struct LevelList {
//     std::vector<std::string> Levels;
//     template <class Self, class Visitor>
//     static void Fields(Self& self, Visitor& visit) { visit("Levels", self.Levels); }
//   };
//
// A derived record calls its base's Fields first, so inherited members come first.
class JsonReader;
class JsonWriter;

template <class T>
concept HasFields = requires(T& t, JsonReader& r) { T::Fields(t, r); };

// The largest magnitude a float field of designer data (configuration, templates) may hold: far
// beyond any size, speed or force the game uses, and small enough that products of a few such
// values stay finite in 32-bit floats.
inline constexpr double kMaxConfigFloatMagnitude = 1e6;

// How unknown members are treated: save records ignore them (an older build reads a newer record);
// designer-edited configuration rejects them, so a misspelt field is not silently dropped.
enum class UnknownMembers { Ignore, Reject };

class JsonReader {
 public:
  JsonReader(const Json& object, std::string path, std::string_view source, UnknownMembers unknown)
      : _object(object), _path(std::move(path)), _source(source), _unknown(unknown) {}

  template <class V>
  void operator()(const char* name, V& value) {
    _seen.emplace_back(name);
    auto it = _object.find(name);
    if (it == _object.end()) return;  // absent members keep the record's defaults
    Read(*it, value, Join(name));
  }

  // Throws for members that were not visited, when asked to.
  void CheckUnknown() const;

  template <class V>
  void Read(const Json& json, V& value, const std::string& path) const;

 private:
  std::string Join(const char* name) const { return _path.empty() ? std::string(name) : _path + "." + name; }
  [[noreturn]] void Fail(const std::string& path, std::string_view expected, const Json& found) const;

  const Json& _object;
  std::string _path;
  std::string_view _source;
  UnknownMembers _unknown;
  std::vector<std::string> _seen;
};

class JsonWriter {
 public:
  template <class V>
  void operator()(const char* name, const V& value) {
    _out[name] = Write(value);
  }
  Json Take() { return std::move(_out); }

  template <class V>
  static Json Write(const V& value);

 private:
  Json _out = Json::object();
};

// Reads a record from a JSON object. Throws JsonRecordError naming `source` and the field.
template <HasFields T>
void ReadRecord(const Json& json, T& record, std::string_view source, UnknownMembers unknown = UnknownMembers::Reject) {
  if (!json.is_object()) {
    throw JsonRecordError(std::string(source) + ": expected a JSON object, found " + std::string(JsonKindName(json)));
  }
  JsonReader reader(json, "", source, unknown);
  T::Fields(record, reader);
  reader.CheckUnknown();
}

template <HasFields T>
Json WriteRecord(const T& record) {
  JsonWriter writer;
  T::Fields(record, writer);
  return writer.Take();
}

// ---- implementation of the value conversions ----

template <class V>
void JsonReader::Read(const Json& json, V& value, const std::string& path) const {
  if constexpr (std::is_same_v<V, bool>) {
    if (!json.is_boolean()) Fail(path, "true or false", json);
    value = json.get<bool>();
  } else if constexpr (std::is_integral_v<V>) {
    if (!json.is_number_integer()) Fail(path, "an integer", json);
    // A number outside the field's type would wrap into some other, valid-looking value.
    const bool fits = json.is_number_unsigned()
                          ? json.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<V>::max())
                          : std::in_range<V>(json.get<std::int64_t>());
    if (!fits) {
      Fail(path, "an integer from " + std::to_string(std::numeric_limits<V>::min()) + " to " +
                     std::to_string(std::numeric_limits<V>::max()), json);
    }
    value = json.get<V>();
  } else if constexpr (std::is_floating_point_v<V>) {
    if (!json.is_number()) Fail(path, "a number", json);
    const double number = json.get<double>();
    // The parser reads 1e400 as infinity, and a float field turns 1e39 into one: neither may reach
    // physics or geometry. Designer data (read strictly) is held to a sane magnitude as well.
    const double limit = _unknown == UnknownMembers::Reject && std::is_same_v<V, float>
                             ? kMaxConfigFloatMagnitude
                             : static_cast<double>(std::numeric_limits<V>::max());
    if (!std::isfinite(number) || std::fabs(number) > limit) {
      char bound[32];
      std::snprintf(bound, sizeof bound, "%g", limit);
      Fail(path, std::string("a finite number of magnitude at most ") + bound, json);
    }
    value = static_cast<V>(number);
  } else if constexpr (std::is_same_v<V, std::string>) {
    if (!json.is_string()) Fail(path, "a string", json);
    value = json.get<std::string>();
  } else if constexpr (std::is_enum_v<V>) {
    if (!json.is_number_integer()) Fail(path, "an integer", json);
    value = static_cast<V>(json.get<std::underlying_type_t<V>>());
  } else if constexpr (std::is_same_v<V, glm::vec2> || std::is_same_v<V, glm::vec3> || std::is_same_v<V, glm::vec4> ||
                       std::is_same_v<V, glm::ivec2> || std::is_same_v<V, glm::ivec3> || std::is_same_v<V, glm::ivec4>) {
    constexpr int n = V::length();
    if (!json.is_array() || static_cast<int>(json.size()) != n) {
      Fail(path, n == 2 ? "an array of 2 numbers" : n == 3 ? "an array of 3 numbers" : "an array of 4 numbers", json);
    }
    for (int i = 0; i < n; ++i) {
      Read(json[static_cast<size_t>(i)], value[i], path + "[" + std::to_string(i) + "]");
    }
  } else if constexpr (requires { typename V::value_type; value.push_back(std::declval<typename V::value_type>()); }) {
    if (!json.is_array()) Fail(path, "an array", json);
    value.clear();
    value.reserve(json.size());
    for (size_t i = 0; i < json.size(); ++i) {
      typename V::value_type item{};
      Read(json[i], item, path + "[" + std::to_string(i) + "]");
      value.push_back(std::move(item));
    }
  } else if constexpr (HasFields<V>) {
    if (!json.is_object()) Fail(path, "an object", json);
    JsonReader nested(json, path, _source, _unknown);
    V::Fields(value, nested);
    nested.CheckUnknown();
  } else {
    static_assert(sizeof(V) == 0, "no JSON conversion for this field type");
  }
}

template <class V>
Json JsonWriter::Write(const V& value) {
  if constexpr (std::is_same_v<V, bool> || std::is_arithmetic_v<V> || std::is_same_v<V, std::string>) {
    return Json(value);
  } else if constexpr (std::is_enum_v<V>) {
    return Json(static_cast<std::underlying_type_t<V>>(value));
  } else if constexpr (std::is_same_v<V, glm::vec2> || std::is_same_v<V, glm::vec3> || std::is_same_v<V, glm::vec4> ||
                       std::is_same_v<V, glm::ivec2> || std::is_same_v<V, glm::ivec3> || std::is_same_v<V, glm::ivec4>) {
    Json a = Json::array();
    for (int i = 0; i < V::length(); ++i) a.push_back(value[i]);
    return a;
  } else if constexpr (requires { typename V::value_type; value.begin(); }) {
    Json a = Json::array();
    for (const auto& item : value) a.push_back(Write(item));
    return a;
  } else if constexpr (HasFields<V>) {
    return WriteRecord(value);
  } else {
    static_assert(sizeof(V) == 0, "no JSON conversion for this field type");
  }
}

}  // namespace engine
