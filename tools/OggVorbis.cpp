/*
 * Encodes samples into a string through libsndfile, then rewrites the serial number in the
 * finished Ogg pages. The five callbacks share one MemoryFile, passed as the user pointer, whose
 * Position plays the part of a file cursor. The encoder must be closed before the pages are
 * rewritten, because closing writes out what it still holds.
 */
#include "tools/OggVorbis.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace tools {

namespace {

// libsndfile's virtual I/O over a growing string.
struct MemoryFile {
  std::string Bytes;
  sf_count_t Position = 0;
};

sf_count_t Length(void* user) { return static_cast<sf_count_t>(static_cast<MemoryFile*>(user)->Bytes.size()); }
sf_count_t Seek(sf_count_t offset, int whence, void* user) {
  auto* file = static_cast<MemoryFile*>(user);
  const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? file->Position : Length(user);
  // The cursor stops at 0 but may pass the end: Read then returns 0 bytes, and Write fills the gap
  // with zeros.
  file->Position = std::max<sf_count_t>(0, base + offset);
  return file->Position;
}
sf_count_t Read(void* out, sf_count_t count, void* user) {
  auto* file = static_cast<MemoryFile*>(user);
  const sf_count_t available = std::max<sf_count_t>(0, Length(user) - file->Position);
  const sf_count_t n = std::min(count, available);
  if (n > 0) std::memcpy(out, file->Bytes.data() + file->Position, static_cast<size_t>(n));
  file->Position += n;
  return n;
}
sf_count_t Write(const void* in, sf_count_t count, void* user) {
  auto* file = static_cast<MemoryFile*>(user);
  const auto end = static_cast<size_t>(file->Position + count);
  // Grows the string only when the write passes its end, so going back to overwrite earlier bytes
  // keeps what follows.
  if (file->Bytes.size() < end) file->Bytes.resize(end);
  std::memcpy(file->Bytes.data() + file->Position, in, static_cast<size_t>(count));
  file->Position += count;
  return count;
}
sf_count_t Tell(void* user) { return static_cast<MemoryFile*>(user)->Position; }

// The Ogg page checksum: CRC-32 with polynomial 0x04c11db7, not reflected, starting from 0.
std::uint32_t OggCrc(const unsigned char* data, size_t size) {
  // Built once, on the first call. Entry i is what eight single-bit steps make of byte i, which
  // lets the loop below take whole bytes.
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t r = i << 24;
      for (int b = 0; b < 8; ++b) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : (r << 1);
      t[i] = r;
    }
    return t;
  }();
  std::uint32_t crc = 0;
  for (size_t i = 0; i < size; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xffu];
  return crc;
}

// Shifting fixes the byte order on any machine: 0x01020304 is stored as 04 03 02 01.
void PutLittleEndian(unsigned char* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

bool SetOggSerial(std::string& bytes, std::uint32_t serial) {
  auto* data = reinterpret_cast<unsigned char*>(bytes.data());
  size_t at = 0;
  while (at < bytes.size()) {
    // A page header has 27 fixed bytes, the last of which counts the segments. Each length is
    // checked before the bytes it covers are read.
    if (bytes.size() - at < 27 || std::memcmp(data + at, "OggS", 4) != 0) return false;
    const size_t segments = data[at + 26];
    if (bytes.size() - at < 27 + segments) return false;
    size_t body = 0;
    // The segment table holds one size per byte. Two segments of 255 and 10 make a page of 27 + 2
    // + 265 = 294 bytes.
    for (size_t i = 0; i < segments; ++i) body += data[at + 27 + i];
    const size_t pageSize = 27 + segments + body;
    if (bytes.size() - at < pageSize) return false;
    PutLittleEndian(data + at + 14, serial);
    // The checksum covers the whole page with its own field as zero, so the field is cleared first
    // and the new serial must already be in place.
    PutLittleEndian(data + at + 22, 0);
    PutLittleEndian(data + at + 22, OggCrc(data + at, pageSize));
    at += pageSize;
  }
  return true;
}

std::string EncodeOggVorbis(const std::vector<float>& samples, int sampleRate, double quality, std::uint32_t serial) {
  MemoryFile file;
  SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = 1;
  info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  SNDFILE* sf = sf_open_virtual(&io, SFM_WRITE, &info, &file);
  if (!sf) throw std::runtime_error(std::string("Ogg Vorbis encoder: ") + sf_strerror(nullptr));
  // The quality has to be set before the first samples are written.
  sf_command(sf, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof(quality));
  const sf_count_t written = sf_writef_float(sf, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(sf);
  // Checked after closing, so the handle is released before the exception leaves.
  if (written != static_cast<sf_count_t>(samples.size())) throw std::runtime_error("Ogg Vorbis encoder: short write");
  if (!SetOggSerial(file.Bytes, serial)) throw std::runtime_error("Ogg Vorbis encoder: the output is not Ogg pages");
  return file.Bytes;
}

}  // namespace tools
