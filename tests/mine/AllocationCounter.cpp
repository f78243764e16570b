/*
 * Replaces the global allocation operators with malloc-based ones that can count calls per thread.
 * The operator new forms go through two helpers, which raise the thread's tally while its flag is
 * set; the deletes just free. An AllocationCounter sets that flag for its lifetime and reports the
 * tally's growth since its construction.
 */
#include "tests/mine/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool gCounting = false;
thread_local std::uint64_t gAllocations = 0;

void* Allocate(std::size_t size) {
  if (gCounting) ++gAllocations;
  // malloc(0) may return null, which would be mistaken for exhausted memory and throw.
  if (size == 0) size = 1;
  if (void* p = std::malloc(size)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
  if (gCounting) ++gAllocations;
  const auto a = static_cast<std::size_t>(align);
  // aligned_alloc wants a multiple of the alignment: 20 bytes at 16 become 35 / 16 * 16 = 32. Size
  // 0 rounds to 0, so one full alignment unit is requested instead.
  const std::size_t rounded = (size + a - 1) / a * a;
  if (void* p = std::aligned_alloc(a, rounded == 0 ? a : rounded)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t align) {
  return AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return AllocateAligned(size, align);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}

namespace mine_testing {

AllocationCounter::AllocationCounter() : _start(gAllocations), _wasCounting(gCounting) {
  gCounting = true;
}
AllocationCounter::~AllocationCounter() {
  // Restoring the saved flag, not clearing it, lets an enclosing counter keep counting.
  gCounting = _wasCounting;
}
std::uint64_t AllocationCounter::Count() const {
  return gAllocations - _start;
}

}  // namespace mine_testing
