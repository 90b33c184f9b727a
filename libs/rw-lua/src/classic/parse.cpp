#include "rw/lua/classic/parse.hpp"


#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/text_util.hpp"
#include "rw/core/result.hpp"
#include "rw/core/text.hpp"
#include "rw/lua/classic/lex.hpp"

namespace rw_lua::parse {

namespace {

using ast::Block;
using ast::Expr;
using ast::Field;
using ast::Stat;
using ast::VarRef;
using lex::Lexed;
using lex::Tok;
using lex::Token;

template <class T>
using R = LuaResult<T>;

struct FuncState {
  // The names each open scope declared, innermost last.
  std::vector<std::vector<std::string>> scopes;
  // The slots of the active locals by name, the latest declaration last.
  std::unordered_map<std::string, std::vector<std::uint32_t>> slots;
  std::vector<std::pair<std::string, VarRef>> upvalues;
  std::string name;
  std::uint32_t active = 0;

  // The slot of the innermost active local of that name.
  std::optional<std::uint32_t> find(const std::string& n) const {
    auto it = slots.find(n);
    if (it == slots.end()) return std::nullopt;
    return it->second.back();
  }
  void declare(std::string n) {
    slots[n].push_back(active++);
    scopes.back().push_back(std::move(n));
  }
  void close_scope() {
    const auto n = static_cast<std::uint32_t>(scopes.back().size());
    active = active >= n ? active - n : 0;
    for (const std::string& local : scopes.back()) {
      auto it = slots.find(local);
      it->second.pop_back();
      if (it->second.empty()) slots.erase(it);
    }
    scopes.pop_back();
  }
};

Expr make(Expr::Kind k) {
  Expr e;
  e.kind = k;
  return e;
}


std::unique_ptr<Expr> boxed(Expr e) { return std::make_unique<Expr>(std::move(e)); }

bool is_block_end(Tok k) {
  return k == Tok::Else || k == Tok::Elseif || k == Tok::End || k == Tok::Until || k == Tok::Eof;
}

// Binary operator levels of the classic grammar; 0 for other tokens.
int level_of(Tok k) {
  switch (k) {
    case Tok::And: case Tok::Or: return 1;
    case Tok::Eq: case Tok::Ne: case Tok::Lt: case Tok::Gt: case Tok::Le: case Tok::Ge: return 2;
    case Tok::Concat: return 3;
    case Tok::Plus: case Tok::Minus: return 4;
    case Tok::Star: case Tok::Slash: return 5;
    default: return 0;
  }
}

ast::BinOp binop_of(Tok k) {
  switch (k) {
    case Tok::Plus: return ast::BinOp::Add;
    case Tok::Minus: return ast::BinOp::Sub;
    case Tok::Star: return ast::BinOp::Mul;
    case Tok::Slash: return ast::BinOp::Div;
    case Tok::Concat: return ast::BinOp::Concat;
    case Tok::Eq: return ast::BinOp::Eq;
    case Tok::Ne: return ast::BinOp::Ne;
    case Tok::Lt: return ast::BinOp::Lt;
    case Tok::Gt: return ast::BinOp::Gt;
    case Tok::Le: return ast::BinOp::Le;
    default: return ast::BinOp::Ge;
  }
}

class Parser {
 public:
  Parser(std::string_view chunk, std::vector<Lexed> toks)
      : toks_(std::move(toks)), chunk_(chunk), source_(value::lstr(chunk)) {}

  R<ast::Chunk> run();

 private:
  // Holds nesting levels taken by one grammar function; gives them back.
  class Levels {
   public:
    explicit Levels(Parser& p) : p_(p) {}
    Levels(const Levels&) = delete;
    Levels& operator=(const Levels&) = delete;
    ~Levels() { p_.depth_ -= n_; }
    LuaStatus add() {
      ++n_;
      if (++p_.depth_ > kMaxSyntaxLevels) return p_.err("chunk has too many syntax levels");
      return {};
    }

   private:
    Parser& p_;
    unsigned n_ = 0;
  };

  const Lexed& cur() const { return pos_ < toks_.size() ? toks_[pos_] : toks_.back(); }
  Tok kind() const { return cur().token.kind; }
  std::uint32_t line() const { return cur().line; }
  const Lexed& peek() const { return pos_ + 1 < toks_.size() ? toks_[pos_ + 1] : toks_.back(); }
  void advance() {
    if (pos_ + 1 < toks_.size()) ++pos_;
  }
  bool accept(Tok k) {
    if (kind() != k) return false;
    advance();
    return true;
  }

  std::string tail() const {
    return rw_core::cat(";\n  last token read: `", cur().token.spelling(), "' at line ", line(), " in ", chunk_);
  }
  LuaError err(std::string_view msg) const { return LuaError::syntax(rw_core::cat(msg, tail())); }
  LuaError err_at(std::string_view msg, std::string_view token, std::uint32_t at) const {
    return LuaError::syntax(rw_core::cat(msg, ";\n  last token read: `", token, "' at line ", at, " in ", chunk_));
  }
  LuaError err_expected(std::string_view what, std::string_view opener = {}, std::uint32_t opener_line = 0) const {
    std::string m = what.starts_with('<') ? rw_core::cat(what, " expected") : rw_core::cat("`", what, "' expected");
    if (!opener.empty()) m += rw_core::cat(" (to close `", opener, "' at line ", opener_line, ")");
    return err(m);
  }
  LuaStatus expect(Tok k) {
    if (accept(k)) return {};
    return err_expected(Token(k).spelling());
  }
  LuaStatus expect_close(Tok k, std::string_view opener, std::uint32_t opener_line) {
    if (accept(k)) return {};
    return err_expected(Token(k).spelling(), opener, opener_line);
  }
  R<std::string> expect_name() {
    if (kind() != Tok::Name) return err_expected("<name>");
    std::string n = cur().token.text;
    advance();
    return n;
  }

  // One shared string per distinct name or literal of the chunk.
  LStr intern(std::string_view bytes) {
    auto [it, inserted] = interned_.try_emplace(std::string(bytes));
    if (inserted) it->second = value::lstr(bytes);
    return it->second;
  }
  Expr str_expr(std::string_view bytes) {
    Expr e = make(Expr::Kind::Str);
    e.str = intern(bytes);
    return e;
  }

  FuncState& fs() { return funcs_.back(); }
  void enter_block() { fs().scopes.emplace_back(); }
  void leave_block() { fs().close_scope(); }
  void declare_local(std::string name) { fs().declare(std::move(name)); }

  R<VarRef> resolve_name(const std::string& name, std::uint32_t at);
  R<VarRef> resolve_upvalue(const std::string& name, std::uint32_t at);

  R<Block> block();
  R<Stat> statement();
  R<Stat> stat_if(std::uint32_t at);
  R<Stat> stat_for(std::uint32_t at);
  R<Stat> stat_function(std::uint32_t at);
  R<std::shared_ptr<const ast::FunctionProto>> function_body(std::optional<std::string> name, bool method,
                                                             std::uint32_t at);
  R<std::vector<Expr>> expr_list();
  R<Expr> expr() { return expr_binary(1); }
  R<Expr> expr_binary(int min);
  R<Expr> unary();
  R<Expr> power();
  R<Expr> simple();
  R<Expr> suffixed_expr();
  R<Expr> upval_ref(std::uint32_t name_line);
  // Applies call, index and method suffixes. `upval` selects the lines that
  // messages name after a "%" reference; `first_line` is the line of the
  // expression's first token; `paren_literal_line` is set when the
  // expression is a parenthesised nil, number or string.
  R<Expr> suffixes(Expr e, bool upval, std::uint32_t first_line, std::optional<std::uint32_t> paren_literal_line);
  R<std::vector<Expr>> call_args_after_colon(bool upval, std::uint32_t first_line);
  R<std::vector<Expr>> paren_args(std::uint32_t open_line, bool upval);
  R<Expr> table_constructor();

  std::vector<Lexed> toks_;
  std::size_t pos_ = 0;
  std::string_view chunk_;
  LStr source_;
  std::vector<FuncState> funcs_;
  unsigned depth_ = 0;
  std::unordered_map<std::string, LStr> interned_;
};

R<VarRef> Parser::resolve_name(const std::string& name, std::uint32_t at) {
  if (auto slot = fs().find(name)) return VarRef::local(*slot);
  for (std::size_t i = 0; i + 1 < funcs_.size(); ++i) {
    if (funcs_[i].find(name)) return err_at("cannot access a variable in outer scope", name, at);
  }
  return VarRef::global(intern(name));
}

R<VarRef> Parser::resolve_upvalue(const std::string& name, std::uint32_t at) {
  if (funcs_.size() == 1) {
    if (fs().find(name)) return err_at("upvalue must be global or local to immediately outer scope", name, at);
    return err_at("cannot access upvalue in main", name, at);
  }
  VarRef origin = VarRef::global(intern(name));
  if (auto slot = funcs_[funcs_.size() - 2].find(name)) {
    origin = VarRef::local(*slot);
  } else {
    for (std::size_t i = 0; i + 2 < funcs_.size(); ++i) {
      if (funcs_[i].find(name)) {
        return err_at(rw_core::cat("`", name, "' is not visible where `", fs().name, "' is defined"), name, at);
      }
    }
  }
  auto& ups = fs().upvalues;
  for (std::size_t i = 0; i < ups.size(); ++i) {
    if (ups[i].first == name) return VarRef::upvalue(static_cast<std::uint32_t>(i));
  }
  ups.emplace_back(name, std::move(origin));
  return VarRef::upvalue(static_cast<std::uint32_t>(ups.size() - 1));
}

R<Block> Parser::block() {
  Block b;
  while (!is_block_end(kind())) {
    const bool last = kind() == Tok::Return || kind() == Tok::Break;
    b.lines.push_back(line());
    RW_TRY_ASSIGN(Stat s, statement());
    b.stats.push_back(std::move(s));
    accept(Tok::Semi);
    if (last) break;
  }
  return b;
}

R<Stat> Parser::statement() {
  Levels levels(*this);
  RW_TRY(levels.add());
  const std::uint32_t at = line();
  Stat s;
  switch (kind()) {
    case Tok::Do: {
      advance();
      s.kind = Stat::Kind::Do;
      enter_block();
      RW_TRY_ASSIGN(s.body, block());
      leave_block();
      RW_TRY(expect_close(Tok::End, "do", at));
      return s;
    }
    case Tok::While: {
      advance();
      s.kind = Stat::Kind::While;
      RW_TRY_ASSIGN(Expr cond, expr());
      s.exprs.push_back(std::move(cond));
      RW_TRY(expect(Tok::Do));
      enter_block();
      RW_TRY_ASSIGN(s.body, block());
      leave_block();
      RW_TRY(expect_close(Tok::End, "while", at));
      return s;
    }
    case Tok::Repeat: {
      advance();
      s.kind = Stat::Kind::Repeat;
      enter_block();
      RW_TRY_ASSIGN(s.body, block());
      RW_TRY(expect_close(Tok::Until, "repeat", at));
      RW_TRY_ASSIGN(Expr cond, expr());
      leave_block();
      s.exprs.push_back(std::move(cond));
      return s;
    }
    case Tok::If: return stat_if(at);
    case Tok::For: return stat_for(at);
    case Tok::Function: return stat_function(at);
    case Tok::Local: {
      advance();
      s.kind = Stat::Kind::Local;
      std::vector<std::string> names;
      do {
        RW_TRY_ASSIGN(std::string n, expect_name());
        names.push_back(std::move(n));
      } while (accept(Tok::Comma));
      if (accept(Tok::Assign)) {
        RW_TRY_ASSIGN(s.exprs, expr_list());
      }
      for (auto& n : names) {
        s.names.push_back(intern(n));
        declare_local(std::move(n));
      }
      return s;
    }
    case Tok::Return: {
      advance();
      s.kind = Stat::Kind::Return;
      if (!is_block_end(kind()) && kind() != Tok::Semi) {
        RW_TRY_ASSIGN(s.exprs, expr_list());
      }
      return s;
    }
    case Tok::Break:
      advance();
      s.kind = Stat::Kind::Break;
      return s;
    default: break;
  }
  RW_TRY_ASSIGN(Expr first, suffixed_expr());
  if (kind() == Tok::Assign || kind() == Tok::Comma) {
    s.kind = Stat::Kind::Assign;
    s.targets.push_back(std::move(first));
    while (accept(Tok::Comma)) {
      RW_TRY_ASSIGN(Expr t, suffixed_expr());
      s.targets.push_back(std::move(t));
    }
    RW_TRY(expect(Tok::Assign));
    RW_TRY_ASSIGN(s.exprs, expr_list());
    for (const Expr& t : s.targets) {
      if (t.kind != Expr::Kind::Var && t.kind != Expr::Kind::Index) return err_at("syntax error", "", at);
    }
    return s;
  }
  if (first.kind != Expr::Kind::Call && first.kind != Expr::Kind::MethodCall) return err("syntax error");
  s.kind = Stat::Kind::Call;
  s.exprs.push_back(std::move(first));
  return s;
}

R<Stat> Parser::stat_if(std::uint32_t at) {
  Stat s;
  s.kind = Stat::Kind::If;
  advance();
  do {
    RW_TRY_ASSIGN(Expr cond, expr());
    RW_TRY(expect(Tok::Then));
    enter_block();
    RW_TRY_ASSIGN(Block body, block());
    leave_block();
    s.clauses.push_back(ast::Clause{std::move(cond), std::move(body)});
  } while (accept(Tok::Elseif));
  if (accept(Tok::Else)) {
    enter_block();
    RW_TRY_ASSIGN(Block body, block());
    leave_block();
    s.else_body = std::move(body);
  }
  RW_TRY(expect_close(Tok::End, "if", at));
  return s;
}

R<Stat> Parser::stat_for(std::uint32_t at) {
  advance();
  Stat s;
  RW_TRY_ASSIGN(std::string first, expect_name());
  if (accept(Tok::Assign)) {
    s.kind = Stat::Kind::NumericFor;
    RW_TRY_ASSIGN(Expr start, expr());
    s.exprs.push_back(std::move(start));
    RW_TRY(expect(Tok::Comma));
    RW_TRY_ASSIGN(Expr limit, expr());
    s.exprs.push_back(std::move(limit));
    if (accept(Tok::Comma)) {
      RW_TRY_ASSIGN(Expr step, expr());
      s.exprs.push_back(std::move(step));
    }
    RW_TRY(expect(Tok::Do));
    enter_block();
    s.names.push_back(intern(first));
    declare_local(std::move(first));
    RW_TRY_ASSIGN(s.body, block());
    leave_block();
    RW_TRY(expect_close(Tok::End, "for", at));
    return s;
  }
  s.kind = Stat::Kind::GenericFor;
  enter_block();
  std::vector<std::string> names{std::move(first)};
  while (accept(Tok::Comma)) {
    RW_TRY_ASSIGN(std::string n, expect_name());
    names.push_back(std::move(n));
  }
  if (!accept(Tok::In)) return err_expected("in");
  RW_TRY_ASSIGN(s.exprs, expr_list());
  RW_TRY(expect(Tok::Do));
  for (auto& n : names) {
    s.names.push_back(intern(n));
    declare_local(std::move(n));
  }
  RW_TRY_ASSIGN(s.body, block());
  leave_block();
  RW_TRY(expect_close(Tok::End, "for", at));
  return s;
}

R<Stat> Parser::stat_function(std::uint32_t at) {
  advance();
  const std::uint32_t name_line = line();
  RW_TRY_ASSIGN(std::string name, expect_name());
  RW_TRY_ASSIGN(VarRef ref, resolve_name(name, name_line));
  Expr target = make(Expr::Kind::Var);
  target.var = std::move(ref);
  bool method = false;
  while (kind() != Tok::LParen) {
    const bool dot = accept(Tok::Dot);
    if (!dot && !accept(Tok::Colon)) return err("syntax error");
    RW_TRY_ASSIGN(name, expect_name());
    Expr index = make(Expr::Kind::Index);
    index.a = boxed(std::move(target));
    index.b = boxed(str_expr(name));
    target = std::move(index);
    if (!dot) {
      method = true;
      break;
    }
  }
  Stat s;
  s.kind = Stat::Kind::Function;
  RW_TRY_ASSIGN(s.func, function_body(std::move(name), method, at));
  s.targets.push_back(std::move(target));
  return s;
}

R<std::shared_ptr<const ast::FunctionProto>> Parser::function_body(std::optional<std::string> name, bool method,
                                                                   std::uint32_t at) {
  Levels levels(*this);
  RW_TRY(levels.add());
  auto proto = std::make_shared<ast::FunctionProto>();
  FuncState f;
  f.name = name ? detail::utf8_lossy(*name) : rw_core::cat("function@", at);
  f.scopes.emplace_back();
  if (method) {
    f.declare("self");
    proto->params.push_back(value::lstr("self"));
  }
  funcs_.push_back(std::move(f));
  enter_block();
  RW_TRY(expect(Tok::LParen));
  if (kind() != Tok::RParen) {
    do {
      if (accept(Tok::Dots)) {
        proto->is_vararg = true;
        break;
      }
      RW_TRY_ASSIGN(std::string p, expect_name());
      proto->params.push_back(intern(p));
      declare_local(std::move(p));
    } while (accept(Tok::Comma));
  }
  RW_TRY(expect_close(Tok::RParen, "(", at));
  if (proto->is_vararg) declare_local("arg");
  RW_TRY_ASSIGN(proto->body, block());
  RW_TRY(expect_close(Tok::End, "function", at));
  leave_block();
  FuncState done = std::move(funcs_.back());
  funcs_.pop_back();
  for (auto& [n, origin] : done.upvalues) proto->upvalues.push_back({value::lstr(n), std::move(origin)});
  proto->name = value::lstr(done.name);
  proto->source = source_;
  proto->line = at;
  return std::shared_ptr<const ast::FunctionProto>(std::move(proto));
}

R<std::vector<Expr>> Parser::expr_list() {
  std::vector<Expr> list;
  do {
    RW_TRY_ASSIGN(Expr e, expr());
    list.push_back(std::move(e));
  } while (accept(Tok::Comma));
  return list;
}

R<Expr> Parser::expr_binary(int min) {
  Levels levels(*this);
  RW_TRY(levels.add());
  RW_TRY_ASSIGN(Expr left, unary());
  for (;;) {
    const Tok op = kind();
    const int level = level_of(op);
    if (level == 0 || level < min) break;
    // A chain of operators is read in this loop; only the operands nest.
    advance();
    RW_TRY_ASSIGN(Expr right, expr_binary(level + 1));
    Expr node = make(op == Tok::And  ? Expr::Kind::And
                     : op == Tok::Or ? Expr::Kind::Or
                                     : Expr::Kind::Binary);
    if (node.kind == Expr::Kind::Binary) node.op = static_cast<std::uint8_t>(binop_of(op));
    node.a = boxed(std::move(left));
    node.b = boxed(std::move(right));
    left = std::move(node);
  }
  return left;
}

R<Expr> Parser::unary() {
  if (kind() == Tok::Not || kind() == Tok::Minus) {
    Levels levels(*this);
    RW_TRY(levels.add());
    const bool neg = kind() == Tok::Minus;
    advance();
    RW_TRY_ASSIGN(Expr operand, unary());
    if (neg && operand.kind == Expr::Kind::Number) {
      operand.number = operand.number == 0 ? 0.0 : -operand.number;
      return operand;
    }
    Expr e = make(Expr::Kind::Unary);
    e.op = static_cast<std::uint8_t>(neg ? ast::UnOp::Neg : ast::UnOp::Not);
    e.a = boxed(std::move(operand));
    return e;
  }
  return power();
}

R<Expr> Parser::power() {
  RW_TRY_ASSIGN(Expr base, simple());
  if (!accept(Tok::Caret)) return base;
  Levels levels(*this);
  RW_TRY(levels.add());
  RW_TRY_ASSIGN(Expr exponent, unary());
  Expr e = make(Expr::Kind::Binary);
  e.op = static_cast<std::uint8_t>(ast::BinOp::Pow);
  e.a = boxed(std::move(base));
  e.b = boxed(std::move(exponent));
  return e;
}

R<Expr> Parser::simple() {
  switch (kind()) {
    case Tok::Function: {
      const std::uint32_t at = line();
      advance();
      Expr e = make(Expr::Kind::Function);
      RW_TRY_ASSIGN(e.func, function_body(std::nullopt, false, at));
      return e;
    }
    case Tok::Nil: advance(); return make(Expr::Kind::Nil);
    case Tok::Number: {
      Expr e = make(Expr::Kind::Number);
      e.number = cur().token.number;
      advance();
      return e;
    }
    case Tok::Str: {
      Expr e = str_expr(cur().token.text);
      advance();
      return e;
    }
    case Tok::LBrace: return table_constructor();
    case Tok::Percent: {
      const std::uint32_t at = line();
      advance();
      return upval_ref(at);
    }
    case Tok::Name:
    case Tok::LParen: return suffixed_expr();
    default: return err_expected("<expression>");
  }
}

R<Expr> Parser::upval_ref(std::uint32_t at) {
  const std::uint32_t name_line = line();
  RW_TRY_ASSIGN(std::string name, expect_name());
  RW_TRY_ASSIGN(VarRef ref, resolve_upvalue(name, at == 0 ? name_line : at));
  Expr e = make(Expr::Kind::Upval);
  e.var = std::move(ref);
  return suffixes(std::move(e), true, name_line, std::nullopt);
}

R<Expr> Parser::suffixed_expr() {
  const std::uint32_t first_line = line();
  switch (kind()) {
    case Tok::Name: {
      std::string name = cur().token.text;
      advance();
      RW_TRY_ASSIGN(VarRef ref, resolve_name(name, first_line));
      Expr e = make(Expr::Kind::Var);
      e.var = std::move(ref);
      return suffixes(std::move(e), false, first_line, std::nullopt);
    }
    case Tok::LParen: {
      Levels levels(*this);
      RW_TRY(levels.add());
      advance();
      RW_TRY_ASSIGN(Expr inner, expr());
      RW_TRY(expect_close(Tok::RParen, "(", first_line));
      const bool literal =
          inner.kind == Expr::Kind::Nil || inner.kind == Expr::Kind::Number || inner.kind == Expr::Kind::Str;
      return suffixes(std::move(inner), false, first_line,
                      literal ? std::optional<std::uint32_t>(first_line) : std::nullopt);
    }
    case Tok::Percent:
      advance();
      // At the start of a statement or target the name's line is reported.
      return upval_ref(0);
    default: return err_expected("<name> or '[");
  }
}

R<std::vector<Expr>> Parser::paren_args(std::uint32_t open_line, bool upval) {
  std::vector<Expr> args;
  if (kind() != Tok::RParen) {
    RW_TRY_ASSIGN(args, expr_list());
  }
  RW_TRY(expect_close(Tok::RParen, "(", upval ? line() : open_line));
  return args;
}

R<Expr> Parser::suffixes(Expr e, bool upval, std::uint32_t first_line,
                         std::optional<std::uint32_t> paren_literal_line) {
  for (;;) {
    Expr next;
    switch (kind()) {
      case Tok::Str: {
        next = make(Expr::Kind::Call);
        next.args.push_back(str_expr(cur().token.text));
        advance();
        next.a = boxed(std::move(e));
        break;
      }
      case Tok::LParen: {
        advance();
        next = make(Expr::Kind::Call);
        RW_TRY_ASSIGN(next.args, paren_args(first_line, upval));
        next.a = boxed(std::move(e));
        break;
      }
      case Tok::LBrace: {
        next = make(Expr::Kind::Call);
        RW_TRY_ASSIGN(Expr t, table_constructor());
        next.args.push_back(std::move(t));
        next.a = boxed(std::move(e));
        break;
      }
      case Tok::LBracket: {
        advance();
        next = make(Expr::Kind::Index);
        RW_TRY_ASSIGN(Expr key, expr());
        RW_TRY(expect(Tok::RBracket));
        next.a = boxed(std::move(e));
        next.b = boxed(std::move(key));
        break;
      }
      case Tok::Dot: {
        advance();
        RW_TRY_ASSIGN(std::string name, expect_name());
        next = make(Expr::Kind::Index);
        next.a = boxed(std::move(e));
        next.b = boxed(str_expr(name));
        break;
      }
      case Tok::Colon: {
        if (paren_literal_line) return err_expected(")", "(", *paren_literal_line);
        advance();
        RW_TRY_ASSIGN(std::string name, expect_name());
        next = make(Expr::Kind::MethodCall);
        next.str = intern(name);
        RW_TRY_ASSIGN(next.args, call_args_after_colon(upval, first_line));
        next.a = boxed(std::move(e));
        break;
      }
      default: return e;
    }
    paren_literal_line.reset();
    e = std::move(next);
  }
}

R<std::vector<Expr>> Parser::call_args_after_colon(bool upval, std::uint32_t first_line) {
  std::vector<Expr> args;
  switch (kind()) {
    case Tok::Str:
      args.push_back(str_expr(cur().token.text));
      advance();
      return args;
    case Tok::LBrace: {
      RW_TRY_ASSIGN(Expr t, table_constructor());
      args.push_back(std::move(t));
      return args;
    }
    case Tok::LParen: {
      const std::uint32_t open_line = upval ? line() : first_line;
      advance();
      if (kind() != Tok::RParen) {
        RW_TRY_ASSIGN(args, expr_list());
      }
      RW_TRY(expect_close(Tok::RParen, "(", open_line));
      return args;
    }
    default: return err_expected("<expression>");
  }
}

R<Expr> Parser::table_constructor() {
  Levels levels(*this);
  RW_TRY(levels.add());
  advance();  // "{"
  std::vector<Field> list;
  std::vector<Field> record;
  bool check = true;
  int last = -1;  // 0 list, 1 record
  for (;;) {
    if (accept(Tok::RBrace)) break;
    const bool is_record = kind() == Tok::LBracket || (kind() == Tok::Name && peek().token.kind == Tok::Assign);
    if (check && last >= 0 && last != static_cast<int>(is_record)) return err_expected("}");
    last = static_cast<int>(is_record);
    Field f;
    if (kind() == Tok::LBracket) {
      advance();
      f.kind = Field::Kind::Keyed;
      RW_TRY_ASSIGN(Expr key, expr());
      f.key = boxed(std::move(key));
      RW_TRY(expect(Tok::RBracket));
      RW_TRY(expect(Tok::Assign));
    } else if (is_record) {
      f.kind = Field::Kind::Named;
      f.name = intern(cur().token.text);
      advance();
      advance();
    }
    RW_TRY_ASSIGN(Expr v, expr());
    f.value = boxed(std::move(v));
    (is_record ? record : list).push_back(std::move(f));
    if (accept(Tok::Comma)) continue;
    if (accept(Tok::Semi)) {
      check = false;
      continue;
    }
    RW_TRY(expect(Tok::RBrace));
    break;
  }
  Expr e = make(Expr::Kind::Table);
  e.fields = std::move(list);
  for (auto& f : record) e.fields.push_back(std::move(f));
  return e;
}

R<ast::Chunk> Parser::run() {
  FuncState main;
  main.name = "main";
  main.scopes.emplace_back();
  funcs_.push_back(std::move(main));
  enter_block();
  RW_TRY_ASSIGN(Block body, block());
  leave_block();
  funcs_.pop_back();
  if (kind() != Tok::Eof) return err_expected("<eof>");
  auto proto = std::make_shared<ast::FunctionProto>();
  proto->body = std::move(body);
  proto->name = value::lstr("main");
  proto->source = source_;
  return ast::Chunk{std::string(chunk_), std::move(proto)};
}

}  // namespace

LuaResult<ast::Chunk> parse(std::string_view chunk_name, std::string_view text) {
  RW_TRY_ASSIGN(std::vector<lex::Lexed> toks, lex::lex_as(text, lex::kClassic));
  return Parser(chunk_name, std::move(toks)).run();
}

}  // namespace rw_lua::parse
