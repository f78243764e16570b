#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace MineSytem {

// The containers of a field that have something for their next update (a block marked to break,
// texels of the mask to write, replaced blocks to recycle), by their index in the field's order.
// The field's update visits only these, in that order, and a container marked while the update
// runs is still visited in the same pass when its index comes later, as a walk over every
// container would reach it. A quiet frame costs a few word tests instead of an update per
// container. It also counts the field's regenerations, the only way solid rock appears.
class PendingContainers {
 public:
  // Sized once for the field; every container starts marked, so the first update sees them all.
  void Reset(std::size_t count) {
    _count = count;
    _words.assign((count + 63) / 64, 0);
    for (std::size_t i = 0; i < count; ++i) Mark(static_cast<int>(i));
  }
  void Mark(int index) { _words[Word(index)] |= Bit(index); }
  void Clear(int index) { _words[Word(index)] &= ~Bit(index); }
  bool IsMarked(int index) const { return (_words[Word(index)] & Bit(index)) != 0; }
  // The first marked index at or after `from`, or -1. Reads the words afresh on every call, so
  // marks made since the last call are seen.
  int NextFrom(int from) const {
    if (from < 0) from = 0;
    std::size_t word = Word(from);
    if (word >= _words.size()) return -1;
    std::uint64_t bits = _words[word] & (~std::uint64_t{0} << (static_cast<unsigned>(from) & 63u));
    while (bits == 0) {
      if (++word == _words.size()) return -1;
      bits = _words[word];
    }
    return static_cast<int>(word * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
  }
  std::size_t size() const { return _count; }

  // Containers of the field regenerated so far, by whoever asked (containers count themselves).
  void CountRegeneration() { ++_regenerations; }
  std::uint64_t Regenerations() const { return _regenerations; }

 private:
  static std::size_t Word(int index) { return static_cast<std::size_t>(index) >> 6; }
  static std::uint64_t Bit(int index) { return std::uint64_t{1} << (static_cast<unsigned>(index) & 63u); }

  std::vector<std::uint64_t> _words;
  std::size_t _count = 0;
  std::uint64_t _regenerations = 0;
};

}  // namespace MineSytem
