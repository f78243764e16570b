#include "services/AdKeysSettings.h"

#include <fstream>
#include <sstream>

#include "engine/core/AssetStore.h"
#include "engine/core/Json.h"

namespace Vornel::HyperCasual {

namespace {

// The JSON parser's message may quote the text it stopped at ("last read: ..."), which in this
// file is a key: keep the position, drop the quote.
std::string WithoutQuotedText(std::string message) {
  const auto quote = message.find("; last read");
  if (quote != std::string::npos) message.resize(quote);
  return message;
}

bool ReadInto(const std::string& text, const std::string& source, AdKeysSettings& settings, std::string& error) {
  try {
    engine::ReadRecord(engine::ParseJson(text, source), settings, source, engine::UnknownMembers::Reject);
    return true;
  } catch (const engine::JsonRecordError& e) {
    error = WithoutQuotedText(e.what());
    return false;
  }
}

}  // namespace

std::optional<AdKeysSettings> ReadAdKeysSettings(const engine::AssetStore& assets, const std::filesystem::path& dataDir,
                                                 std::string& error) {
  AdKeysSettings settings;
  try {
    if (!ReadInto(assets.LoadText(AdKeysSettings::kAssetPath), assets.DisplayName(AdKeysSettings::kAssetPath), settings,
                  error)) {
      return std::nullopt;
    }
  } catch (const engine::AssetError& e) {
    error = e.what();
    return std::nullopt;
  }
  if (dataDir.empty()) return settings;
  const std::filesystem::path local = dataDir / AdKeysSettings::kFileName;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(local, ec)) return settings;
  std::ifstream in(local, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in.good() && !in.eof()) {
    error = local.string() + ": cannot be read";
    return std::nullopt;
  }
  // The override lists only what differs; the shipped values stand for the rest.
  if (!ReadInto(text.str(), local.string(), settings, error)) return std::nullopt;
  return settings;
}

}  // namespace Vornel::HyperCasual
