// Tokens and syntax tree of the WGSL front end. Internal to the wgsl module.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rw_gpu::wgsl::detail {

struct Loc {
  std::uint32_t line = 1;
  std::uint32_t col = 1;
};

// Failure inside the front end; caught at the module's boundary and turned
// into an rw_core::Error carrying "line:col: message".
struct CompileFailure {
  Loc loc;
  std::string message;
  bool unsupported = false;
};
[[noreturn]] void fail(Loc loc, std::string message);
[[noreturn]] void unsupported(Loc loc, std::string message);

enum class Tok : std::uint8_t { Ident, Int, Float, Punct, TemplateStart, TemplateEnd, End };

struct Token {
  Tok kind = Tok::End;
  std::string_view text;
  Loc loc;
};

// Splits the text into tokens and marks the '<' '>' pairs that delimit
// template lists.
std::vector<Token> tokenize(std::string_view text);

struct Expr;
struct Stmt;
using ExprPtr = std::unique_ptr<Expr>;
using StmtPtr = std::unique_ptr<Stmt>;

struct Expr {
  enum Kind : std::uint8_t { Ident, IntLit, FloatLit, BoolLit, Unary, Binary, Call, Index, Member };
  Kind kind = Ident;
  Loc loc;
  std::string name;             // identifier, operator, member or literal text
  std::vector<ExprPtr> targs;   // template arguments of an identifier or callee
  std::vector<ExprPtr> args;    // operands or call arguments
  bool has_targs = false;
  int height = 1;               // of the tree below, this node included
};

struct Attr {
  Loc loc;
  std::string name;
  std::vector<ExprPtr> args;
};

struct SwitchCase {
  Loc loc;
  std::vector<ExprPtr> selectors;  // a null entry stands for `default`
  std::vector<StmtPtr> body;
};

struct Stmt {
  enum Kind : std::uint8_t {
    Block, Var, Let, Const, Assign, Increment, Decrement, If, For, While, Loop, Switch,
    Break, BreakIf, Continue, Return, Discard, CallStmt, Phony, ConstAssert
  };
  Kind kind = Block;
  Loc loc;
  std::vector<Attr> attrs;  // statement attributes
  std::string name;  // declared name; operator of an assignment ("=", "+=", ...)
  ExprPtr type;      // declared type
  ExprPtr a, b;      // initializer / condition / lhs / rhs / value
  std::vector<ExprPtr> var_targs;
  std::vector<StmtPtr> body;        // block, if-true, loop body
  std::vector<StmtPtr> else_body;   // else branch
  std::vector<StmtPtr> continuing; // loop continuing block
  StmtPtr init, update;              // for
  std::vector<SwitchCase> cases;
};

struct Param {
  Loc loc;
  std::string name;
  ExprPtr type;
  std::vector<Attr> attrs;
};

struct Decl {
  enum Kind : std::uint8_t { Struct, Var, Const, Override, Fn, Alias, ConstAssert };
  Kind kind = Const;
  Loc loc;
  std::string name;
  std::vector<Attr> attrs;
  ExprPtr type;
  ExprPtr init;
  std::vector<ExprPtr> var_targs;
  std::vector<Param> members;  // struct members or function parameters
  ExprPtr ret_type;
  std::vector<Attr> ret_attrs;
  std::vector<StmtPtr> body;
};

// A `diagnostic(severity, rule)` directive or attribute.
struct Diagnostic {
  Loc loc;
  std::string severity, rule;
};

struct Module {
  std::vector<Decl> decls;
  std::vector<Diagnostic> diagnostics;  // module-wide filters
  std::vector<std::pair<Loc, std::string>> enables;  // `enable` extensions
};

Module parse(std::string_view text);

// Nesting bound of expressions and statements in outside text.
inline constexpr int kMaxDepth = 96;
// Height bound of an expression tree (operator chains such as `a + b + c`
// grow it without nesting).
inline constexpr int kMaxExprHeight = kMaxDepth * 2;

// Whether the calling thread's stack is nearly used up. The parser and the
// checker refuse to nest deeper then, so that a text nested beyond what the
// thread's stack holds fails with a depth error instead of overflowing it.
bool stack_low();
// Largest text the front end accepts.
inline constexpr std::size_t kMaxText = 16u << 20;

}  // namespace rw_gpu::wgsl::detail
