#include "rw/mod/textmerge.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>

#include "rw/core/fatal.hpp"
#include "rw/core/text.hpp"
#include "rw/io/chunkfile.hpp"
#include "util.hpp"

namespace rw_mod {
namespace {

using rw_core::cat;
using rw_core::Error;
using rw_core::ErrorKind;
using rw_core::Result;
using rw_core::Status;
using rw_data::Bytes;
using rw_data::Record;
using rw_data::Table;
using rw_data::TableSpec;

constexpr std::uint64_t kLabelSpan = std::uint64_t{1} << 62;

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// Sorted names without repeats.
void sort_unique(std::vector<std::string_view>& names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
}


// Who wrote which rows: per (table id, key) the writes in application
// order. Each distinct list of field names is kept once, and the writes of
// all rows live in one array, chained per row.
class RowLog {
 public:
  struct Write {
    std::uint32_t mod = 0;
    std::uint32_t names = 0;  // index of the name list
    std::uint32_t next = kNone;
    bool replaces = false;
  };

  void note(std::uint16_t chunk, std::uint64_t key, std::uint32_t mod, std::vector<std::string_view> names, bool replaces) {
    sort_unique(names);
    auto [list, added] = list_ids_.try_emplace(std::move(names), static_cast<std::uint32_t>(lists_.size()));
    if (added) lists_.push_back(&list->first);
    const auto at = static_cast<std::uint32_t>(writes_.size());
    writes_.push_back(Write{mod, list->second, kNone, replaces});
    auto [state, made] = states_.try_emplace(Where{chunk, key}, State{at, at, 0});
    if (!made) writes_[state->second.last].next = at;
    state->second.last = at;
    ++state->second.count;
    Tally& tally = tallies_[chunk];
    if (made) ++tally.row_states;
    tally.lists.insert(list->second);
  }

  std::size_t size() const { return states_.size(); }
  std::size_t row_states(std::uint16_t chunk) const {
    auto t = tallies_.find(chunk);
    return t == tallies_.end() ? 0 : t->second.row_states;
  }
  // Distinct field names over the table's writes.
  std::size_t names_touched(std::uint16_t chunk) const {
    std::set<std::string_view> names;
    if (auto t = tallies_.find(chunk); t != tallies_.end()) {
      for (std::uint32_t id : t->second.lists) names.insert(lists_[id]->begin(), lists_[id]->end());
    }
    return names.size();
  }
  const std::vector<std::string_view>& names(const Write& w) const { return *lists_[w.names]; }

  // Each row written at least twice, ascending (table id, key), with its writes.
  template <class Fn>
  void each_rewritten(Fn&& fn) const {
    std::vector<std::pair<Where, std::uint32_t>> rows;
    for (const auto& [where, state] : states_) {
      if (state.count >= 2) rows.emplace_back(where, state.first);
    }
    std::sort(rows.begin(), rows.end());
    std::vector<const Write*> chain;
    for (const auto& [where, first] : rows) {
      chain.clear();
      for (std::uint32_t w = first; w != kNone; w = writes_[w].next) chain.push_back(&writes_[w]);
      fn(where.first, where.second, chain);
    }
  }

 private:
  using Where = std::pair<std::uint16_t, std::uint64_t>;
  struct WhereHash {
    std::size_t operator()(const Where& w) const noexcept {
      return std::hash<std::uint64_t>()(w.second * 0x9E3779B97F4A7C15ull ^ w.first);
    }
  };
  struct State {
    std::uint32_t first;
    std::uint32_t last;
    std::uint32_t count;
  };
  struct Tally {
    std::size_t row_states = 0;
    std::set<std::uint32_t> lists;
  };
  std::map<std::vector<std::string_view>, std::uint32_t> list_ids_;
  std::vector<const std::vector<std::string_view>*> lists_;
  std::vector<Write> writes_;
  std::unordered_map<Where, State, WhereHash> states_;
  std::map<std::uint16_t, Tally> tallies_;
};

struct FieldSlot {
  std::uint32_t offset = 0;
  rw_data::FieldKind kind = rw_data::FieldKind::U8;
  std::uint32_t len = 0;
};

// A table while overlays change it: its records in a linked list, each with
// an order label, and per key the records that have it in table order, so
// finding, removing and inserting by key cost no scan of the table.
class WorkTable {
 public:
  WorkTable(std::size_t position, Table& table, const TableSpec& spec, unsigned width)
      : position_(position), spec_(spec), width_(width), record_size_(table.record_size) {
    const bool older = table.layout == 1 && !spec.older_fields.empty();
    if (!spec.variable) bound_ = std::make_shared<const rw_data::BoundList>(rw_data::bound_fields(older ? spec.older_fields : spec.fields));
    std::uint32_t offset = 0;
    for (const rw_data::Field& f : spec.fields) {
      slots_.try_emplace(f.name, FieldSlot{offset, f.kind, f.len});
      offset += f.width();
    }
    for (Record& r : table.records) list_.push_back(Node{std::move(r), 0, false});
    table.records.clear();
    relabel(0);
    for (auto it = list_.begin(); it != list_.end(); ++it) {
      if (auto k = key_of(it->rec.raw)) by_key_[*k].push_back(it);
    }
  }

  std::size_t position() const { return position_; }

  Status change_row(const OverlayRow& row) {
    Iter target;
    auto found = by_key_.find(row.key);
    if (found != by_key_.end() && !found->second.empty()) {
      target = found->second.front();
    } else {
      std::vector<Record> one;
      one.push_back(new_record(row.key));
      target = insert_run(list_.end(), std::move(one));
      index(target);
    }
    RW_TRY(write_fields(target->rec, row, "field"));
    rekey(target, row.key);
    return {};
  }

  Status replace_set(const RowSet& set) {
    std::vector<Record> records;
    records.reserve(set.rows.size());
    for (const OverlayRow& row : set.rows) {
      records.push_back(new_record(set.key));
      RW_TRY(write_fields(records.back(), row, "row field"));
    }
    replace_key(set.key, std::move(records));
    return {};
  }

  Status append_row(const OverlayRow& row) {
    std::vector<Record> one;
    one.push_back(new_record(row.key));
    RW_TRY(write_fields(one.back(), row, "appended field"));
    auto found = by_key_.find(row.key);
    const Iter before = found != by_key_.end() && !found->second.empty() ? std::next(found->second.back()) : list_.end();
    index(insert_run(before, std::move(one)));
    renumber_ = true;
    return {};
  }

  Status replace_outlines(const OutlineSet& set) {
    Bytes payload;
    for (const OutlineRow& outline : set.rows) {
      Record header = new_record(set.key);
      RW_TRY(write_fields(header, outline.row, "outline field"));
      if (outline.points.size() > 255) return Error(ErrorKind::Limit, "outline point count exceeds one byte");
      if (header.raw.size() >= 5) header.raw[4] = static_cast<std::uint8_t>(outline.points.size());
      payload.insert(payload.end(), header.raw.begin(), header.raw.end());
      for (const OutlinePoint& p : outline.points) {
        for (std::int16_t c : {p.x, p.y}) {
          const auto u = static_cast<std::uint16_t>(c);
          payload.push_back(static_cast<std::uint8_t>(u));
          payload.push_back(static_cast<std::uint8_t>(u >> 8));
        }
      }
    }
    if (payload.size() >= (std::uint64_t{1} << 32)) return Error(ErrorKind::Limit, "outline payload exceeds 4 GiB");
    std::vector<Record> records;
    if (!set.rows.empty()) {
      RW_TRY_ASSIGN(records, outline_records(payload));
    }
    replace_key(set.key, std::move(records));
    return {};
  }

  // The records back into their table, numbered by position where any
  // change other than appending at the end happened.
  void finish(Table& table) {
    table.records.clear();
    table.records.reserve(list_.size());
    std::size_t pos = 0;
    for (Node& n : list_) {
      if (renumber_ || n.fresh) n.rec.index = pos;
      table.records.push_back(std::move(n.rec));
      ++pos;
    }
    list_.clear();
    by_key_.clear();
  }

 private:
  struct Node {
    Record rec;
    std::uint64_t label = 0;
    bool fresh = false;
  };
  using List = std::list<Node>;
  using Iter = List::iterator;

  std::optional<std::uint64_t> key_of(const Bytes& raw) const {
    if (raw.size() < width_) return std::nullopt;
    std::uint64_t k = 0;
    for (unsigned i = 0; i < width_; ++i) k |= static_cast<std::uint64_t>(raw[i]) << (8 * i);
    return k;
  }

  Record new_record(std::uint64_t key) const {
    Bytes raw(std::max<std::size_t>(record_size_, width_), 0);
    for (unsigned i = 0; i < width_; ++i) raw[i] = static_cast<std::uint8_t>(key >> (8 * i));
    return Record(std::move(raw), bound_, 0);
  }

  // Even labels over the list, with room for `extra` more records.
  void relabel(std::size_t extra) {
    const std::uint64_t spacing = std::max<std::uint64_t>(kLabelSpan / (list_.size() + extra + 2), 1);
    cap_ = std::max<std::uint64_t>(spacing >> 16, 1);
    std::uint64_t label = spacing;
    for (Node& n : list_) {
      n.label = label;
      label += spacing;
    }
  }

  // Inserts the records in order before `before`; the first inserted.
  Iter insert_run(Iter before, std::vector<Record> records) {
    if (records.empty()) return before;
    const std::uint64_t r = records.size();
    std::uint64_t step = 0;
    for (int attempt = 0; attempt < 2 && step == 0; ++attempt) {
      const std::uint64_t low = before == list_.begin() ? 0 : std::prev(before)->label;
      const std::uint64_t high = before == list_.end() ? std::numeric_limits<std::uint64_t>::max() : before->label;
      step = std::min((high - low) / (r + 1), cap_);
      if (step == 0) relabel(records.size());
    }
    if (step == 0) rw_core::fatal("text overlay merge: no room to order the records");
    std::uint64_t label = before == list_.begin() ? 0 : std::prev(before)->label;
    Iter first = before;
    bool have_first = false;
    for (Record& rec : records) {
      label += step;
      Iter it = list_.insert(before, Node{std::move(rec), label, true});
      if (!have_first) {
        first = it;
        have_first = true;
      }
    }
    return first;
  }

  void index(Iter it) {
    auto k = key_of(it->rec.raw);
    if (!k) return;
    auto& group = by_key_[*k];
    if (group.empty() || group.back()->label < it->label) {
      group.push_back(it);
      return;
    }
    auto at = std::lower_bound(group.begin(), group.end(), it->label, [](Iter a, std::uint64_t l) { return a->label < l; });
    group.insert(at, it);
  }

  // After a write that may have changed the record's key bytes.
  void rekey(Iter it, std::uint64_t old_key) {
    auto k = key_of(it->rec.raw);
    if (k == old_key) return;
    auto& group = by_key_[old_key];
    group.erase(std::find(group.begin(), group.end(), it));
    index(it);
  }

  // Removes the key's records and puts `records` where the first of them
  // stood (at the end when the key had none).
  void replace_key(std::uint64_t key, std::vector<Record> records) {
    std::vector<Iter> old;
    if (auto found = by_key_.find(key); found != by_key_.end()) {
      old = std::move(found->second);
      by_key_.erase(found);
    }
    const std::size_t count = records.size();
    Iter it = insert_run(old.empty() ? list_.end() : old.front(), std::move(records));
    for (Iter o : old) list_.erase(o);
    for (std::size_t i = 0; i < count; ++i, ++it) index(it);
    renumber_ = true;
  }

  Status write_fields(Record& rec, const OverlayRow& row, std::string_view section) const {
    for (const FieldSet& fs : row.fields) {
      auto slot = slots_.find(fs.name);
      if (slot == slots_.end()) return Error(ErrorKind::Schema, cat("chunk ", spec_.id, ": no field ", detail::quote_lit(fs.name)));
      auto st = overlay::write_value(rec.raw, slot->second.offset, slot->second.kind, slot->second.len, fs.value);
      if (!st.ok()) return Error(st.error()).context(cat("chunk ", spec_.id, " key ", row.key, " ", section, " ", fs.name));
    }
    return {};
  }

  // The outline records of a payload, cut by the database reader from a
  // one-chunk version-2 container.
  Result<std::vector<Record>> outline_records(const Bytes& payload) const {
    Bytes file;
    file.reserve(32 + payload.size());
    auto put = [&file](std::uint64_t v, int n) {
      for (int i = 0; i < n; ++i) file.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put(rw_io::kChunkMagic, 4);
    put(2, 4);
    for (int word = 0; word < 3; ++word) put(0, 4);
    put(spec_.id, 2);
    put(0, 2);
    put(0, 2);
    put(payload.size(), 4);
    put(1, 2);
    file.insert(file.end(), payload.begin(), payload.end());
    auto db = rw_data::Database::parse(file);
    if (!db.ok()) return Error(ErrorKind::Schema, cat("outline records: ", db.error().display()));
    Table* t = db->table(spec_.id);
    if (t == nullptr) return std::vector<Record>{};
    return std::move(t->records);
  }

  std::size_t position_;
  const TableSpec& spec_;
  unsigned width_;
  std::size_t record_size_;
  rw_data::SharedBoundList bound_;
  std::unordered_map<std::string_view, FieldSlot> slots_;
  List list_;
  std::unordered_map<std::uint64_t, std::vector<Iter>> by_key_;
  std::uint64_t cap_ = 1;
  bool renumber_ = false;
};

std::vector<std::string> owned(const std::vector<std::string_view>& names) {
  return {names.begin(), names.end()};
}

}  // namespace

namespace textoverlay {

Result<TextMergeReport> merge_text_overlays(rw_data::Database base, const std::vector<ModOverlay>& mods) {
  std::map<std::uint16_t, std::size_t> baseline;
  for (const Table& t : base.tables) baseline[t.id] = t.records.size();

  std::map<std::uint16_t, std::unique_ptr<WorkTable>> work;
  RowLog log;

  for (std::size_t m = 0; m < mods.size(); ++m) {
    const auto mod = static_cast<std::uint32_t>(m);
    for (const TextOverlay& ov : mods[m].overlays) {
      const TableSpec* spec = rw_data::fields::spec(ov.chunk);
      if (spec == nullptr) return Error(ErrorKind::Schema, cat("chunk ", ov.chunk, ": no field map"));
      const auto kind = overlay::identity_key(ov.chunk).second;
      if (kind == overlay::KeyKind::None) return Error(ErrorKind::Schema, cat("chunk ", ov.chunk, ": no integer identity field"));

      auto& slot = work[ov.chunk];
      if (!slot) {
        auto at = std::find_if(base.tables.begin(), base.tables.end(), [&](const Table& t) { return t.id == ov.chunk; });
        if (at == base.tables.end()) {
          Table fresh;
          fresh.name = spec->name;
          fresh.id = ov.chunk;
          fresh.record_size = spec->record_size;
          base.tables.push_back(std::move(fresh));
          at = std::prev(base.tables.end());
        }
        const auto position = static_cast<std::size_t>(at - base.tables.begin());
        slot = std::make_unique<WorkTable>(position, *at, *spec, overlay::key_width(kind));
      }
      WorkTable& table = *slot;

      for (const OverlayRow& row : ov.rows) {
        std::vector<std::string_view> names;
        names.reserve(row.fields.size());
        for (const FieldSet& fs : row.fields) names.push_back(fs.name);
        log.note(ov.chunk, row.key, mod, std::move(names), false);
        RW_TRY(table.change_row(row));
      }
      for (const RowSet& set : ov.row_sets) {
        std::vector<std::string_view> names;
        for (const OverlayRow& row : set.rows) {
          for (const FieldSet& fs : row.fields) names.push_back(fs.name);
        }
        log.note(ov.chunk, set.key, mod, std::move(names), true);
        RW_TRY(table.replace_set(set));
      }
      for (const OverlayRow& row : ov.append_rows) RW_TRY(table.append_row(row));
      for (const OutlineSet& set : ov.outline_sets) {
        std::vector<std::string_view> names{"points"};
        for (const OutlineRow& outline : set.rows) {
          for (const FieldSet& fs : outline.row.fields) names.push_back(fs.name);
        }
        log.note(ov.chunk, set.key, mod, std::move(names), true);
        RW_TRY(table.replace_outlines(set));
      }
    }
  }

  for (auto& [id, table] : work) table->finish(base.tables[table->position()]);
  // The text lookups were built from the records before the merge.
  if (work.contains(rw_data::kTextTableId)) base.text_index = rw_data::TextIndex();

  TextMergeReport report;
  for (const auto& [id, table] : work) {
    OverlayChunkDelta d;
    d.chunk = id;
    d.table = rw_data::fields::spec(id)->name;
    auto b = baseline.find(id);
    d.baseline_rows = b == baseline.end() ? 0 : b->second;
    d.rows_touched = log.row_states(id);
    d.rows_untouched = d.baseline_rows > d.rows_touched ? d.baseline_rows - d.rows_touched : 0;
    const Table* merged = base.table(id);
    const std::size_t after = merged == nullptr ? 0 : merged->records.size();
    d.rows_added = after > d.baseline_rows ? after - d.baseline_rows : 0;
    d.fields_touched = log.names_touched(id);
    report.rows_added += d.rows_added;
    report.deltas.push_back(std::move(d));
  }
  report.rows_touched = log.size();
  log.each_rewritten([&](std::uint16_t chunk, std::uint64_t key, const std::vector<const RowLog::Write*>& writes) {
    RowConflict c;
    c.chunk = chunk;
    c.key = key;
    c.table = rw_data::fields::spec(chunk)->name;
    const bool replaces = std::any_of(writes.begin(), writes.end(), [](const RowLog::Write* w) { return w->replaces; });
    std::vector<std::string_view> fields;
    if (replaces) {
      for (std::size_t i = 0; i + 1 < writes.size(); ++i) {
        const auto& names = log.names(*writes[i]);
        fields.insert(fields.end(), names.begin(), names.end());
      }
      sort_unique(fields);
    } else {
      std::map<std::string_view, std::size_t> named;
      for (const RowLog::Write* w : writes) {
        for (std::string_view n : log.names(*w)) ++named[n];
      }
      for (const auto& [n, count] : named) {
        if (count >= 2) fields.push_back(n);
      }
    }
    c.fields = owned(fields);
    for (const RowLog::Write* w : writes) c.writers.push_back(RowWriter{mods[w->mod].mod_id, owned(log.names(*w)), w->replaces});
    auto b = baseline.find(chunk);
    c.in_baseline = b != baseline.end() && b->second > 0;
    report.conflicts.push_back(std::move(c));
  });
  report.database = std::move(base);
  return report;
}

}  // namespace textoverlay

namespace loader {
namespace {

struct Opened {
  std::uint16_t id;
  std::uint16_t versions[2];  // 0: none
};

constexpr std::array<Opened, 25> kOpened{{
    {2002, {3, 0}}, {2003, {4, 0}}, {2004, {1, 0}}, {2005, {9, 0}}, {2006, {1, 0}},
    {2013, {1, 0}}, {2014, {1, 0}}, {2015, {2, 0}}, {2016, {3, 0}}, {2017, {1, 0}},
    {2024, {8, 0}}, {2029, {9, 0}}, {2040, {1, 0}}, {2041, {1, 2}}, {2042, {1, 0}},
    {2047, {1, 0}}, {2048, {3, 0}}, {2052, {2, 0}}, {2053, {3, 0}}, {2054, {5, 0}},
    {2061, {1, 0}}, {2062, {1, 0}}, {2065, {1, 0}}, {2067, {1, 0}}, {2072, {1, 0}},
}};

const Opened* find(std::uint16_t id) noexcept {
  for (const Opened& o : kOpened) {
    if (o.id == id) return &o;
  }
  return nullptr;
}

}  // namespace

bool opens(std::uint16_t table_id, std::uint16_t version) noexcept {
  const Opened* o = find(table_id);
  return o != nullptr && version != 0 && (o->versions[0] == version || o->versions[1] == version);
}

bool opens_id(std::uint16_t table_id) noexcept { return find(table_id) != nullptr; }

}  // namespace loader
}  // namespace rw_mod
