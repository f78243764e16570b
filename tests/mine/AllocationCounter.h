#pragma once

#include <cstdint>

namespace mine_testing {

// Counts the global operator new calls made while it lives (on this thread). The test programs
// that use it replace operator new themselves (AllocationCounter.cpp).
class AllocationCounter {
 public:
  AllocationCounter();
  ~AllocationCounter();
  AllocationCounter(const AllocationCounter&) = delete;
  AllocationCounter& operator=(const AllocationCounter&) = delete;

  std::uint64_t Count() const;

 private:
  std::uint64_t _start;
  bool _wasCounting;
};

}  // namespace mine_testing
