#include <cmath>
#include <cstring>
#include <limits>

#include "rw/lua/core/num.hpp"
#include "rw/lua/value.hpp"

namespace rw_lua::value {

// The normalised form of a key: integral floats become integers, so 1.0 and
// 1 are one key.
struct Table::Key {
  enum Kind : std::uint8_t { Int, Float, Bool, Str, Object } kind = Int;
  std::uint64_t bits = 0;  // integer, float bits, boolean or object address
  std::string_view str;
  const LuaString* shared = nullptr;  // the string object, for its kept hash
};

namespace {

std::uint64_t mix(std::uint64_t x) noexcept {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  return x;
}

std::uint32_t fold(std::uint64_t h) noexcept { return static_cast<std::uint32_t>(h ^ (h >> 32)); }

}  // namespace

// Fills `k` from a value; false for Nil and NaN, which are never keys.
static bool make_key(const Value& v, Table::Key& k) {
  using K = Value::Kind;
  switch (v.kind()) {
    case K::Nil: return false;
    case K::Integer:
      k.kind = Table::Key::Int;
      k.bits = static_cast<std::uint64_t>(v.integer_value());
      return true;
    case K::Number: {
      const double x = v.number_value();
      if (std::isnan(x)) return false;
      if (auto i = float_to_integer(x)) {
        k.kind = Table::Key::Int;
        k.bits = static_cast<std::uint64_t>(*i);
      } else {
        k.kind = Table::Key::Float;
        std::memcpy(&k.bits, &x, sizeof x);
      }
      return true;
    }
    case K::Bool:
      k.kind = Table::Key::Bool;
      k.bits = v.bool_value() ? 1 : 0;
      return true;
    case K::Str:
      k.kind = Table::Key::Str;
      k.str = v.str_ptr()->view();
      k.shared = v.str_ptr();
      return true;
    default:
      k.kind = Table::Key::Object;
      k.bits = reinterpret_cast<std::uintptr_t>(v.identity());
      return true;
  }
}

// The index hash of a key; computed only when the hashed index is consulted.
static std::uint32_t key_hash(const Table::Key& k) {
  if (k.kind == Table::Key::Str) return fold(k.shared ? k.shared->hash() : LuaString::compute_hash(k.str));
  return fold(mix(k.bits + k.kind));
}

static void str_key(std::string_view s, Table::Key& k) {
  k.kind = Table::Key::Str;
  k.str = s;
}

static void int_key(std::int64_t i, Table::Key& k) {
  k.kind = Table::Key::Int;
  k.bits = static_cast<std::uint64_t>(i);
}

static bool key_matches(const Table::Key& k, const Value& stored) {
  Table::Key s;
  make_key(stored, s);
  if (s.kind != k.kind) return false;
  if (k.kind == Table::Key::Str) return s.str.size() == k.str.size() && (s.str.data() == k.str.data() || s.str == k.str);
  return s.bits == k.bits;
}

Table::~Table() = default;

Rc<Table> Table::shared() { return make_rc<Table>(); }

std::int64_t Table::lookup_bucket(const Key& k, std::uint32_t h) const {
  if (buckets_.empty()) return -1;
  const std::size_t mask = buckets_.size() - 1;
  for (std::size_t i = h & mask;; i = (i + 1) & mask) {
    const Bucket& b = buckets_[i];
    if (b.pos1 == 0) return -1;
    if (b.hash == h && key_matches(k, slots_[b.pos1 - 1].key)) return static_cast<std::int64_t>(i);
  }
}

Table::Where Table::locate(const Key& k) const {
  if (k.kind == Key::Int) {
    const std::uint64_t i = k.bits - 1;  // keys 1..n as 0..n-1; everything else wraps high
    if (i < dense_.size()) {
      const std::uint32_t p = dense_[i];
      return Where{p == 0 ? -1 : static_cast<std::int64_t>(p - 1), -1, static_cast<std::int64_t>(i)};
    }
  }
  if (hashed_ == 0) return Where{};
  const std::int64_t b = lookup_bucket(k, key_hash(k));
  if (b < 0) return Where{};
  return Where{static_cast<std::int64_t>(buckets_[static_cast<std::size_t>(b)].pos1 - 1), b, -1};
}

static bool positive_int(const Table::Key& k) {
  return k.kind == Table::Key::Int && static_cast<std::int64_t>(k.bits) >= 1;
}

void Table::hash_insert(const Key& k, std::uint32_t h, std::uint32_t pos) {
  index_insert(h, pos);
  ++hashed_;
  if (positive_int(k)) ++hashed_ints_;
}

void Table::hash_erase(const Key& k, std::size_t bucket) {
  index_erase(bucket);
  --hashed_;
  if (positive_int(k)) --hashed_ints_;
}

// After the dense index grew by one key, takes over the hashed keys that
// now continue it (a list filled out of order).
void Table::pull_into_dense() {
  while (hashed_ints_ > 0) {
    Key k;
    int_key(static_cast<std::int64_t>(dense_.size()) + 1, k);
    const std::int64_t b = hashed_ == 0 ? -1 : lookup_bucket(k, key_hash(k));
    if (b < 0) return;
    const std::uint32_t pos1 = buckets_[static_cast<std::size_t>(b)].pos1;
    hash_erase(k, static_cast<std::size_t>(b));
    dense_.push_back(pos1);
    ++dense_live_;
  }
}

void Table::rebuild_index(std::vector<Bucket>& buckets, std::size_t capacity) {
  std::vector<Bucket> old = std::move(buckets);
  buckets.assign(capacity, Bucket{});
  const std::size_t mask = capacity - 1;
  for (const Bucket& b : old) {
    if (b.pos1 == 0) continue;
    std::size_t i = b.hash & mask;
    while (buckets[i].pos1 != 0) i = (i + 1) & mask;
    buckets[i] = b;
  }
}

void Table::index_insert(std::uint32_t h, std::uint32_t pos) {
  // Keep the index at most three quarters full.
  if ((hashed_ + 1) * 4 > buckets_.size() * 3) rebuild_index(buckets_, buckets_.empty() ? 8 : buckets_.size() * 2);
  const std::size_t mask = buckets_.size() - 1;
  std::size_t i = h & mask;
  while (buckets_[i].pos1 != 0) i = (i + 1) & mask;
  buckets_[i] = Bucket{pos + 1, h};
}

void Table::index_erase(std::size_t i) {
  // Linear probing without tombstones: shift later members of the probe run
  // back into the hole.
  const std::size_t mask = buckets_.size() - 1;
  std::size_t j = i;
  for (;;) {
    j = (j + 1) & mask;
    if (buckets_[j].pos1 == 0) break;
    const std::size_t home = buckets_[j].hash & mask;
    const bool stays = i <= j ? (i < home && home <= j) : (i < home || home <= j);
    if (stays) continue;
    buckets_[i] = buckets_[j];
    i = j;
  }
  buckets_[i] = Bucket{};
}

// The cleared keys live in an index of their own that only grows; a key
// cleared again after it was stored anew points at its newest slot.
void Table::remember_cleared(const Key& k, std::uint32_t pos) {
  const std::uint32_t h = key_hash(k);
  if (!cleared_.empty()) {
    const std::size_t mask = cleared_.size() - 1;
    for (std::size_t i = h & mask; cleared_[i].pos1 != 0; i = (i + 1) & mask) {
      Bucket& b = cleared_[i];
      if (b.hash == h && key_matches(k, slots_[b.pos1 - 1].key)) {
        b.pos1 = pos + 1;
        return;
      }
    }
  }
  if ((cleared_count_ + 1) * 4 > cleared_.size() * 3) {
    rebuild_index(cleared_, cleared_.empty() ? 8 : cleared_.size() * 2);
  }
  const std::size_t mask = cleared_.size() - 1;
  std::size_t i = h & mask;
  while (cleared_[i].pos1 != 0) i = (i + 1) & mask;
  cleared_[i] = Bucket{pos + 1, h};
  ++cleared_count_;
}

std::int64_t Table::find_cleared(const Key& k) const {
  if (cleared_count_ == 0) return -1;
  const std::uint32_t h = key_hash(k);
  const std::size_t mask = cleared_.size() - 1;
  for (std::size_t i = h & mask; cleared_[i].pos1 != 0; i = (i + 1) & mask) {
    const Bucket& b = cleared_[i];
    if (b.hash == h && key_matches(k, slots_[b.pos1 - 1].key)) return static_cast<std::int64_t>(b.pos1 - 1);
  }
  return -1;
}

void Table::compact() {
  // The cleared slots go, and with them the record of the cleared keys.
  cleared_.clear();
  cleared_count_ = 0;
  std::vector<std::uint32_t> moved(slots_.size());
  std::size_t out = 0;
  for (std::size_t in = 0; in < slots_.size(); ++in) {
    if (slots_[in].value.is_nil()) continue;
    moved[in] = static_cast<std::uint32_t>(out);
    if (out != in) slots_[out] = std::move(slots_[in]);
    ++out;
  }
  slots_.resize(out);
  for (Bucket& b : buckets_) {
    if (b.pos1 != 0) b.pos1 = moved[b.pos1 - 1] + 1;
  }
  for (std::uint32_t& d : dense_) {
    if (d != 0) d = moved[d - 1] + 1;
  }
  // A dense index left mostly empty (a queue whose keys keep rising) hands
  // its keys to the hash.
  if (dense_live_ * 4 < dense_.size()) {
    std::vector<std::uint32_t> dense = std::move(dense_);
    dense_.clear();
    dense_live_ = 0;
    for (std::size_t i = 0; i < dense.size(); ++i) {
      if (dense[i] == 0) continue;
      Key k;
      int_key(static_cast<std::int64_t>(i) + 1, k);
      hash_insert(k, key_hash(k), dense[i] - 1);
    }
  }
}

LuaResult<bool> Table::raw_set_counted(const Value& key, Value value) {
  if (key.is_nil()) return LuaError::runtime("table index is nil");
  Key k;
  if (!make_key(key, k)) return LuaError::runtime("table index is NaN");
  const Where w = locate(k);
  if (value.is_nil()) {
    if (w.pos >= 0) {
      if (w.dense >= 0) {
        dense_[static_cast<std::size_t>(w.dense)] = 0;
        --dense_live_;
        while (!dense_.empty() && dense_.back() == 0) dense_.pop_back();
      } else {
        hash_erase(k, static_cast<std::size_t>(w.bucket));
      }
      --live_;
      remember_cleared(k, static_cast<std::uint32_t>(w.pos));
      if (k.kind == Key::Int) note_cleared_int(static_cast<std::int64_t>(k.bits));
      // Release the old value last: freeing it may free other objects.
      Value old = std::move(slots_[static_cast<std::size_t>(w.pos)].value);
    }
    return false;
  }
  if (w.pos >= 0) {
    slots_[static_cast<std::size_t>(w.pos)].value.swap(value);
    return false;
  }
  if (live_ >= kMaxEntries) return LuaError::runtime("table overflow");
  // Squeeze out cleared slots once they are as many as the live ones, so a
  // table whose keys come and go stays as large as its content.
  if (slots_.size() > live_ && slots_.size() - live_ >= live_) compact();
  slots_.push_back(Slot{key, std::move(value)});
  const auto pos = static_cast<std::uint32_t>(slots_.size() - 1);
  ++live_;
  if (k.kind == Key::Int) {
    const auto i = static_cast<std::int64_t>(k.bits);
    if (i >= 1 && !border_dirty_ && i > border_) border_ = i;
    if (i >= 1 && static_cast<std::uint64_t>(i - 1) < dense_.size()) {
      dense_[static_cast<std::size_t>(i - 1)] = pos + 1;
      ++dense_live_;
      return true;
    }
    if (static_cast<std::uint64_t>(i) == dense_.size() + 1) {
      dense_.push_back(pos + 1);
      ++dense_live_;
      pull_into_dense();
      return true;
    }
  }
  hash_insert(k, key_hash(k), pos);
  return true;
}

LuaStatus Table::raw_set(const Value& key, Value value) {
  auto r = raw_set_counted(key, std::move(value));
  if (!r.ok()) return std::move(r).error();
  return {};
}

void Table::note_cleared_int(std::int64_t k) {
  if (border_dirty_ || k != border_) return;
  if (live_ == 0) {
    border_ = 0;
    return;
  }
  // A list shrinking from its end finds the new largest key right below.
  for (std::int64_t probe = k - 1; probe >= 1 && probe >= k - 8; --probe) {
    Key key;
    int_key(probe, key);
    if (lookup(key) >= 0) {
      border_ = probe;
      return;
    }
  }
  if (k <= 9) {
    // Every smaller positive key was probed.
    border_ = 0;
    return;
  }
  border_dirty_ = true;
}

std::int64_t Table::largest_int_key() const {
  if (border_dirty_) {
    std::int64_t best = 0;
    for (const Slot& s : slots_) {
      if (s.value.is_nil()) continue;
      Key k;
      make_key(s.key, k);
      if (k.kind == Key::Int) best = std::max(best, static_cast<std::int64_t>(k.bits));
    }
    border_ = best;
    border_dirty_ = false;
  }
  return border_;
}

const Value* Table::find(const Value& key) const {
  Key k;
  if (!make_key(key, k)) return nullptr;
  const std::int64_t pos = lookup(k);
  return pos < 0 ? nullptr : &slots_[static_cast<std::size_t>(pos)].value;
}

Value Table::raw_get(const Value& key) const {
  const Value* v = find(key);
  return v ? *v : Value();
}

Value Table::raw_get_str(std::string_view key) const {
  Key k;
  str_key(key, k);
  const std::int64_t pos = lookup(k);
  return pos < 0 ? Value() : slots_[static_cast<std::size_t>(pos)].value;
}

Value Table::raw_get_int(std::int64_t key) const {
  Key k;
  int_key(key, k);
  const std::int64_t pos = lookup(k);
  return pos < 0 ? Value() : slots_[static_cast<std::size_t>(pos)].value;
}

Table::Next Table::raw_next(const Value* key) const {
  std::size_t start = 0;
  if (key && !key->is_nil()) {
    Key k;
    if (!make_key(*key, k)) return Next{NextOutcome::KeyNotFound, {}, {}};
    std::int64_t pos = lookup(k);
    if (pos < 0) pos = find_cleared(k);
    if (pos < 0) return Next{NextOutcome::KeyNotFound, {}, {}};
    start = static_cast<std::size_t>(pos) + 1;
  }
  for (std::size_t i = start; i < slots_.size(); ++i) {
    if (!slots_[i].value.is_nil()) return Next{NextOutcome::Pair, slots_[i].key, slots_[i].value};
  }
  return Next{};
}

std::vector<std::pair<Value, Value>> Table::pairs() const {
  std::vector<std::pair<Value, Value>> out;
  if (live_ == 0) return out;
  out.reserve(live_);
  for (const Slot& s : slots_) {
    if (!s.value.is_nil()) out.emplace_back(s.key, s.value);
  }
  return out;
}

namespace {

// Truncation toward zero with saturation; NaN gives 0.
std::int64_t truncate_saturating(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (x <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(x);
}

}  // namespace

std::int64_t Table::array_len() const {
  if (live_ == 0) return 0;
  const Value n = raw_get_str("n");
  if (n.is_number()) return truncate_saturating(n.number_value());
  if (n.is_integer()) return truncate_saturating(static_cast<double>(n.integer_value()));
  if (n.is_str()) {
    if (auto x = num::string_to_number(n.str_ptr()->view())) return truncate_saturating(*x);
  }
  return largest_int_key();
}

std::vector<Value> Table::array_slice() const {
  std::vector<Value> out;
  const std::int64_t border = array_len();
  if (border < 1) return out;
  // A numeric "n" can claim far more entries than any table holds.
  const auto count = static_cast<std::size_t>(std::min<std::int64_t>(border, kMaxEntries));
  out.reserve(std::min<std::size_t>(count, 4096));
  for (std::size_t i = 1; i <= count; ++i) out.push_back(raw_get_int(static_cast<std::int64_t>(i)));
  return out;
}

void Table::each_ref(RefSink& sink) const {
  for (const Slot& s : slots_) {
    report_ref(sink, s.key);
    report_ref(sink, s.value);
  }
  if (metatable_) sink(metatable_.get());
}

void Table::clear_refs() {
  std::vector<Slot> old = std::move(slots_);
  Rc<Table> mt = std::move(metatable_);
  slots_.clear();
  buckets_.clear();
  cleared_.clear();
  dense_.clear();
  dense_live_ = hashed_ = hashed_ints_ = live_ = cleared_count_ = 0;
  border_ = 0;
  border_dirty_ = false;
}

}  // namespace rw_lua::value
