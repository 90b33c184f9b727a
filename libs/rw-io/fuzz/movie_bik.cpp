// Parses a movie container header and frame index, as a whole file and as the
// head of a longer one.
#include <cstddef>
#include <cstdint>

#include "rw/io/movie/bik.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const rw_io::ByteView bytes(data, size);
  for (std::uint64_t length : {static_cast<std::uint64_t>(size), static_cast<std::uint64_t>(size) + 4096}) {
    auto bik = rw_io::Bik::parse_sized(bytes, length, rw_io::BikLayout{});
    const auto checks = rw_io::verify_sized(bytes, length, rw_io::BikLayout{});
    if (!bik.ok()) continue;
    // A parsed container passed every check and lists frames inside the file.
    if (!checks.failed().empty() || bik->frames.empty()) __builtin_trap();
    for (const auto& f : bik->frames)
      if (f.length == 0 || f.offset + f.length > length) __builtin_trap();
    (void)bik->summary();
  }
  return 0;
}
