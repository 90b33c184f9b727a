#include "rw/assets/bsi.hpp"

#include "context.hpp"
#include "rw/core/le.hpp"
#include "rw/core/text.hpp"

namespace rw_assets {

namespace le = rw_core::le;

using rw_core::cat;
using rw_core::Error;
using rw_core::ErrorKind;
using rw_core::hex;

namespace {

constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kSmallestRecord = 8;

}  // namespace

Result<std::vector<std::uint32_t>> read_words(rw_io::Cursor& c, std::uint32_t count, std::string_view what) {
  const std::uint64_t need = std::uint64_t{count} * 4;
  if (c.remaining() < need)
    return Error(ErrorKind::Parse, cat("bsi ", what, " declares ", count, " entries, needing ", need,
                                       " bytes, but only ", c.remaining(), " remain"));
  std::vector<std::uint32_t> words;
  words.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    RW_TRY_ASSIGN(auto w, c.u32());
    words.push_back(w);
  }
  return words;
}

Result<BsiDocument> BsiDocument::parse(ByteView bytes) {
  rw_io::Cursor c(bytes);
  const std::size_t len = bytes.size();
  BsiDocument doc;
  RW_TRY_ASSIGN(doc.submesh_count, with_context(c.u32(), {"bsi submesh count", cat(len, "-byte file")}));
  RW_TRY_ASSIGN(doc.unknown_1, with_context(c.u32(), {"bsi unknown_1", "after the submesh count"}));
  RW_TRY_ASSIGN(const std::uint32_t first_len,
                with_context(c.u32(), {"bsi first palette length", "after unknown_1"}));
  // Submesh 0 lives in the header; every further submesh needs a record.
  const std::size_t max = (len < kHeaderSize ? 0 : len - kHeaderSize) / kSmallestRecord;
  const std::uint32_t S = doc.submesh_count;
  if (S > 0 && S - 1 > max)
    return Error(ErrorKind::Parse, cat("bsi declares ", S, " submeshes but a ", len, "-byte file cannot hold more than ",
                                       max, " (a later record costs at least ", kSmallestRecord, " bytes)"));
  RW_TRY_ASSIGN(doc.first_palette, read_words(c, first_len, "first palette"));
  if (first_len > kMaxPaletteEntries)
    return Error(ErrorKind::Limit, cat("bsi first palette has ", first_len, " entries, over the ", kMaxPaletteEntries,
                                       " bones the engine allows for animated mesh computation"));
  doc.records.reserve(S > 0 ? S - 1 : 0);
  for (std::uint32_t i = 1; i < S; ++i) {
    const std::size_t at = c.pos();
    BsiRecord rec;
    RW_TRY_ASSIGN(rec.prefix, with_context(c.u32(), {cat("bsi submesh ", i, " prefix at offset 0x", hex(at))}));
    RW_TRY_ASSIGN(const std::uint32_t m,
                  with_context(c.u32(), {cat("bsi submesh ", i, " map length at offset 0x", hex(at))}));
    if (m > kMaxPaletteEntries)
      return Error(ErrorKind::Limit, cat("bsi submesh ", i, " declares a ", m, "-entry palette, over the ",
                                         kMaxPaletteEntries, " bones the engine allows for animated mesh computation"));
    RW_TRY_ASSIGN(rec.map, read_words(c, m, "local-index map"));
    doc.records.push_back(std::move(rec));
  }
  if (!c.at_end())
    return Error(ErrorKind::Schema, cat("bsi has ", c.remaining(), " trailing bytes after the last record"));
  return doc;
}

std::vector<std::uint8_t> BsiDocument::write() const {
  std::size_t size = kHeaderSize + 4 * first_palette.size();
  for (const auto& r : records) size += kSmallestRecord + 4 * r.map.size();
  le::Writer w(size);
  w.u32(submesh_count);
  w.u32(unknown_1);
  w.count(first_palette.size());
  for (std::uint32_t v : first_palette) w.u32(v);
  for (const auto& r : records) {
    w.u32(r.prefix);
    w.count(r.map.size());
    for (std::uint32_t v : r.map) w.u32(v);
  }
  return w.take();
}

}  // namespace rw_assets
