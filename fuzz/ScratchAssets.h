#pragma once

// A private copy of the game's assets folder, made once per fuzzer process, so a target can write
// the input it is given as one more asset and load it through the same path the game uses, with
// every other asset it refers to beside it.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzzing {

// Removes the copy when the process ends.
struct ScratchFolder {
  std::filesystem::path Path;
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
  }
};

inline const std::filesystem::path& ScratchAssets() {
  static const ScratchFolder folder = [] {
    const char* source = std::getenv("BOREHOLE_ASSET_DIR");
    const std::filesystem::path from = source && *source ? source : BOREHOLE_ASSET_DIR;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    const std::filesystem::path to = base / ("borehole-fuzz-" + std::to_string(::getpid()));
    std::filesystem::remove_all(to);
    std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
    return ScratchFolder{to};
  }();
  return folder.Path;
}

inline void WriteAsset(const std::string& relative, const std::uint8_t* data, size_t size) {
  std::ofstream out(ScratchAssets() / relative, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace fuzzing
