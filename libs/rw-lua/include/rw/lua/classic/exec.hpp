// The stack executor of precompiled Lua 4.0 functions. It borrows the
// classic interpreter's operators, indexing and calls, so tag methods and
// coercions behave as in classic text; globals are read and written raw.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "rw/lua/classic/load.hpp"
#include "rw/lua/error.hpp"
#include "rw/lua/value.hpp"
#include "rw/lua/vm.hpp"

namespace rw_lua::bcexec {

// Values a frame may push beyond the prototype's declared stack size.
inline constexpr std::uint64_t kStackHeadroom = 4096;

// Instruction fields: OP bits 0-5, U (and S = U - kSignedBias) bits 6-31,
// B bits 6-14, A bits 15-31.
inline constexpr std::int64_t kSignedBias = 33554431;
inline std::uint32_t op_of(std::uint32_t i) { return i & 63u; }
inline std::uint32_t u_of(std::uint32_t i) { return i >> 6; }
inline std::int64_t s_of(std::uint32_t i) { return static_cast<std::int64_t>(i >> 6) - kSignedBias; }
inline std::uint32_t b_of(std::uint32_t i) { return (i >> 6) & 511u; }
inline std::uint32_t a_of(std::uint32_t i) { return i >> 15; }

// The opcodes by number; 49 to 63 are invalid.
enum Op : std::uint32_t {
  END, RETURN, CALL, TAILCALL, PUSHNIL, POP, PUSHINT, PUSHSTRING, PUSHNUM, PUSHNEGNUM, PUSHUPVALUE, GETLOCAL,
  GETGLOBAL, GETTABLE, GETDOTTED, GETINDEXED, PUSHSELF, CREATETABLE, SETLOCAL, SETGLOBAL, SETTABLE, SETLIST,
  SETMAP, ADD, ADDI, SUB, MULT, DIV, POW, CONCAT, MINUS, NOT, JMPNE, JMPEQ, JMPLT, JMPLE, JMPGT, JMPGE, JMPT,
  JMPF, JMPONT, JMPONF, JMP, PUSHNILJMP, FORPREP, FORLOOP, LFORPREP, LFORLOOP, CLOSURE,
};

// List items one SETLIST batch stores: batch A starts at key A * 62 + 1.
inline constexpr std::int64_t kListBatch = 62;

// One invocation of a closure (without the call-depth check).
LuaResult<std::vector<Value>> run(State& state, const bytecode::BcClosure& closure, std::span<const Value> args);

// The name of global k (empty when out of range) and string constant k as
// a value (Nil when out of range).
Value global_key(const bytecode::BcProto& proto, std::size_t k);
Value const_string(const bytecode::BcProto& proto, std::size_t k);

// A Number, or a string that reads wholly as one.
std::optional<double> number_of(const Value& v);

// The classic "<" as a truth value.
LuaResult<bool> less_than(State& state, const Value& a, const Value& b);

}  // namespace rw_lua::bcexec
