// The register executor of precompiled Lua 5.0 functions. Indexing,
// arithmetic, comparison, concatenation and calls go through the 5.x tree
// interpreter's operations and metatable events, so values behave the same
// in 5.0 bytecode as in 5.x text. Globals are read from the closure's
// environment first, then from the state's globals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "rw/lua/error.hpp"
#include "rw/lua/lua50/load.hpp"
#include "rw/lua/value.hpp"
#include "rw/lua/vm.hpp"

namespace rw_lua::bcexec50 {

// Instruction fields: OP bits 0-5, C 6-14, B 15-23, A 24-31; Bx 6-23 and
// sBx = Bx - kSignedBias.
inline constexpr std::int64_t kSignedBias = 131071;
inline std::uint32_t op_of(std::uint32_t i) { return i & 63u; }
inline std::uint32_t a_of(std::uint32_t i) { return i >> 24; }
inline std::uint32_t b_of(std::uint32_t i) { return (i >> 15) & 511u; }
inline std::uint32_t c_of(std::uint32_t i) { return (i >> 6) & 511u; }
inline std::uint32_t bx_of(std::uint32_t i) { return (i >> 6) & 0x3FFFFu; }
inline std::int64_t sbx_of(std::uint32_t i) { return static_cast<std::int64_t>(bx_of(i)) - kSignedBias; }

// The opcodes by number; 35 to 63 are invalid.
enum Op : std::uint32_t {
  MOVE, LOADK, LOADBOOL, LOADNIL, GETUPVAL, GETGLOBAL, GETTABLE, SETGLOBAL, SETUPVAL, SETTABLE, NEWTABLE, SELF,
  ADD, SUB, MUL, DIV, POW, UNM, NOT, CONCAT, JMP, EQ, LT, LE, TEST, CALL, TAILCALL, RETURN, FORLOOP, TFORLOOP,
  TFORPREP, SETLIST, SETLISTO, CLOSE, CLOSURE,
};
inline constexpr std::uint32_t kLastOp = CLOSURE;

// RK operands at or above this name constant (x - kRkConstant).
inline constexpr std::uint32_t kRkConstant = 250;
// Registers a frame has beyond the prototype's declared need.
inline constexpr std::size_t kRegisterHeadroom = 1024;
// Results one call may leave in the registers beyond that: as many as the
// libraries' unpack gives. More fail with "stack overflow".
inline constexpr std::size_t kMaxCallResults = 1'000'000;
// List items one SETLIST batch stores: batch keys start at a multiple of it.
inline constexpr std::uint32_t kListBatch = 32;

// A captured variable, shared by the closures that captured it and, while
// its register is open, by the frame that owns the register.
class Cell final : public value::Collectable {
 public:
  explicit Cell(Value v) : value(std::move(v)) {}
  Value value;

  void each_ref(value::RefSink& sink) const override;
  void clear_refs() override;
};
void destroy(Cell* c) noexcept;
using CellRef = Rc<Cell>;

// The function value of a 5.0 prototype.
class Closure50 final : public LuaFn {
 public:
  Closure50(std::shared_ptr<const bc50::Proto50> proto, Rc<Table> env, std::vector<CellRef> upvalues);

  // Checks the call depth, keeps a call-stack record while `run` executes
  // and gives an error that leaves it the call stack as its traceback.
  LuaResult<std::vector<Value>> call(State& state, std::span<const Value> args) override;
  // "<lua function @LINE>" with the line the function is defined on.
  std::string describe() const override;
  bool raw_values() const override { return true; }
  void each_ref(value::RefSink& sink) const override;
  void clear_refs() override;

  const bc50::Proto50& proto() const { return *proto_; }
  const std::shared_ptr<const bc50::Proto50>& shared_proto() const { return proto_; }
  const Rc<Table>& env() const { return env_; }
  const std::vector<CellRef>& upvalues() const { return upvalues_; }
  const LStr& source() const { return source_; }

 private:
  std::shared_ptr<const bc50::Proto50> proto_;
  Rc<Table> env_;
  std::vector<CellRef> upvalues_;
  LStr source_;
};

// A new function value over `proto`, tracked by the state.
Value closure(State& state, std::shared_ptr<const bc50::Proto50> proto, Rc<Table> env,
              std::vector<CellRef> upvalues = {});

// One invocation's registers, captured registers and positions.
class Frame {
 public:
  Frame(const bc50::Proto50& proto, std::vector<CellRef> upvalues);

  std::vector<Value> registers;
  std::vector<CellRef> upvalues;
  // Registers captured by closures made in this invocation and not closed.
  std::map<std::size_t, CellRef> open;
  std::size_t top = 0;
  std::size_t default_top = 0;
  std::size_t pc = 0;

  // Register r through its open cell; Nil outside the registers.
  Value get(std::size_t r) const;
  void set(std::size_t r, Value v);
  // Makes registers [0, end) exist, growing the vector up to the call
  // result limit; beyond it "stack overflow".
  LuaStatus reserve(std::size_t end);
  // The register's open cell, made on first capture.
  CellRef capture(std::size_t r);
  // Closes the open cells of every register at or above `from`: each
  // register takes its cell's value and the cell stays with the closures.
  void close(std::size_t from);
  // pc += offset; a target outside the code is "bad jump in bytecode".
  LuaStatus jump(std::int64_t offset, std::size_t code_size);
  // The JMP that must follow a test (EQ, LT, LE, TEST, TFORLOOP).
  LuaStatus jump_over_test(const std::vector<std::uint32_t>& code);

 private:
  std::size_t limit_ = 0;
};

// R(x) below kRkConstant, else constant x - kRkConstant (Nil when missing).
Value rk(const Frame& frame, const std::vector<Value>& constants, std::uint32_t x);
// The environment's raw value when not nil, else the state's global with
// its metatable events.
LuaResult<Value> get_global(State& state, const Table& env, const Value& key);
// Executes one invocation of a closure (without the call-depth check).
LuaResult<std::vector<Value>> run(State& state, const Closure50& closure, std::span<const Value> args);
// A run-time error with only a message.
LuaError rt(std::string message);

}  // namespace rw_lua::bcexec50
