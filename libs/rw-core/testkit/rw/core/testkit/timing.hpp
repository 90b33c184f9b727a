// Processor-time measures for benchmarks that report a ratio against a
// reference timed in the same run, among them the plain-copy reference of
// the readers: the cost of copying the input once into a buffer that is
// reused, so that it measures memory bandwidth rather than the page faults
// of a fresh buffer.
#pragma once

#include <cstdint>
#include <span>

namespace rw_core::testkit {

// Processor seconds the calling thread has used so far.
double thread_cpu_seconds();

// Processor seconds per copy of `bytes` into one buffer kept across the
// `copies` copies (after a first copy that touches every page of it).
double copy_seconds(std::span<const std::uint8_t> bytes, int copies = 10);

}  // namespace rw_core::testkit
