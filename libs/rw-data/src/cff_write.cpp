#include "rw/data/cff_write.hpp"

#include <algorithm>

#include "rw/core/text.hpp"
#include "rw/io/chunkfile.hpp"

namespace rw_data::cff_write {
namespace {

std::uint16_t chunk_id(const rw_io::ChunkDescriptor& d) { return static_cast<std::uint16_t>(d.id & 0xFFFFu); }

bool has_change(const std::vector<ChunkChange>& changes, std::uint16_t id) {
  return std::any_of(changes.begin(), changes.end(), [&](const ChunkChange& c) { return c.id == id; });
}

Status verify(ByteSpan source, const CffRewrite& out, const Database& edited) {
  RW_TRY_ASSIGN(auto before, rw_io::ChunkFile::parse(source));
  RW_TRY_ASSIGN(auto after, rw_io::ChunkFile::parse(out.bytes));
  if (before.descriptors.size() != after.descriptors.size()) {
    return invalid(rw_core::cat("the rewrite has ", after.descriptors.size(), " chunks, the original ",
                                before.descriptors.size()));
  }
  RW_TRY_ASSIGN(Database reread, Database::parse(out.bytes));
  for (std::size_t k = 0; k < before.descriptors.size(); ++k) {
    const auto& a = before.descriptors[k];
    const auto& b = after.descriptors[k];
    const std::uint16_t id = chunk_id(a);
    if (a.id != b.id || a.flags != b.flags || a.extra != b.extra || a.version != b.version) {
      return invalid(rw_core::cat("chunk ", id, ": its descriptor changed"));
    }
    if (!has_change(out.changes, id)) {
      RW_TRY_ASSIGN(Bytes old_stored, before.stored_payload(a, source));
      RW_TRY_ASSIGN(Bytes new_stored, after.stored_payload(b, out.bytes));
      if (old_stored != new_stored) return invalid(rw_core::cat("chunk ", id, ": an untouched payload changed"));
    } else {
      const Table* want = edited.table(id);
      const Table* got = reread.table(id);
      const bool same = (want == nullptr && got == nullptr) ||
                        (want != nullptr && got != nullptr && want->raw_payload() == got->raw_payload());
      if (!same) return invalid(rw_core::cat("chunk ", id, ": the rewrite does not read back as the edited table"));
    }
  }
  return rw_core::ok();
}

}  // namespace

Error invalid(std::string message) { return Error(rw_core::ErrorKind::Schema, std::move(message)); }

Result<CffRewrite> rewrite_database(ByteSpan source, const Database& edited) {
  RW_TRY_ASSIGN(auto file, rw_io::ChunkFile::parse(source));
  RW_TRY_ASSIGN(Database baseline, Database::parse(source));
  for (std::size_t i = 0; i < baseline.tables.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (baseline.tables[i].id == baseline.tables[j].id) {
        return invalid(rw_core::cat("chunk ", baseline.tables[i].id,
                                    " appears twice in the original; it cannot be rewritten by id"));
      }
    }
  }

  std::vector<Bytes> stored;
  stored.reserve(file.descriptors.size());
  for (const auto& d : file.descriptors) {
    RW_TRY_ASSIGN(Bytes s, file.stored_payload(d, source));
    stored.push_back(std::move(s));
  }

  CffRewrite out;
  for (std::size_t k = 0; k < file.descriptors.size(); ++k) {
    const std::uint16_t id = chunk_id(file.descriptors[k]);
    const Table* old_table = baseline.table(id);
    const Table* new_table = edited.table(id);
    if (old_table == nullptr || new_table == nullptr) continue;
    Bytes old_payload = old_table->raw_payload();
    Bytes new_payload = new_table->raw_payload();
    if (old_payload == new_payload) continue;
    RW_TRY_ASSIGN(stored[k], file.set_payload(k, new_payload));
    out.changes.push_back(ChunkChange{new_table->name, id, old_payload.size(), new_payload.size(),
                                      old_table->records.size(), new_table->records.size()});
  }

  for (const Table& t : edited.tables) {
    const bool in_source = baseline.table(t.id) != nullptr ||
                           std::any_of(file.descriptors.begin(), file.descriptors.end(),
                                       [&](const rw_io::ChunkDescriptor& d) { return chunk_id(d) == t.id; });
    if (!in_source) out.skipped.push_back(t.id);
  }

  RW_TRY_ASSIGN(out.bytes, file.write(stored));
  RW_TRY(verify(source, out, edited));
  return out;
}

}  // namespace rw_data::cff_write
