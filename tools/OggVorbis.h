#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// Encodes mono float samples (-1..1) as Ogg Vorbis through libsndfile, in memory. libsndfile
// gives every stream a random serial number; it is replaced here by `serial` in every page (with
// the page checksums recomputed), so the same samples give the same bytes on every run and the
// committed files can be compared with a fresh run byte for byte.
std::string EncodeOggVorbis(const std::vector<float>& samples, int sampleRate, double quality, std::uint32_t serial);

// Sets the serial number of every Ogg page in `bytes` and recomputes the page checksums. Returns
// false, leaving the rest untouched, at the first thing that is not an Ogg page.
bool SetOggSerial(std::string& bytes, std::uint32_t serial);

}  // namespace tools
