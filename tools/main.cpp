// asset_tools: writes the game's generated assets (block atlas, back wall, digger meshes, interface
// sprites, result pictures) into an assets folder. Run with no generator names for all of them.
//
//   asset_tools [--assets DIR] [--out DIR] [--font FILE] [--check] [--list] [GENERATOR...]
//
// --check writes nothing and exits 1 when a file under --out differs from a fresh run, so a
// change to a generator that was not followed by a regeneration is caught.
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/AssetGenerators.h"

#ifndef BOREHOLE_ASSET_DIR
#define BOREHOLE_ASSET_DIR "assets"
#endif

namespace {

std::string ReadFile(const std::filesystem::path& path, bool& exists) {
  std::ifstream in(path, std::ios::binary);
  exists = static_cast<bool>(in);
  std::ostringstream bytes;
  if (exists) bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Writes Borehole's generated assets."};
  std::string assets = BOREHOLE_ASSET_DIR;
  std::string out;
  tools::GeneratorInputs inputs;
  std::string font = inputs.FontFile.string();
  bool check = false;
  bool list = false;
  std::vector<std::string> names;
  app.add_option("--assets", assets, "assets folder the generators read (Config/MineBlock.json)");
  app.add_option("--out", out, "folder to write into (default: the assets folder)");
  app.add_option("--font", font, "TrueType font of the result pictures");
  app.add_flag("--check", check, "compare with the files under --out instead of writing");
  app.add_flag("--list", list, "list the generators");
  app.add_option("generators", names, "generators to run (default: all)");
  CLI11_PARSE(app, argc, argv);

  if (list) {
    for (const tools::AssetGenerator& g : tools::AssetGenerators())
      std::cout << g.Name << "\t" << g.Description << "\n";
    return 0;
  }
  inputs.AssetRoot = assets;
  inputs.FontFile = font;
  const std::filesystem::path outputRoot =
      out.empty() ? std::filesystem::path(assets) : std::filesystem::path(out);

  std::vector<const tools::AssetGenerator*> chosen;
  if (names.empty()) {
    for (const tools::AssetGenerator& g : tools::AssetGenerators()) chosen.push_back(&g);
  }
  for (const std::string& name : names) {
    const tools::AssetGenerator* g = tools::FindAssetGenerator(name);
    if (g == nullptr) {
      std::cerr << "asset_tools: no generator named '" << name << "' (see --list)\n";
      return 2;
    }
    chosen.push_back(g);
  }

  int stale = 0;
  try {
    for (const tools::AssetGenerator* g : chosen) {
      std::vector<std::string> notes;
      const std::vector<tools::GeneratedFile> files = g->Generate(inputs, notes);
      for (const std::string& note : notes) std::cerr << "asset_tools: " << g->Name << ": " << note << "\n";
      if (check) {
        for (const tools::GeneratedFile& file : files) {
          bool exists = false;
          const std::string current = ReadFile(outputRoot / file.Path, exists);
          if (!exists || current != file.Bytes) {
            std::cout << (exists ? "stale: " : "missing: ") << file.Path << "\n";
            ++stale;
          }
        }
        continue;
      }
      tools::WriteGeneratedFiles(files, outputRoot);
      for (const tools::GeneratedFile& file : files) {
        std::cout << "wrote " << (outputRoot / file.Path).string() << " (" << file.Bytes.size()
                  << " bytes)\n";
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "asset_tools: " << e.what() << "\n";
    return 1;
  }
  if (stale > 0) {
    std::cerr << "asset_tools: " << stale
              << " file(s) differ from a fresh run; run asset_tools to regenerate\n";
    return 1;
  }
  return 0;
}
