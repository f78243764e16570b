#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tools {

// A file a generator makes: its path under the assets folder and its bytes.
struct GeneratedFile {
  std::string Path;
  std::string Bytes;
};

// What the generators read: the assets folder (for the block configuration the atlas follows) and
// the font the result pictures are lettered with.
struct GeneratorInputs {
  std::filesystem::path AssetRoot;
  std::filesystem::path FontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
};

// One generator: a name for the command line, and what it makes. Generators are pure: the same
// inputs give the same files, byte for byte, so committed outputs can be checked against a fresh
// run. Notes (such as "no block configuration, stock bands used") go to `notes`.
struct AssetGenerator {
  std::string Name;
  std::string Description;
  std::function<std::vector<GeneratedFile>(const GeneratorInputs&, std::vector<std::string>& notes)> Generate;
};

// All generators, in the order "all" runs them.
const std::vector<AssetGenerator>& AssetGenerators();
// The generator of that name, or null.
const AssetGenerator* FindAssetGenerator(const std::string& name);

// Writes the files under `outputRoot`, making folders as needed. Throws std::runtime_error naming
// a file that cannot be written.
void WriteGeneratedFiles(const std::vector<GeneratedFile>& files, const std::filesystem::path& outputRoot);

}  // namespace tools
