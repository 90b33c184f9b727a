// Precompiled 4.0 chunks for the script reader tests, assembled from calls:
// global calls with a table or plain arguments, method calls on a global
// table, a call of an undefined global (a run-time error) and an endless
// loop.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/chunk40_writer.hpp"

namespace sound_test {

namespace c40 = rw_lua::test_support::chunk40;

// A value a chunk pushes: a number, a string or a table of pairs.
struct LuaArg {
  enum class Kind { Number, String, Table } kind = Kind::Number;
  double number = 0;
  std::string text;
  std::vector<std::pair<LuaArg, LuaArg>> pairs;

  LuaArg(double x) : number(x) {}
  LuaArg(int x) : number(x) {}
  LuaArg(const char* s) : kind(Kind::String), text(s) {}
  LuaArg(std::string s) : kind(Kind::String), text(std::move(s)) {}
  static LuaArg table(std::vector<std::pair<LuaArg, LuaArg>> pairs) {
    LuaArg t(0);
    t.kind = Kind::Table;
    t.pairs = std::move(pairs);
    return t;
  }
};

class ChunkBuilder {
 public:
  ChunkBuilder() { f_.max_stack = 64; }

  // name(args...)
  ChunkBuilder& call(const std::string& name, const std::vector<LuaArg>& args) {
    code(c40::iu(c40::GETGLOBAL, str(name)));
    for (const LuaArg& a : args) push(a);
    code(c40::iab(c40::CALL, 0, 0));
    return *this;
  }
  // object:method(args...)
  ChunkBuilder& method(const std::string& object, const std::string& method, const std::vector<LuaArg>& args) {
    code(c40::iu(c40::GETGLOBAL, str(object)));
    code(c40::iu(c40::PUSHSELF, str(method)));
    for (const LuaArg& a : args) push(a);
    code(c40::iab(c40::CALL, 0, 0));
    return *this;
  }
  // A call of a global that holds nothing: "attempt to call a nil value".
  ChunkBuilder& fail() { return call("NoSuchFunction", {}); }
  ChunkBuilder& loop_forever() {
    code(c40::is(c40::JMP, -1));
    return *this;
  }
  std::vector<std::uint8_t> bytes() const {
    c40::Function f = f_;
    f.code.push_back(c40::iu(c40::END));
    return c40::write(f);
  }

 private:
  void code(std::uint32_t word) { f_.code.push_back(word); }
  std::uint32_t str(const std::string& s) {
    for (std::size_t i = 0; i < f_.strings.size(); ++i)
      if (f_.strings[i].bytes == s) return static_cast<std::uint32_t>(i);
    f_.strings.emplace_back(s);
    return static_cast<std::uint32_t>(f_.strings.size() - 1);
  }
  void push(const LuaArg& a) {
    switch (a.kind) {
      case LuaArg::Kind::Number:
        if (a.number == std::trunc(a.number) && std::fabs(a.number) < 1e6) {
          code(c40::is(c40::PUSHINT, static_cast<std::int64_t>(a.number)));
        } else {
          f_.numbers.push_back(std::fabs(a.number));
          code(c40::iu(a.number < 0 ? c40::PUSHNEGNUM : c40::PUSHNUM, static_cast<std::uint32_t>(f_.numbers.size() - 1)));
        }
        break;
      case LuaArg::Kind::String: code(c40::iu(c40::PUSHSTRING, str(a.text))); break;
      case LuaArg::Kind::Table:
        code(c40::iu(c40::CREATETABLE, static_cast<std::uint32_t>(a.pairs.size())));
        for (const auto& [k, v] : a.pairs) {
          push(k);
          push(v);
          code(c40::iu(c40::SETMAP, 1));
        }
        break;
    }
  }
  c40::Function f_;
};

}  // namespace sound_test
