// Writes precompiled Lua 5.0 chunks for tests, in either byte order, from
// the chunk layout: a 22-byte header (signature, version, byte-order flag,
// eight size bytes, test number), then one function record (source, line
// defined, upvalue count, parameters, vararg flag, stack size, line info,
// locals, upvalue names, constants, nested functions, code). Every header
// byte and every count can be overridden to build refusals.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/chunk40_writer.hpp"

namespace rw_lua::test_support::chunk50 {

using chunk40::Local;
using chunk40::Sink;
using chunk40::Str;

// Opcode numbers of the 5.0 instruction set.
enum Op : std::uint32_t {
  MOVE, LOADK, LOADBOOL, LOADNIL, GETUPVAL, GETGLOBAL, GETTABLE, SETGLOBAL, SETUPVAL, SETTABLE, NEWTABLE, SELF,
  ADD, SUB, MUL, DIV, POW, UNM, NOT, CONCAT, JMP, EQ, LT, LE, TEST, CALL, TAILCALL, RETURN, FORLOOP, TFORLOOP,
  TFORPREP, SETLIST, SETLISTO, CLOSE, CLOSURE,
};

// Instruction words: OP in bits 0-5, C in 6-14, B in 15-23, A in 24-31;
// Bx in 6-23, sBx = Bx - 131071.
inline std::uint32_t abc(std::uint32_t op, std::uint32_t a, std::uint32_t b = 0, std::uint32_t c = 0) {
  return op | (c << 6) | (b << 15) | (a << 24);
}
inline std::uint32_t abx(std::uint32_t op, std::uint32_t a, std::uint32_t bx) { return op | (bx << 6) | (a << 24); }
inline std::uint32_t asbx(std::uint32_t op, std::uint32_t a, std::int32_t sbx) {
  return abx(op, a, static_cast<std::uint32_t>(sbx + 131071));
}

// A constant record: its type byte and payload. Types other than 0, 3 and
// 4 are written without payload.
struct Const {
  std::uint8_t type = 0;
  double num = 0;
  Str str;
  static Const nil() { return {}; }
  static Const number(double x) { return {3, x, {}}; }
  static Const string(Str s) { return {4, 0, std::move(s)}; }
  static Const raw(std::uint8_t type) { return {type, 0, {}}; }
};

struct Function {
  Str source = "=test";
  std::int32_t line_defined = 0;
  std::uint8_t nups = 0;
  std::uint8_t num_params = 0;
  std::uint8_t vararg = 0;
  std::uint8_t max_stack = 16;
  std::vector<std::int32_t> lines;
  std::vector<Local> locals;
  std::vector<Str> upvalue_names;
  std::vector<Const> constants;
  std::vector<Function> protos;
  std::vector<std::uint32_t> code;
  // Written instead of the true element counts when set (the elements
  // themselves are written as they stand).
  std::optional<std::uint32_t> upvalue_count;
  std::optional<std::uint32_t> constant_count;
  std::optional<std::uint32_t> code_count;
};

struct Header {
  std::uint8_t signature[4] = {0x1B, 'L', 'u', 'a'};
  std::uint8_t version = 0x50;
  bool big_endian = false;
  std::optional<std::uint8_t> order_flag;  // written instead of 0/1 when set
  // int, size_t, Instruction, OP, A, B, C, number
  std::uint8_t sizes[8] = {4, 4, 4, 6, 8, 9, 9, 8};
  double test_number = 31415926.535897933;
};

inline void write_function(Sink& s, const Function& f) {
  s.string(f.source);
  s.word(static_cast<std::uint32_t>(f.line_defined));
  s.out.push_back(f.nups);
  s.out.push_back(f.num_params);
  s.out.push_back(f.vararg);
  s.out.push_back(f.max_stack);
  s.count(f.lines.size());
  for (const std::int32_t l : f.lines) s.word(static_cast<std::uint32_t>(l));
  s.count(f.locals.size());
  for (const Local& l : f.locals) s.local(l);
  s.word(f.upvalue_count.value_or(static_cast<std::uint32_t>(f.upvalue_names.size())));
  for (const Str& str : f.upvalue_names) s.string(str);
  s.word(f.constant_count.value_or(static_cast<std::uint32_t>(f.constants.size())));
  for (const Const& k : f.constants) {
    s.out.push_back(k.type);
    if (k.type == 3) s.number(k.num);
    if (k.type == 4) s.string(k.str);
  }
  s.count(f.protos.size());
  for (const Function& p : f.protos) write_function(s, p);
  s.word(f.code_count.value_or(static_cast<std::uint32_t>(f.code.size())));
  for (const std::uint32_t w : f.code) s.word(w);
}

inline std::vector<std::uint8_t> write(const Function& main, const Header& h = {}) {
  Sink s{h.big_endian, {}};
  s.header(h.signature, h.version, h.order_flag ? *h.order_flag : (h.big_endian ? 0 : 1), h.sizes, h.test_number);
  write_function(s, main);
  return std::move(s.out);
}

inline std::vector<std::uint8_t> write_big_endian(const Function& main) {
  Header h;
  h.big_endian = true;
  return write(main, h);
}

}  // namespace rw_lua::test_support::chunk50
