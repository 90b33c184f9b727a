// The classic syntax tree. Every variable is resolved by the parser into a
// local slot, a global name or an upvalue index, so the interpreter never
// looks names up in scopes. Function nodes are shared between the tree and
// every closure made from them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rw/lua/core/tree.hpp"
#include "rw/lua/value.hpp"

namespace rw_lua::ast {

enum class BinOp : std::uint8_t { Add, Sub, Mul, Div, Pow, Concat, Eq, Ne, Lt, Gt, Le, Ge };
enum class UnOp : std::uint8_t { Neg, Not };

// Names and literals are shared immutable byte strings.
struct VarRef {
  enum class Kind : std::uint8_t { Local, Global, Upvalue };
  Kind kind = Kind::Global;
  std::uint32_t index = 0;  // slot (Local) or upvalue index (Upvalue)
  LStr name;                // Global

  static VarRef local(std::uint32_t slot) { return {Kind::Local, slot, {}}; }
  static VarRef global(LStr name) { return {Kind::Global, 0, std::move(name)}; }
  static VarRef upvalue(std::uint32_t i) { return {Kind::Upvalue, i, {}}; }
};

struct Upvalue {
  LStr name;
  VarRef origin;  // where the value is taken, seen from the enclosing function
};

struct FunctionProto;
struct Expr;
struct Stat;

struct Block {
  std::vector<Stat> stats;
  std::vector<std::uint32_t> lines;  // line of each statement's first token
};

struct Field {
  enum class Kind : std::uint8_t { Positional, Named, Keyed };
  Kind kind = Kind::Positional;
  LStr name;                   // Named
  std::unique_ptr<Expr> key;   // Keyed
  std::unique_ptr<Expr> value;
};

struct Expr {
  enum class Kind : std::uint8_t {
    Nil, Number, Str, Vararg, Var, Upval, Index, Function, Table, Call, MethodCall, And, Or, Binary, Unary
  };
  Kind kind = Kind::Nil;
  std::uint8_t op = 0;  // BinOp or UnOp
  double number = 0;
  LStr str;  // Str literal; MethodCall method name
  VarRef var;  // Var, Upval
  // Index: object, key. Call: callee. MethodCall: object. And, Or, Binary:
  // left, right. Unary: operand.
  std::unique_ptr<Expr> a;
  std::unique_ptr<Expr> b;
  std::vector<Expr> args;  // Call, MethodCall
  std::vector<Field> fields;  // Table
  std::shared_ptr<const FunctionProto> func;  // Function

  BinOp binop() const { return static_cast<BinOp>(op); }
  UnOp unop() const { return static_cast<UnOp>(op); }

  Expr();
  Expr(Expr&&) noexcept;
  Expr& operator=(Expr&&) noexcept;
  ~Expr();
};

// Defined once Expr is complete.
inline Expr::Expr() = default;
inline Expr::Expr(Expr&&) noexcept = default;
inline Expr& Expr::operator=(Expr&&) noexcept = default;
inline Expr::~Expr() { tree::release_chain(a); }

// One `if` or `elseif` clause.
struct Clause {
  Expr cond;
  Block body;
};

struct Stat {
  enum class Kind : std::uint8_t {
    Call, Assign, Do, While, Repeat, If, NumericFor, GenericFor, Function, Local, Return, Break
  };
  Kind kind = Kind::Break;
  // Call: the call in exprs[0]. Assign: targets, exprs = values.
  // While, Repeat: exprs[0] = condition. NumericFor: exprs = start, limit
  // and optional step. GenericFor, Local, Return: exprs = values.
  // Function: targets[0] = where the function is stored.
  std::vector<Expr> targets;
  std::vector<Expr> exprs;
  std::vector<LStr> names;  // Local, GenericFor; NumericFor: the variable
  Block body;               // Do, While, Repeat, NumericFor, GenericFor
  std::vector<Clause> clauses;                  // If
  std::optional<Block> else_body;               // If
  std::shared_ptr<const FunctionProto> func;    // Function
};

struct FunctionProto {
  std::vector<LStr> params;  // "self" first for a method; "arg" not listed
  Block body;
  std::vector<Upvalue> upvalues;
  LStr name;    // "main", the statement's last name, or "function@LINE"
  LStr source;  // chunk name
  std::uint32_t line = 0;
  bool is_vararg = false;
};

struct Chunk {
  std::string name;
  std::shared_ptr<const FunctionProto> main;
};

}  // namespace rw_lua::ast
