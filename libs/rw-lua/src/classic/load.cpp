#include "rw/lua/classic/load.hpp"

#include <bit>
#include <cmath>
#include <cstring>

#include "core/text_util.hpp"
#include "rw/core/result.hpp"
#include "rw/core/text.hpp"

namespace rw_lua::bytecode {

namespace {

constexpr std::uint8_t kSignature[4] = {0x1B, 'L', 'u', 'a'};
constexpr std::uint8_t kVersion = 0x40;
constexpr double kTestNumber = 314159265;

std::uint32_t swap32(std::uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}
std::uint64_t swap64(std::uint64_t v) {
  return (std::uint64_t{swap32(static_cast<std::uint32_t>(v))} << 32) | swap32(static_cast<std::uint32_t>(v >> 32));
}

// The reading position in a chunk.
class Cursor {
 public:
  Cursor(std::string_view name, std::span<const std::uint8_t> data) : name_(name), data_(data) {}

  bool swap = false;

  std::size_t left() const { return data_.size() - pos_; }
  bool at_end() const { return pos_ == data_.size(); }

  LuaError eof() const { return LuaError::runtime(rw_core::cat("unexpected end of file in `", name_, "'")); }
  LuaError fail(std::string_view what) const { return LuaError::runtime(rw_core::cat(what, " in `", name_, "'")); }
  const std::string& name() const { return name_; }

  LuaResult<std::uint8_t> byte() {
    if (left() < 1) return eof();
    return data_[pos_++];
  }
  LuaResult<std::span<const std::uint8_t>> bytes(std::size_t n) {
    if (left() < n) return eof();
    auto out = data_.subspan(pos_, n);
    pos_ += n;
    return out;
  }
  LuaResult<std::uint32_t> word() {
    RW_TRY_ASSIGN(auto b, bytes(4));
    std::uint32_t v;
    std::memcpy(&v, b.data(), 4);
    if constexpr (std::endian::native == std::endian::big) v = swap32(v);
    return swap ? swap32(v) : v;
  }
  LuaResult<std::int32_t> int_word() {
    RW_TRY_ASSIGN(const std::uint32_t w, word());
    return static_cast<std::int32_t>(w);
  }
  LuaResult<double> number() {
    RW_TRY_ASSIGN(auto b, bytes(8));
    std::uint64_t v;
    std::memcpy(&v, b.data(), 8);
    if constexpr (std::endian::native == std::endian::big) v = swap64(v);
    return std::bit_cast<double>(swap ? swap64(v) : v);
  }
  LuaResult<std::optional<std::string>> string() {
    RW_TRY_ASSIGN(const std::uint32_t n, word());
    if (n == 0) return std::optional<std::string>();
    RW_TRY_ASSIGN(auto b, bytes(n));
    std::string s(reinterpret_cast<const char*>(b.data()), b.size());
    if (s.back() == '\0') s.pop_back();
    return std::optional<std::string>(std::move(s));
  }
  LuaResult<std::uint32_t> count(std::string_view what) {
    RW_TRY_ASSIGN(const std::uint32_t c, word());
    if (c > left()) {
      return LuaError::runtime(rw_core::cat("unexpected end of file in `", name_, "' (", what, " count ", c,
                                            " exceeds ", left(), " bytes left)"));
    }
    return c;
  }

 private:
  std::string name_;
  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
};

LStr text_of(const std::optional<std::string>& s) {
  return value::lstr(s ? detail::utf8_lossy(*s) : std::string());
}

// One line per instruction from either stored form. The compressed form is
// a list of pc marks (each starts the next line) and negative entries that
// skip lines, ended by kLineInfoEnd; a list with neither an end mark nor a
// negative entry holds one line per instruction already.
std::vector<std::int32_t> lines_per_instruction(const std::vector<std::int32_t>& raw, std::size_t code_size) {
  bool compressed = !raw.empty() && raw.back() == kLineInfoEnd;
  for (const std::int32_t e : raw) compressed = compressed || e < 0;
  if (!compressed) return raw;
  std::vector<std::int32_t> lines(code_size, 0);
  std::int64_t line = 0;
  std::int64_t skip = 0;
  std::size_t filled = 0;  // pcs below this already have their line
  std::optional<std::pair<std::size_t, std::int32_t>> mark;
  auto fill_to = [&](std::size_t end) {
    if (!mark) return;
    for (std::size_t pc = std::max(filled, mark->first); pc < std::min(end, code_size); ++pc) lines[pc] = mark->second;
    filled = std::max(filled, std::min(end, code_size));
  };
  for (const std::int32_t e : raw) {
    if (e == kLineInfoEnd) break;
    if (e < 0) {
      skip += -static_cast<std::int64_t>(e);
      continue;
    }
    line = std::min<std::int64_t>(line + 1 + skip, kLineInfoEnd);
    skip = 0;
    fill_to(static_cast<std::size_t>(e));
    mark = std::pair{static_cast<std::size_t>(e), static_cast<std::int32_t>(line)};
  }
  fill_to(code_size);
  return lines;
}

LuaResult<BcProto> load_function(Cursor& c, std::size_t depth) {
  if (depth > kMaxNesting) return c.fail("bad code");
  BcProto p;
  RW_TRY_ASSIGN(p.source, c.string());
  RW_TRY_ASSIGN(p.line_defined, c.int_word());
  RW_TRY_ASSIGN(p.num_params, c.int_word());
  RW_TRY_ASSIGN(const std::uint8_t vararg, c.byte());
  p.is_vararg = vararg != 0;
  RW_TRY_ASSIGN(p.max_stack, c.int_word());

  RW_TRY_ASSIGN(const std::uint32_t nlocals, c.count("local"));
  p.locals.reserve(nlocals);
  for (std::uint32_t i = 0; i < nlocals; ++i) {
    LocVar v;
    RW_TRY_ASSIGN(v.name, c.string());
    RW_TRY_ASSIGN(v.start_pc, c.int_word());
    RW_TRY_ASSIGN(v.end_pc, c.int_word());
    p.locals.push_back(std::move(v));
  }
  RW_TRY_ASSIGN(const std::uint32_t nlines, c.count("line"));
  std::vector<std::int32_t> raw_lines;
  raw_lines.reserve(nlines);
  for (std::uint32_t i = 0; i < nlines; ++i) {
    RW_TRY_ASSIGN(const std::int32_t l, c.int_word());
    raw_lines.push_back(l);
  }
  RW_TRY_ASSIGN(const std::uint32_t nstrings, c.count("string constant"));
  p.string_constants.reserve(nstrings);
  for (std::uint32_t i = 0; i < nstrings; ++i) {
    RW_TRY_ASSIGN(auto s, c.string());
    p.string_constants.push_back(std::move(s));
  }
  RW_TRY_ASSIGN(const std::uint32_t nnumbers, c.count("number constant"));
  p.number_constants.reserve(nnumbers);
  for (std::uint32_t i = 0; i < nnumbers; ++i) {
    RW_TRY_ASSIGN(const double x, c.number());
    p.number_constants.push_back(x);
  }
  RW_TRY_ASSIGN(const std::uint32_t nprotos, c.count("nested function"));
  p.protos.reserve(nprotos);
  for (std::uint32_t i = 0; i < nprotos; ++i) {
    RW_TRY_ASSIGN(BcProto nested, load_function(c, depth + 1));
    p.protos.push_back(std::make_shared<const BcProto>(std::move(nested)));
  }
  RW_TRY_ASSIGN(const std::uint32_t ncode, c.count("instruction"));
  p.code.reserve(ncode);
  for (std::uint32_t i = 0; i < ncode; ++i) {
    RW_TRY_ASSIGN(const std::uint32_t w, c.word());
    p.code.push_back(w);
  }
  if (p.code.empty() || (p.code.back() & 63u) != 0) return c.fail("bad code");

  p.line_info = lines_per_instruction(raw_lines, p.code.size());
  p.string_values.reserve(nstrings);
  p.string_names.reserve(nstrings);
  for (const auto& s : p.string_constants) {
    p.string_values.push_back(s ? Value::str(*s) : Value());
    p.string_names.push_back(Value(text_of(s)));
  }
  p.source_name = text_of(p.source);
  return p;
}

}  // namespace

LuaResult<BcProto> undump(std::string_view name, std::span<const std::uint8_t> bytes) {
  Cursor c(name, bytes);
  RW_TRY_ASSIGN(auto sig, c.bytes(4));
  if (std::memcmp(sig.data(), kSignature, 4) != 0) return c.fail("bad signature");
  RW_TRY_ASSIGN(const std::uint8_t version, c.byte());
  if (version != kVersion) {
    const bool newer = version > kVersion;
    return LuaError::runtime(rw_core::cat("`", name, "' ", newer ? "too new" : "too old", ":\n  read version ",
                                          version >> 4, ".", version & 15, "; expected ",
                                          newer ? "at most" : "at least", " 4.0"));
  }
  RW_TRY_ASSIGN(const std::uint8_t order, c.byte());
  c.swap = order != 1;
  struct Size {
    std::string_view what;
    std::uint8_t expected;
  };
  static constexpr Size kSizes[] = {{"int", 4},     {"size_t", 4}, {"Instruction", 4}, {"SIZE_INSTRUCTION", 32},
                                    {"SIZE_OP", 6}, {"SIZE_B", 9}, {"Number", 8}};
  for (const Size& s : kSizes) {
    RW_TRY_ASSIGN(const std::uint8_t actual, c.byte());
    if (actual != s.expected) {
      return LuaError::runtime(rw_core::cat("virtual machine mismatch in `", name, "':\n  ", s.what, " is ",
                                            s.expected, " but read ", actual));
    }
  }
  RW_TRY_ASSIGN(const double test, c.number());
  // The test number counts by its whole part; NaN never matches.
  if (std::trunc(test) != kTestNumber) return c.fail("unknown number format");
  RW_TRY_ASSIGN(BcProto main, load_function(c, 0));
  if (!c.at_end()) return LuaError::runtime(rw_core::cat("`", name, "' apparently contains more than one chunk"));
  return main;
}

void BcClosure::each_ref(value::RefSink& sink) const {
  for (const Value& v : upvalues_) value::report_ref(sink, v);
}

void BcClosure::clear_refs() { std::vector<Value>().swap(upvalues_); }

Value chunk_value(BcProto proto) {
  return Value(value::make_rc<BcClosure>(std::vector<Value>{}, std::make_shared<const BcProto>(std::move(proto))));
}

}  // namespace rw_lua::bytecode
