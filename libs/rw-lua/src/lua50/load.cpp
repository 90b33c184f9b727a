#include "rw/lua/lua50/load.hpp"

#include <bit>
#include <cmath>

#include "core/text_util.hpp"
#include "rw/core/result.hpp"
#include "rw/core/text.hpp"

namespace rw_lua::bc50 {

namespace {

constexpr std::uint8_t kSignature[4] = {0x1B, 'L', 'u', 'a'};
constexpr std::uint8_t kVersion = 0x50;
constexpr double kTestNumber = 31415926;

LuaError refuse(std::string message) { return LuaError::runtime(std::move(message)); }

LuaError bad_code(std::string_view chunk, std::string_view why) {
  return refuse(rw_core::cat("bad code in `", chunk, "': ", why));
}

std::shared_ptr<const std::string> text_of(const std::string& bytes) {
  return std::make_shared<const std::string>(detail::utf8_lossy(bytes));
}

}  // namespace

const std::string& Proto50::source_text() const {
  static const std::string empty;
  return source ? *source : empty;
}

LuaError Cursor::eof_error() const { return refuse(rw_core::cat("unexpected end of file in `", name_, "'")); }

LuaResult<std::span<const std::uint8_t>> Cursor::take(std::size_t n) {
  if (left() < n) return eof_error();
  auto out = data_.subspan(pos_, n);
  pos_ += n;
  return out;
}

LuaResult<std::uint8_t> Cursor::byte() {
  RW_TRY_ASSIGN(auto b, take(1));
  return b[0];
}

LuaResult<std::uint32_t> Cursor::word() {
  RW_TRY_ASSIGN(auto b, take(4));
  std::uint32_t v = 0;
  for (int k = 0; k < 4; ++k) {
    const std::uint8_t byte = big_endian ? b[static_cast<std::size_t>(k)] : b[static_cast<std::size_t>(3 - k)];
    v = (v << 8) | byte;
  }
  return v;
}

LuaResult<std::int32_t> Cursor::int_() {
  RW_TRY_ASSIGN(const std::uint32_t w, word());
  if (w > 0x7FFFFFFFu) return refuse(rw_core::cat("bad integer in `", name_, "'"));
  return static_cast<std::int32_t>(w);
}

LuaResult<std::uint32_t> Cursor::count(std::string_view what) {
  RW_TRY_ASSIGN(const std::int32_t n, int_());
  const auto c = static_cast<std::uint32_t>(n);
  if (c > left()) {
    return refuse(rw_core::cat("unexpected end of file in `", name_, "' (", what, " count ", c, " exceeds ", left(),
                               " bytes left)"));
  }
  return c;
}

LuaResult<double> Cursor::number() {
  RW_TRY_ASSIGN(auto b, take(8));
  std::uint64_t v = 0;
  for (int k = 0; k < 8; ++k) {
    const std::uint8_t byte = big_endian ? b[static_cast<std::size_t>(k)] : b[static_cast<std::size_t>(7 - k)];
    v = (v << 8) | byte;
  }
  return std::bit_cast<double>(v);
}

LuaResult<std::optional<std::string>> Cursor::string() {
  RW_TRY_ASSIGN(const std::uint32_t n, word());
  if (n == 0) return std::optional<std::string>();
  RW_TRY_ASSIGN(auto b, take(n));
  std::string s(reinterpret_cast<const char*>(b.data()), b.size());
  if (s.back() == '\0') s.pop_back();
  return std::optional<std::string>(std::move(s));
}

LuaResult<std::shared_ptr<Proto50>> load_function(Cursor& c, std::string_view chunk_name,
                                                  const std::shared_ptr<const std::string>& parent_source,
                                                  std::size_t depth) {
  if (depth > kMaxNesting) return bad_code(chunk_name, "functions nested too deeply");
  auto p = std::make_shared<Proto50>();
  RW_TRY_ASSIGN(auto source, c.string());
  if (source) {
    p->source = text_of(*source);
  } else {
    p->source = parent_source ? parent_source : std::make_shared<const std::string>(chunk_name);
  }
  RW_TRY_ASSIGN(p->line_defined, c.int_());
  RW_TRY_ASSIGN(p->nups, c.byte());
  RW_TRY_ASSIGN(p->numparams, c.byte());
  RW_TRY_ASSIGN(const std::uint8_t vararg, c.byte());
  p->is_vararg = vararg != 0;
  RW_TRY_ASSIGN(p->maxstacksize, c.byte());

  RW_TRY_ASSIGN(const std::uint32_t nlines, c.count("line"));
  p->lineinfo.reserve(nlines);
  for (std::uint32_t i = 0; i < nlines; ++i) {
    RW_TRY_ASSIGN(const std::int32_t line, c.int_());
    p->lineinfo.push_back(line);
  }

  RW_TRY_ASSIGN(const std::uint32_t nlocals, c.count("local"));
  p->locvars.reserve(nlocals);
  for (std::uint32_t i = 0; i < nlocals; ++i) {
    LocVar50 v;
    RW_TRY_ASSIGN(auto name, c.string());
    if (name) v.name = detail::utf8_lossy(*name);
    RW_TRY_ASSIGN(v.startpc, c.int_());
    RW_TRY_ASSIGN(v.endpc, c.int_());
    p->locvars.push_back(std::move(v));
  }

  RW_TRY_ASSIGN(const std::uint32_t nupnames, c.count("upvalue"));
  if (nupnames != 0 && nupnames != p->nups) {
    return refuse(rw_core::cat("bad nupvalues in `", chunk_name, "': read ", nupnames, "; expected ",
                               static_cast<unsigned>(p->nups)));
  }
  p->upvalues.reserve(nupnames);
  for (std::uint32_t i = 0; i < nupnames; ++i) {
    RW_TRY_ASSIGN(auto name, c.string());
    p->upvalues.push_back(name ? detail::utf8_lossy(*name) : std::string());
  }

  RW_TRY_ASSIGN(const std::uint32_t nconst, c.count("constant"));
  p->constants.reserve(nconst);
  for (std::uint32_t i = 0; i < nconst; ++i) {
    RW_TRY_ASSIGN(const std::uint8_t type, c.byte());
    switch (type) {
      case 0: p->constants.emplace_back(); break;
      case 3: {
        RW_TRY_ASSIGN(const double x, c.number());
        p->constants.push_back(Value::number(x));
        break;
      }
      case 4: {
        RW_TRY_ASSIGN(auto s, c.string());
        p->constants.push_back(s ? Value::str(*s) : Value());
        break;
      }
      default:
        return refuse(rw_core::cat("bad constant type (", static_cast<unsigned>(type), ") in `", chunk_name, "'"));
    }
  }

  RW_TRY_ASSIGN(const std::uint32_t nprotos, c.count("nested function"));
  p->protos.reserve(nprotos);
  for (std::uint32_t i = 0; i < nprotos; ++i) {
    RW_TRY_ASSIGN(auto nested, load_function(c, chunk_name, p->source, depth + 1));
    p->protos.push_back(std::move(nested));
  }

  RW_TRY_ASSIGN(const std::uint32_t ncode, c.count("instruction"));
  p->code.reserve(ncode);
  for (std::uint32_t i = 0; i < ncode; ++i) {
    RW_TRY_ASSIGN(const std::uint32_t w, c.word());
    p->code.push_back(w);
  }

  RW_TRY(check_code(*p, chunk_name));
  return p;
}

namespace {

LuaResult<void> check_stack(const Proto50& p, std::string_view chunk_name) {
  if (p.numparams > p.maxstacksize || p.maxstacksize > kMaxStack) {
    return bad_code(chunk_name, "prototype declares more parameters than its stack");
  }
  return {};
}

}  // namespace

// The loader checks each prototype as it finishes it, after its nested
// ones, so only the stack rule is repeated over the nested tree here: the
// closure rule of a nested prototype was checked when it was read.
LuaResult<void> check_code(const Proto50& p, std::string_view chunk_name) {
  RW_TRY(check_stack(p, chunk_name));
  for (const auto& nested : p.protos) RW_TRY(check_stack(*nested, chunk_name));
  const std::size_t n = p.code.size();
  for (std::size_t pc = 0; pc < n; ++pc) {
    const std::uint32_t w = p.code[pc];
    if ((w & 0x3F) != kOpClosure) continue;
    const std::uint32_t bx = (w >> 6) & 0x3FFFF;
    if (bx >= p.protos.size()) {
      return bad_code(chunk_name, rw_core::cat("closure of an undefined nested function ", bx));
    }
    for (std::uint32_t k = 0; k < p.protos[bx]->nups; ++k) {
      ++pc;
      if (pc >= n) return bad_code(chunk_name, "closure captures past the code");
      const std::uint32_t op = p.code[pc] & 0x3F;
      if (op != kOpMove && op != kOpGetUpval) {
        return bad_code(chunk_name, "closure capture is not GETUPVAL or MOVE");
      }
    }
  }
  return {};
}

void fix_sources(Proto50& p, const std::shared_ptr<const std::string>& parent) {
  if (p.source_text().empty()) p.source = parent;
  for (const auto& nested : p.protos) fix_sources(*nested, p.source);
}

LuaResult<std::shared_ptr<Proto50>> undump50(std::string_view name, std::span<const std::uint8_t> bytes) {
  Cursor c(name, bytes);
  if (bytes.size() < 4) return c.eof_error();
  for (std::size_t i = 0; i < 4; ++i) {
    if (bytes[i] != kSignature[i]) return refuse(rw_core::cat("bad signature in `", name, "'"));
  }
  RW_TRY_ASSIGN(const std::uint32_t signature, c.word());
  static_cast<void>(signature);
  RW_TRY_ASSIGN(const std::uint8_t version, c.byte());
  if (version != kVersion) {
    return refuse(rw_core::cat("`", name, "' too ", version > kVersion ? "new" : "old", ":\n  read version ",
                               version >> 4, ".", version & 0xF, "; expected 5.0"));
  }
  RW_TRY_ASSIGN(const std::uint8_t flag, c.byte());
  if (flag > 1) return refuse(rw_core::cat("`", name, "' has no byte order flag (", static_cast<unsigned>(flag), ")"));
  c.big_endian = flag == 0;
  static constexpr struct {
    const char* field;
    std::uint8_t expected;
  } kSizes[] = {{"int", 4}, {"size_t", 4}, {"Instruction", 4}, {"OP", 6},
                {"A", 8},   {"B", 9},      {"C", 9},           {"number", 8}};
  for (const auto& s : kSizes) {
    RW_TRY_ASSIGN(const std::uint8_t read, c.byte());
    if (read != s.expected) {
      return refuse(rw_core::cat("virtual machine mismatch in `", name, "':\n  size of ", s.field, " is ",
                                 static_cast<unsigned>(s.expected), " but read ", static_cast<unsigned>(read)));
    }
  }
  RW_TRY_ASSIGN(const double test, c.number());
  if (std::trunc(test) != kTestNumber) return refuse(rw_core::cat("unknown number format in `", name, "'"));
  RW_TRY_ASSIGN(auto main, load_function(c, name, nullptr));
  if (c.left() != 0) return refuse(rw_core::cat("`", name, "' apparently contains more than one chunk"));
  fix_sources(*main, std::make_shared<const std::string>(name));
  return main;
}

}  // namespace rw_lua::bc50
