// Reads an Ogg Opus payload in pieces. The first byte picks the piece size;
// the rest is the payload.
#include <cstddef>
#include <cstdint>

#include "rw/audio/opus.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint64_t piece = std::uint64_t{data[0]} * 37 + 1;
  auto stream = rw_audio::opus::Stream::open({data + 1, size - 1});
  if (!stream.ok()) return 0;
  std::uint64_t total = 0;
  for (;;) {
    auto r = stream->read(piece);
    if (!r.ok()) return 0;
    if (!r.value()) break;
    const auto& a = *r.value();
    if (a.frames == 0 || a.pcm.size() != a.frames * a.channels * 2 || a.channels != stream->channels()) __builtin_trap();
    total += a.frames;
    if (stream->delivered() != total) __builtin_trap();
  }
  // An ended stream stays ended.
  auto again = stream->read(piece);
  if (again.ok() && again.value()) __builtin_trap();
  return 0;
}
