#include "rw/core/testkit/timing.hpp"

#include <time.h>

#include <cstring>
#include <vector>

namespace rw_core::testkit {

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double copy_seconds(std::span<const std::uint8_t> bytes, int copies) {
  std::vector<std::uint8_t> buffer(bytes.size());
  auto copy = [&] {
    if (!bytes.empty()) std::memcpy(buffer.data(), bytes.data(), bytes.size());
    // The copy must happen even though nothing reads it.
    asm volatile("" : : "r"(buffer.data()) : "memory");
  };
  copy();
  const double start = thread_cpu_seconds();
  for (int i = 0; i < copies; ++i) copy();
  return (thread_cpu_seconds() - start) / (copies > 0 ? copies : 1);
}

}  // namespace rw_core::testkit
