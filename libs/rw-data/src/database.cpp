#include "rw/data/database.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

#include "rw/core/text.hpp"
#include "rw/io/chunkfile.hpp"
#include "rw/io/file.hpp"
#include "text_codec.hpp"

namespace rw_data {
namespace {

constexpr std::size_t kOutlineHeader = 5;
// What a record takes beside its bytes: the record and the heap's share of
// its own byte buffer.
constexpr std::uint64_t kRecordCost = sizeof(Record) + 32;

// The outline records a walk over their headers finds, up to the first that
// does not fit.
std::size_t outline_count(ByteSpan payload) {
  std::size_t n = 0;
  std::size_t pos = 0;
  while (payload.size() - pos >= kOutlineHeader) {
    const std::size_t end = pos + kOutlineHeader + std::size_t{4} * payload[pos + 4];
    if (end > payload.size()) break;
    ++n;
    pos = end;
  }
  return n;
}

std::uint16_t fixed_record_size(const TableSpec& spec, std::uint8_t layout) {
  return layout == 1 && !spec.older_sizes.empty() ? spec.older_sizes.front() : spec.record_size;
}

// The records a payload becomes.
std::size_t record_count(const TableSpec& spec, std::uint8_t layout, ByteSpan payload) {
  if (spec.variable) return outline_count(payload);
  const std::size_t size = fixed_record_size(spec, layout);
  return size == 0 ? 0 : payload.size() / size;
}

Result<Table> outline_table(const TableSpec& spec, ByteSpan payload) {
  Table t;
  t.records.reserve(outline_count(payload));
  // Records with the same Count share one field list.
  std::array<SharedBoundList, 256> by_count;
  std::size_t pos = 0;
  while (payload.size() - pos >= kOutlineHeader) {
    std::uint8_t count = payload[pos + 4];
    std::size_t end = pos + kOutlineHeader + std::size_t{4} * count;
    if (end > payload.size()) {
      return outline_error(spec.id, t.records.size(), pos, "Count overruns the payload", rw_core::cat("Count ", count));
    }
    if (!by_count[count]) by_count[count] = std::make_shared<const BoundList>(bound_fields(spec.fields, true, 4u * count));
    t.records.emplace_back(Bytes(payload.begin() + static_cast<std::ptrdiff_t>(pos), payload.begin() + static_cast<std::ptrdiff_t>(end)),
                           by_count[count], t.records.size());
    pos = end;
  }
  if (pos != payload.size()) {
    return outline_error(spec.id, t.records.size(), pos, "truncated 5-byte header", "no Count read");
  }
  t.record_size = kOutlineHeader;
  return t;
}

Table fixed_table(const TableSpec& spec, std::uint8_t layout, ByteSpan payload) {
  Table t;
  const bool older = layout == 1 && !spec.older_sizes.empty();
  t.layout = older ? 1 : 0;
  t.record_size = fixed_record_size(spec, layout);
  auto bound = std::make_shared<const BoundList>(bound_fields(older ? spec.older_fields : spec.fields));
  const std::size_t size = t.record_size;
  const std::size_t count = size == 0 ? 0 : payload.size() / size;
  t.records.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    auto first = payload.begin() + static_cast<std::ptrdiff_t>(i * size);
    t.records.emplace_back(Bytes(first, first + static_cast<std::ptrdiff_t>(size)), bound, i);
  }
  t.tail.assign(payload.begin() + static_cast<std::ptrdiff_t>(count * size), payload.end());
  return t;
}

std::uint8_t choose_layout(const TableSpec& spec, std::size_t length) {
  if (spec.record_size != 0 && length % spec.record_size == 0) return 0;
  if (!spec.older_sizes.empty() && spec.older_sizes.front() != 0 && length % spec.older_sizes.front() == 0) return 1;
  return 0;
}

}  // namespace

Error outline_error(std::uint16_t table_id, std::size_t ordinal, std::size_t position, std::string_view problem,
                    std::string_view count_text) {
  return Error(rw_core::ErrorKind::Parse,
               rw_core::cat("chunk ", table_id, " record ", ordinal, " at byte ", position, ": ", problem, " (", count_text,
                            "); the payload is not a whole number of outline records"));
}

Result<Table> Table::from_payload(const TableSpec& spec, std::uint8_t layout, ByteSpan payload,
                                  std::uint16_t chunk_version, std::uint16_t chunk_flags) {
  Table t;
  if (spec.variable) {
    RW_TRY_ASSIGN(t, outline_table(spec, payload));
  } else {
    t = fixed_table(spec, layout, payload);
  }
  t.name = spec.name;
  t.id = spec.id;
  t.chunk_flags = chunk_flags;
  t.chunk_version = chunk_version;
  return t;
}

Bytes Table::raw_payload() const {
  std::size_t total = tail.size();
  for (const Record& r : records) total += r.raw.size();
  Bytes out;
  out.reserve(total);
  for (const Record& r : records) out.insert(out.end(), r.raw.begin(), r.raw.end());
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

std::vector<const Record*> Table::find_u16(std::string_view field_name, std::uint16_t value) const {
  std::vector<const Record*> out;
  for (const Record& r : records) {
    if (r.u16(field_name) == value) out.push_back(&r);
  }
  return out;
}

Result<Database> Database::parse(ByteSpan bytes, std::uint64_t payload_budget) {
  RW_TRY_ASSIGN(auto file, rw_io::ChunkFile::parse(bytes));
  Database db;
  db.header = {file.header_words[0], file.header_words[1]};
  db.chunk_ids.reserve(file.descriptors.size());
  rw_io::PayloadBudget budget(payload_budget, "game database");
  for (const rw_io::ChunkDescriptor& d : file.descriptors) {
    const auto id = static_cast<std::uint16_t>(d.id & 0xFFFFu);
    db.chunk_ids.push_back(id);
    RW_TRY_ASSIGN(Bytes payload, file.payload(d, bytes, budget));
    const TableSpec* spec = fields::spec(id);
    if (spec == nullptr) {
      db.undecoded.push_back(Undecoded{id, std::move(payload), d.stored_size, d.flags, d.version});
      continue;
    }
    const std::uint8_t layout = choose_layout(*spec, payload.size());
    // A table copies its payload into records, each with its own buffer, while
    // the payload is still held; the payload goes once the table is built.
    const std::uint64_t records = record_count(*spec, layout, payload);
    if (auto st = budget.charge(payload.size() + records * kRecordCost); !st.ok())
      return std::move(st).error().context(rw_core::cat("chunk ", id, " (", spec->name, ") records"));
    const std::size_t held = payload.capacity();
    RW_TRY_ASSIGN(Table t, Table::from_payload(*spec, layout, payload, d.version, d.flags));
    budget.release(held);
    if (!t.tail.empty()) {
      db.notes.push_back(rw_core::cat("chunk ", id, " (", spec->name, "): ", payload.size(),
                                      " bytes are not a whole number of ", t.record_size, "-byte records; the last ",
                                      t.tail.size(), " bytes are kept unread"));
    }
    db.tables.push_back(std::move(t));
  }
  return db;
}

Result<Database> Database::load(const std::filesystem::path& file) {
  const std::string& native = file.native();
  std::string shown = codec::decode_utf8({reinterpret_cast<const std::uint8_t*>(native.data()), native.size()});
  auto bytes = rw_io::read_file(file);
  if (!bytes.ok()) {
    // read_file's last line is the system's reason.
    const auto& lines = bytes.error().context();
    std::vector<std::string> context{rw_core::cat("read ", shown)};
    if (!lines.empty()) context.push_back(lines.back());
    return Error(rw_core::ErrorKind::Io, std::move(context));
  }
  RW_TRY_ASSIGN(Database db, parse(*bytes));
  db.path = std::move(shown);
  return db;
}

const Table* Database::table(std::uint16_t id) const noexcept {
  for (const Table& t : tables) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

Table* Database::table(std::uint16_t id) noexcept {
  return const_cast<Table*>(static_cast<const Database&>(*this).table(id));
}

std::size_t Database::total_records() const noexcept {
  std::size_t n = 0;
  for (const Table& t : tables) n += t.records.size();
  return n;
}

// ---- text index ----

struct TextIndex::State {
  std::once_flag once;
  std::atomic<bool> built{false};
  std::unordered_map<std::uint16_t, std::vector<std::uint32_t>> rows;
};

TextIndex::TextIndex() : state_(std::make_unique<State>()) {}
TextIndex::~TextIndex() = default;
TextIndex::TextIndex(TextIndex&&) noexcept = default;
TextIndex& TextIndex::operator=(TextIndex&&) noexcept = default;

TextIndex::TextIndex(const TextIndex& other) : state_(std::make_unique<State>()) {
  if (other.built()) {
    std::call_once(state_->once, [&] {
      state_->rows = other.state_->rows;
      state_->built.store(true, std::memory_order_release);
    });
  }
}

TextIndex& TextIndex::operator=(const TextIndex& other) {
  if (this != &other) *this = TextIndex(other);
  return *this;
}

bool TextIndex::built() const noexcept { return state_ && state_->built.load(std::memory_order_acquire); }

const std::vector<std::uint32_t>* TextIndex::rows(std::uint16_t id, const Table* text_table) const {
  if (!state_) return nullptr;  // moved from
  std::call_once(state_->once, [&] {
    if (text_table != nullptr) {
      for (std::size_t i = 0; i < text_table->records.size(); ++i) {
        if (auto tid = text_table->records[i].u16("TextID")) state_->rows[*tid].push_back(static_cast<std::uint32_t>(i));
      }
    }
    state_->built.store(true, std::memory_order_release);
  });
  auto it = state_->rows.find(id);
  return it == state_->rows.end() ? nullptr : &it->second;
}

}  // namespace rw_data
