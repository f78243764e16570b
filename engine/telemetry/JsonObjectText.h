#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// Writes one flat JSON object as text, member by member in the order added, without building a
// document first: the reporting services make one per event on the frame thread. Text that is
// not valid UTF-8 has each bad byte replaced by U+FFFD, so the journal and the collector always
// get valid JSON whatever a caller passed in.
class JsonObjectText {
 public:
  void Add(std::string_view key, std::string_view value);
  // A literal is text, not the bool it would otherwise convert to.
  void Add(std::string_view key, const char* value) { Add(key, std::string_view(value ? value : "")); }
  void Add(std::string_view key, std::int64_t value);
  // NaN and infinities, which JSON cannot write, become null.
  void Add(std::string_view key, double value);
  void Add(std::string_view key, bool value);
  // The object's text; the writer is empty again afterwards.
  std::string Take();

 private:
  void Key(std::string_view key);

  std::string _text;
};

// Appends `text` as a JSON string (quotes included) to `out`.
void AppendJsonString(std::string& out, std::string_view text);

}  // namespace engine
