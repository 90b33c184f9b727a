// Heap accounting for tests and benchmarks that bound a reader's memory.
// A program that uses AllocationPeak gets this kit's replacements of the
// global operator new and delete, which count the bytes they hand out
// (malloc's usable size) while leaving allocation itself to malloc.
#pragma once

#include <cstddef>

namespace rw_core::testkit {

// The most heap bytes held at once through operator new since construction,
// above what was held then. Counts every thread.
class AllocationPeak {
 public:
  AllocationPeak();
  // The high-water mark above the starting level.
  std::size_t peak() const;
  // Bytes held now above the starting level (0 when less is held).
  std::size_t held() const;
  // Starts again from what is held now.
  void reset();

 private:
  std::size_t base_ = 0;
};

}  // namespace rw_core::testkit
