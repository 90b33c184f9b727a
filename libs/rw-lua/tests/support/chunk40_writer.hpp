// Writes precompiled Lua 4.0 chunks for tests, in either byte order, from
// the chunk layout: a 13-byte header, a test number, then one function
// record (source, line defined, parameters, vararg flag, stack size,
// locals, line info, string constants, number constants, nested functions,
// code). Every header byte can be overridden to build refusals.
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rw_lua::test_support::chunk40 {

// Opcode numbers of the 4.0 instruction set.
enum Op : std::uint32_t {
  END, RETURN, CALL, TAILCALL, PUSHNIL, POP, PUSHINT, PUSHSTRING, PUSHNUM, PUSHNEGNUM, PUSHUPVALUE, GETLOCAL,
  GETGLOBAL, GETTABLE, GETDOTTED, GETINDEXED, PUSHSELF, CREATETABLE, SETLOCAL, SETGLOBAL, SETTABLE, SETLIST,
  SETMAP, ADD, ADDI, SUB, MULT, DIV, POW, CONCAT, MINUS, NOT, JMPNE, JMPEQ, JMPLT, JMPLE, JMPGT, JMPGE, JMPT,
  JMPF, JMPONT, JMPONF, JMP, PUSHNILJMP, FORPREP, FORLOOP, LFORPREP, LFORLOOP, CLOSURE,
};

// Instruction words: OP in bits 0-5, U in 6-31 (S = U - (2^25 - 1)),
// B in 6-14 and A in 15-31.
inline std::uint32_t iu(std::uint32_t op, std::uint32_t u = 0) { return op | (u << 6); }
inline std::uint32_t is(std::uint32_t op, std::int64_t s) {
  return op | (static_cast<std::uint32_t>(s + 33554431) << 6);
}
inline std::uint32_t iab(std::uint32_t op, std::uint32_t a, std::uint32_t b) { return op | (b << 6) | (a << 15); }

// A string field: absent, or bytes written with or without a final zero.
struct Str {
  std::optional<std::string> bytes;
  bool zero_end = true;
  Str() = default;
  Str(const char* s) : bytes(s) {}
  Str(std::string s, bool zero = true) : bytes(std::move(s)), zero_end(zero) {}
  static Str absent() { return Str(); }
};

struct Local {
  Str name;
  std::int32_t start_pc = 0;
  std::int32_t end_pc = 0;
};

struct Function {
  Str source = "=test";
  std::int32_t line_defined = 0;
  std::int32_t num_params = 0;
  bool vararg = false;
  std::int32_t max_stack = 16;
  std::vector<Local> locals;
  std::vector<std::int32_t> lines;  // written as they stand
  std::vector<Str> strings;
  std::vector<double> numbers;
  std::vector<Function> protos;
  std::vector<std::uint32_t> code;
};

struct Header {
  std::uint8_t signature[4] = {0x1B, 'L', 'u', 'a'};
  std::uint8_t version = 0x40;
  bool big_endian = false;
  std::uint8_t order_flag_big = 0;  // the flag written for big-endian chunks
  std::uint8_t sizes[7] = {4, 4, 4, 32, 6, 9, 8};
  double test_number = 314159265.358979;
};

// The compressed line form a 4.0 compiler stores: a pc mark whenever the
// line grows, preceded by -(skipped lines) when it grows by more than one,
// and the end mark 2147483647.
inline std::vector<std::int32_t> compress_lines(const std::vector<std::int32_t>& per_instruction) {
  std::vector<std::int32_t> out;
  std::int32_t last = 0;
  for (std::size_t pc = 0; pc < per_instruction.size(); ++pc) {
    const std::int32_t line = per_instruction[pc];
    if (line > last) {
      if (line > last + 1) out.push_back(-(line - (last + 1)));
      out.push_back(static_cast<std::int32_t>(pc));
      last = line;
    }
  }
  out.push_back(2147483647);
  return out;
}

// Chunk fields in a chosen byte order, appended to `out`.
struct Sink {
  bool big_endian = false;
  std::vector<std::uint8_t> out;

  void word(std::uint32_t v) {
    for (int k = 0; k < 4; ++k) {
      const int shift = big_endian ? 24 - 8 * k : 8 * k;
      out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
  }
  void number(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    for (int k = 0; k < 8; ++k) {
      const int shift = big_endian ? 56 - 8 * k : 8 * k;
      out.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
  }
  void string(const Str& s) {
    if (!s.bytes) {
      word(0);
      return;
    }
    word(static_cast<std::uint32_t>(s.bytes->size() + (s.zero_end ? 1 : 0)));
    for (const char c : *s.bytes) out.push_back(static_cast<std::uint8_t>(c));
    if (s.zero_end) out.push_back(0);
  }
  void count(std::size_t n) { word(static_cast<std::uint32_t>(n)); }
  void local(const Local& l) {
    string(l.name);
    word(static_cast<std::uint32_t>(l.start_pc));
    word(static_cast<std::uint32_t>(l.end_pc));
  }
  // The header both versions open with: signature, version, byte-order
  // flag, the size bytes, then the test number.
  void header(const std::uint8_t (&signature)[4], std::uint8_t version, std::uint8_t order_flag,
              std::span<const std::uint8_t> sizes, double test_number) {
    out.insert(out.end(), signature, signature + 4);
    out.push_back(version);
    out.push_back(order_flag);
    out.insert(out.end(), sizes.begin(), sizes.end());
    number(test_number);
  }
};

inline void write_function(Sink& s, const Function& f) {
  s.string(f.source);
  s.word(static_cast<std::uint32_t>(f.line_defined));
  s.word(static_cast<std::uint32_t>(f.num_params));
  s.out.push_back(f.vararg ? 1 : 0);
  s.word(static_cast<std::uint32_t>(f.max_stack));
  s.count(f.locals.size());
  for (const Local& l : f.locals) s.local(l);
  s.count(f.lines.size());
  for (const std::int32_t l : f.lines) s.word(static_cast<std::uint32_t>(l));
  s.count(f.strings.size());
  for (const Str& str : f.strings) s.string(str);
  s.count(f.numbers.size());
  for (const double x : f.numbers) s.number(x);
  s.count(f.protos.size());
  for (const Function& p : f.protos) write_function(s, p);
  s.count(f.code.size());
  for (const std::uint32_t w : f.code) s.word(w);
}

inline std::vector<std::uint8_t> write(const Function& main, const Header& h = {}) {
  Sink s{h.big_endian, {}};
  s.header(h.signature, h.version, h.big_endian ? h.order_flag_big : 1, h.sizes, h.test_number);
  write_function(s, main);
  return std::move(s.out);
}

}  // namespace rw_lua::test_support::chunk40
