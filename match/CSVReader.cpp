/*
 * Splits text into rows and then fields with one shared helper; reading a file loads it whole
 * first.
 */
#include "match/CSVReader.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace IOSystem {

namespace {
// Returns one part more than there are separators: "a,,b" gives "a", "" and "b", and empty text
// gives one empty part.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      parts.emplace_back(text.substr(start));
      return parts;
    }
    parts.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
}
}  // namespace

std::vector<std::vector<std::string>> CSVReader::ParseCsvText(std::string_view content) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : Split(content, '\n')) rows.push_back(Split(line, ','));
  return rows;
}

std::vector<std::vector<std::string>> CSVReader::ReadCsv(const std::string& path) {
  // Binary mode leaves line endings untranslated, so a carriage return stays in its row's last
  // field.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read '" + path + "'");
  std::ostringstream text;
  text << in.rdbuf();
  return ParseCsvText(text.str());
}

}  // namespace IOSystem
