#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace IOSystem {

// Splits comma-separated text the plain way the names file needs: rows at every line feed, fields
// at every comma; no trimming, no quoting, empty parts kept (a trailing line feed gives an empty
// last row).
class CSVReader {
 public:
  static std::vector<std::vector<std::string>> ParseCsvText(std::string_view content);
  // The same for a file; throws std::runtime_error naming the file when it cannot be read.
  static std::vector<std::vector<std::string>> ReadCsv(const std::string& path);
};

}  // namespace IOSystem
