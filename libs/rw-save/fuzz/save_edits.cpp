// Writes a save with edits derived from the input and checks that the
// written save reads back with the edited payloads.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rw/save/savefile.hpp"

namespace {

using rw_save::Bytes;

// A payload derived from one chunk's: a byte changed, or shortened.
Bytes varied(const Bytes& payload, std::uint32_t salt) {
  Bytes out(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(payload.size(), 4096)));
  if (out.empty() || salt % 3 == 0) {
    out.push_back(static_cast<std::uint8_t>(salt));
  } else if (salt % 3 == 1) {
    out[salt % out.size()] ^= 0x5A;
  } else {
    out.resize(out.size() / 2);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const rw_save::ByteView bytes(data, size);
  auto opened = rw_save::SaveFile::open(bytes);
  if (!opened.ok()) return 0;
  const rw_save::SaveFile& save = opened.value();
  const std::uint32_t salt = size == 0 ? 0 : data[size - 1];

  rw_save::SaveEdits edits;
  const auto& chunks = save.chunks();
  for (std::size_t i = 0; i < chunks.size() && edits.chunks.size() < 4; i += 1 + salt % 3)
    edits.chunks.push_back({chunks[i].raw_id, varied(chunks[i].payload, salt + static_cast<std::uint32_t>(i))});
  if (salt & 1) edits.chunks.push_back({0x1B5A, Bytes{1, 2, 3}});
  for (const auto& name : save.dump_names()) {
    auto dump = save.dump(name);
    if (!dump.ok() || dump->chunks.empty()) continue;
    const auto& target = dump->chunks[salt % dump->chunks.size()];
    edits.dumps.push_back({name, {{target.raw_id, varied(target.payload, salt)}}});
    if (auto out = save.write_dump_chunk(name, 0x0029, 1, Bytes{9, 9}); out.ok()) {
      auto reread = rw_save::SaveFile::open(out.value());
      if (!reread.ok()) __builtin_trap();
    }
  }

  auto out = save.write_with_edits(edits);
  if (!out.ok()) return 0;
  auto reread = rw_save::SaveFile::open(out.value());
  if (!reread.ok()) __builtin_trap();
  // The last edit of each top-level raw id is what the written save holds.
  for (auto it = edits.chunks.rbegin(); it != edits.chunks.rend(); ++it) {
    bool later = false;
    for (auto jt = edits.chunks.rbegin(); jt != it; ++jt) later |= jt->id == it->id;
    if (later) continue;
    const rw_save::SaveChunk* found = nullptr;
    for (const auto& c : reread->chunks())
      if (c.raw_id == it->id) {
        found = &c;
        break;
      }
    // A dump edit of the same chunk may have replaced it since.
    bool dump_chunk = found != nullptr && found->id == rw_save::kDumpChunk;
    if (found == nullptr || (!dump_chunk && found->payload != it->payload)) __builtin_trap();
  }
  return 0;
}
