// Opens a save, projects it both ways, reads every dump and writes it back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rw/save/savefile.hpp"

namespace {

// Every byte of every chunk lies in a span of that chunk.
bool covered(const rw_save::SaveFile& save) {
  for (const auto& c : save.chunks()) {
    std::vector<bool> seen(c.payload.size(), false);
    for (const auto& s : save.spans()) {
      if (s.chunk != c.raw_id || s.start > s.end || s.end > c.payload.size()) continue;
      for (std::size_t b = s.start; b < s.end; ++b) seen[b] = true;
    }
    for (bool b : seen)
      if (!b) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const rw_save::ByteView bytes(data, size);
  auto opened = rw_save::SaveFile::open(bytes);
  if (!opened.ok()) return 0;
  rw_save::SaveFile& save = opened.value();

  // An opened save writes back as its source.
  auto again = save.reseal();
  if (!again.ok() || again.value() != save.source()) __builtin_trap();

  auto strict = rw_save::SaveFile::parse(bytes);
  if (strict.ok() && !covered(strict.value())) __builtin_trap();
  if (!save.project(true).ok() || !covered(save)) __builtin_trap();

  auto guard = save.memo_dumps();
  for (const auto& name : save.dump_names()) {
    for (int i = 0; i < 2; ++i) {
      auto dump = save.dump(name);
      if (dump.ok() && dump->index >= save.chunks().size()) __builtin_trap();
    }
  }
  (void)rw_save::current_dump_name(save);
  return 0;
}
