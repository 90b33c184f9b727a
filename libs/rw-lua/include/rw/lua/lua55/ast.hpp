// The syntax tree of the 5.x dialects (5.0 text in mode 1, 5.5 text in
// mode 2). Names are plain text: the interpreter resolves them at run time.
// Names and literals are shared strings, one per distinct name of a chunk.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rw/lua/core/tree.hpp"
#include "rw/lua/value.hpp"

namespace rw_lua::ast55 {

enum class BinOp : std::uint8_t {
  Add, Sub, Mul, Div, IDiv, Mod, Pow, Concat, Eq, Ne, Lt, Le, Gt, Ge, And, Or, BAnd, BOr, BXor, Shl, Shr,
};
enum class UnOp : std::uint8_t { Neg, Not, Len, BNot };
enum class Attr : std::uint8_t { Plain = 0, Const = 1, Close = 2 };

struct Func;
struct Stat;
struct Field;

struct Expr {
  enum class Kind : std::uint8_t {
    Nil = 0, True = 1, False = 2, Integer = 3, Number = 4, Str = 5, Vararg = 6, Name = 7,
    Index = 9, Call = 10, MethodCall = 11, Function = 12, Binary = 13, Unary = 14, Table = 15, Paren = 16,
  };
  Kind kind = Kind::Nil;
  std::uint8_t op = 0;     // BinOp or UnOp
  std::uint32_t line = 0;  // Call, MethodCall, Binary, Unary
  std::int64_t integer = 0;
  double number = 0;
  LStr str;  // Str bytes, Name, MethodCall method
  // Index: object, key. Call: callee. MethodCall: object and a Name of the
  // method (the callee named in messages). Binary: left, right. Unary,
  // Paren: operand.
  std::unique_ptr<Expr> a;
  std::unique_ptr<Expr> b;
  std::vector<Expr> args;     // Call, MethodCall
  std::vector<Field> fields;  // Table
  std::shared_ptr<Func> func;  // Function

  BinOp binop() const { return static_cast<BinOp>(op); }
  UnOp unop() const { return static_cast<UnOp>(op); }

  Expr();
  Expr(Expr&&) noexcept;
  Expr& operator=(Expr&&) noexcept;
  ~Expr();
};

struct Field {
  bool keyed = false;
  Expr key;  // Keyed only
  Expr value;
};

// Defined once Field is complete.
inline Expr::Expr() = default;
inline Expr::Expr(Expr&&) noexcept = default;
inline Expr& Expr::operator=(Expr&&) noexcept = default;
inline Expr::~Expr() { tree::release_chain(a); }

using Block = std::vector<Stat>;

struct Stat {
  enum class Kind : std::uint8_t {
    Call = 0, Assign, Local, LocalFunction, Do, While, Repeat, If, NumericFor, GenericFor, Return, Break, Goto,
    Label, Global,
  };
  Kind kind = Kind::Break;
  // The line the interpreter shows while the statement runs, taken from its
  // first expression that carries one; 0 when none does.
  std::uint32_t line = 0;
  // Call: the call. Assign: targets. While, Repeat: the condition.
  // NumericFor: start, limit and the step when there is one.
  std::vector<Expr> targets;
  // Assign, Local, Global, Return: values. GenericFor: the expressions.
  std::vector<Expr> values;
  // Local: names with attributes. GenericFor, Global: names. NumericFor:
  // the control variable.
  std::vector<std::pair<LStr, Attr>> names;
  LStr name;  // LocalFunction, Goto, Label
  std::shared_ptr<Func> func;  // LocalFunction
  Block body;                  // Do, While, Repeat, NumericFor, GenericFor
  std::vector<std::pair<Expr, Block>> clauses;  // If
  std::optional<Block> else_body;               // If
};

struct Func {
  LStr name;
  std::vector<LStr> params;
  Block body;
  bool is_vararg = false;
  std::optional<LStr> vararg_name;
  LStr source;
  std::uint32_t line = 0;
};

struct Chunk {
  std::string name;
  std::shared_ptr<Func> main;
};

}  // namespace rw_lua::ast55
