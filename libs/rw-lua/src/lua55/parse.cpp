#include "rw/lua/lua55/parse.hpp"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/core/text.hpp"
#include "rw/lua/classic/lex.hpp"
#include "rw/lua/lua55/interp.hpp"

namespace rw_lua::parse55 {

namespace {

using ast55::Attr;
using ast55::BinOp;
using ast55::Block;
using ast55::Expr;
using ast55::Field;
using ast55::Func;
using ast55::Stat;
using ast55::UnOp;
using lex::Lexed;
using lex::Tok;
using lex::Token;
using EK = Expr::Kind;
using SK = Stat::Kind;

template <class T>
using R = LuaResult<T>;

struct Local {
  LStr name;
  bool read_only = false;
};

struct FuncState {
  std::vector<std::vector<Local>> scopes;
};

struct OpInfo {
  BinOp op;
  int left;
  int right;
  bool both_modes;
};

std::optional<OpInfo> binary_op(Tok k) {
  switch (k) {
    case Tok::Or: return OpInfo{BinOp::Or, 1, 1, true};
    case Tok::And: return OpInfo{BinOp::And, 2, 2, true};
    case Tok::Lt: return OpInfo{BinOp::Lt, 3, 3, true};
    case Tok::Gt: return OpInfo{BinOp::Gt, 3, 3, true};
    case Tok::Le: return OpInfo{BinOp::Le, 3, 3, true};
    case Tok::Ge: return OpInfo{BinOp::Ge, 3, 3, true};
    case Tok::Ne: return OpInfo{BinOp::Ne, 3, 3, true};
    case Tok::Eq: return OpInfo{BinOp::Eq, 3, 3, true};
    case Tok::Pipe: return OpInfo{BinOp::BOr, 4, 4, false};
    case Tok::Tilde: return OpInfo{BinOp::BXor, 5, 5, false};
    case Tok::Amp: return OpInfo{BinOp::BAnd, 6, 6, false};
    case Tok::Shl: return OpInfo{BinOp::Shl, 7, 7, false};
    case Tok::Shr: return OpInfo{BinOp::Shr, 7, 7, false};
    case Tok::Concat: return OpInfo{BinOp::Concat, 9, 8, true};
    case Tok::Plus: return OpInfo{BinOp::Add, 10, 10, true};
    case Tok::Minus: return OpInfo{BinOp::Sub, 10, 10, true};
    case Tok::Star: return OpInfo{BinOp::Mul, 11, 11, true};
    case Tok::Slash: return OpInfo{BinOp::Div, 11, 11, true};
    case Tok::DoubleSlash: return OpInfo{BinOp::IDiv, 11, 11, false};
    case Tok::Percent: return OpInfo{BinOp::Mod, 11, 11, false};
    case Tok::Caret: return OpInfo{BinOp::Pow, 14, 13, true};
    default: return std::nullopt;
  }
}

constexpr int kUnaryPriority = 12;

bool is_block_end(Tok k) {
  return k == Tok::Else || k == Tok::Elseif || k == Tok::End || k == Tok::Until || k == Tok::Eof;
}

Expr make(EK k) {
  Expr e;
  e.kind = k;
  return e;
}

std::unique_ptr<Expr> boxed(Expr e) { return std::make_unique<Expr>(std::move(e)); }

class P {
 public:
  P(std::vector<Lexed> tokens, std::string chunk, int mode)
      : toks_(std::move(tokens)), chunk_(std::move(chunk)), mode_(mode) {
    source_ = value::lstr(chunk_);
  }

  R<ast55::Chunk> run() {
    funcs_.push_back(FuncState{{{}}});
    RW_TRY_ASSIGN(Block body, stats());
    if (cur().kind != Tok::Eof) return fail("'<eof>' expected");
    auto main = std::make_shared<Func>();
    main->name = value::lstr("main");
    main->body = std::move(body);
    main->is_vararg = true;
    if (mode_ == 1) main->vararg_name = intern("arg");
    main->source = source_;
    main->line = 0;
    return ast55::Chunk{chunk_, std::move(main)};
  }

 private:
  // ---- tokens ----
  const Token& cur() const {
    static const Token kEof(Tok::Eof);
    return pos_ < toks_.size() ? toks_[pos_].token : kEof;
  }
  Tok kind() const { return cur().kind; }
  std::uint32_t line() const {
    if (toks_.empty()) return 0;
    return pos_ < toks_.size() ? toks_[pos_].line : toks_.back().line;
  }
  Token bump() {
    Token t = cur();
    if (pos_ + 1 < toks_.size()) ++pos_;
    else if (pos_ < toks_.size()) pos_ = toks_.size() - 1;
    return t;
  }
  bool accept(Tok k) {
    if (kind() != k) return false;
    bump();
    return true;
  }
  R<bool> expect(Tok k) {
    if (accept(k)) return true;
    return fail(rw_core::cat("'", Token(k).spelling(), "' expected"));
  }
  R<LStr> name() {
    if (kind() != Tok::Name) return fail("<name> expected");
    LStr n = intern(cur().text);
    bump();
    return n;
  }
  LuaError fail(std::string_view message) const {
    return LuaError::syntax(rw_core::cat(chunk_, ":", line(), ": ", message, " near '", cur().spelling(), "'"));
  }
  LStr intern(const std::string& text) {
    auto it = names_.find(text);
    if (it != names_.end()) return it->second;
    LStr s = value::lstr(text);
    names_.emplace(text, s);
    return s;
  }

  // ---- depth ----
  R<bool> enter() {
    if (depth_ >= kMaxDepth) return fail("chunk has too many syntax levels");
    ++depth_;
    return true;
  }
  void leave() { --depth_; }

  // ---- scopes ----
  void push_scope() { funcs_.back().scopes.emplace_back(); }
  void pop_scope() {
    if (!funcs_.back().scopes.empty()) funcs_.back().scopes.pop_back();
  }
  void declare(LStr n, bool read_only) {
    auto& scopes = funcs_.back().scopes;
    if (scopes.empty()) scopes.emplace_back();
    scopes.back().push_back(Local{std::move(n), read_only});
  }
  R<bool> note_assign(const Expr& target) {
    if (target.kind == EK::Index) return true;
    if (target.kind != EK::Name) return fail("syntax error");
    for (auto f = funcs_.rbegin(); f != funcs_.rend(); ++f) {
      for (auto s = f->scopes.rbegin(); s != f->scopes.rend(); ++s) {
        for (auto l = s->rbegin(); l != s->rend(); ++l) {
          if (l->name->view() == target.str->view()) {
            if (mode_ == 2 && l->read_only) {
              return fail(rw_core::cat("attempt to assign to const variable '", target.str->view(), "'"));
            }
            return true;
          }
        }
      }
    }
    return true;
  }

  // ---- blocks and statements ----
  R<Block> stats() {
    Block out;
    for (;;) {
      if (is_block_end(kind())) break;
      if (accept(Tok::Semi)) continue;
      const bool is_return = kind() == Tok::Return;
      RW_TRY_ASSIGN(Stat s, statement());
      out.push_back(std::move(s));
      if (is_return) break;
    }
    return out;
  }

  R<Block> scoped() {
    push_scope();
    auto b = stats();
    pop_scope();
    return b;
  }

  R<Stat> statement() {
    RW_TRY(enter());
    auto s = statement_inner();
    if (s.ok()) {
      leave();
      s->line = statement_line(*s);
    }
    return s;
  }

  // The line of a statement's first expression that has one: the call, the
  // first value (else the first target) of an assignment, the first value of
  // a declaration or return, the condition of a loop or the first clause,
  // the start of a numeric for, the first expression of a generic for.
  static std::uint32_t line_of(const Expr& e) { return interp55::expr_line(e).value_or(0); }

  static std::uint32_t statement_line(const Stat& s) {
    const auto of = [](const std::vector<Expr>& v) -> std::uint32_t {
      return v.empty() ? 0 : line_of(v[0]);
    };
    switch (s.kind) {
      case SK::Call: case SK::While: case SK::Repeat: case SK::NumericFor: return of(s.targets);
      case SK::Assign: {
        const std::uint32_t l = of(s.values);
        return l ? l : of(s.targets);
      }
      case SK::Local: case SK::Global: case SK::Return: case SK::GenericFor: return of(s.values);
      case SK::If: return line_of(s.clauses[0].first);
      default: return 0;
    }
  }

  R<Stat> statement_inner() {
    Stat s;
    switch (kind()) {
      case Tok::Break: bump(); s.kind = SK::Break; return s;
      case Tok::Do: {
        bump();
        s.kind = SK::Do;
        RW_TRY_ASSIGN(s.body, scoped());
        RW_TRY(expect(Tok::End));
        return s;
      }
      case Tok::For: return for_stat();
      case Tok::Function: return function_stat();
      case Tok::If: return if_stat();
      case Tok::Local: return local_stat();
      case Tok::Repeat: {
        bump();
        s.kind = SK::Repeat;
        push_scope();
        auto body = stats();
        if (!body.ok()) return std::move(body).error();
        s.body = std::move(*body);
        auto until = expect(Tok::Until);
        if (!until.ok()) return std::move(until).error();
        auto cond = expr();
        pop_scope();
        if (!cond.ok()) return std::move(cond).error();
        s.targets.push_back(std::move(*cond));
        return s;
      }
      case Tok::Return: {
        bump();
        s.kind = SK::Return;
        if (!is_block_end(kind()) && kind() != Tok::Semi) {
          RW_TRY_ASSIGN(s.values, expr_list());
        }
        accept(Tok::Semi);
        return s;
      }
      case Tok::While: {
        bump();
        s.kind = SK::While;
        RW_TRY_ASSIGN(Expr cond, expr());
        s.targets.push_back(std::move(cond));
        RW_TRY(expect(Tok::Do));
        RW_TRY_ASSIGN(s.body, scoped());
        RW_TRY(expect(Tok::End));
        return s;
      }
      case Tok::Goto: {
        bump();
        s.kind = SK::Goto;
        RW_TRY_ASSIGN(s.name, name());
        return s;
      }
      case Tok::DoubleColon: {
        bump();
        s.kind = SK::Label;
        RW_TRY_ASSIGN(s.name, name());
        RW_TRY(expect(Tok::DoubleColon));
        return s;
      }
      case Tok::Global: return global_stat();
      default: return expr_stat();
    }
  }

  R<Stat> for_stat() {
    bump();
    RW_TRY_ASSIGN(LStr first, name());
    Stat s;
    if (accept(Tok::Assign)) {
      s.kind = SK::NumericFor;
      RW_TRY_ASSIGN(Expr start, expr());
      s.targets.push_back(std::move(start));
      RW_TRY(expect(Tok::Comma));
      RW_TRY_ASSIGN(Expr limit, expr());
      s.targets.push_back(std::move(limit));
      if (accept(Tok::Comma)) {
        RW_TRY_ASSIGN(Expr step, expr());
        s.targets.push_back(std::move(step));
      }
      RW_TRY(expect(Tok::Do));
      s.names.emplace_back(first, Attr::Plain);
      push_scope();
      declare(first, mode_ == 2);
      auto body = stats();
      pop_scope();
      if (!body.ok()) return std::move(body).error();
      s.body = std::move(*body);
      RW_TRY(expect(Tok::End));
      return s;
    }
    s.kind = SK::GenericFor;
    s.names.emplace_back(first, Attr::Plain);
    while (accept(Tok::Comma)) {
      RW_TRY_ASSIGN(LStr n, name());
      s.names.emplace_back(n, Attr::Plain);
    }
    RW_TRY(expect(Tok::In));
    RW_TRY_ASSIGN(s.values, expr_list());
    RW_TRY(expect(Tok::Do));
    push_scope();
    for (const auto& n : s.names) declare(n.first, mode_ == 2);
    auto body = stats();
    pop_scope();
    if (!body.ok()) return std::move(body).error();
    s.body = std::move(*body);
    RW_TRY(expect(Tok::End));
    return s;
  }

  static Expr index_by(Expr object, const LStr& key) {
    Expr k = make(EK::Str);
    k.str = key;
    Expr e = make(EK::Index);
    e.a = boxed(std::move(object));
    e.b = boxed(std::move(k));
    return e;
  }

  R<Stat> function_stat() {
    const std::uint32_t fline = line();
    bump();
    RW_TRY_ASSIGN(LStr first, name());
    Expr target = make(EK::Name);
    target.str = first;
    std::string display(first->view());
    if (kind() != Tok::Dot && kind() != Tok::Colon) RW_TRY(note_assign(target));
    while (accept(Tok::Dot)) {
      RW_TRY_ASSIGN(LStr n, name());
      target = index_by(std::move(target), n);
      display += ".";
      display += n->view();
    }
    bool method = false;
    if (accept(Tok::Colon)) {
      RW_TRY_ASSIGN(LStr n, name());
      target = index_by(std::move(target), n);
      display += ":";
      display += n->view();
      method = true;
    }
    RW_TRY_ASSIGN(auto fn, func_body(display, fline, method));
    return assign_function(std::move(target), std::move(fn));
  }

  // The assignment of a function definition to its target.
  static Stat assign_function(Expr target, std::shared_ptr<Func> fn) {
    Stat s;
    s.kind = SK::Assign;
    s.targets.push_back(std::move(target));
    Expr value = make(EK::Function);
    value.func = std::move(fn);
    s.values.push_back(std::move(value));
    return s;
  }

  R<Stat> if_stat() {
    Stat s;
    s.kind = SK::If;
    bump();
    RW_TRY_ASSIGN(Expr cond, expr());
    RW_TRY(expect(Tok::Then));
    RW_TRY_ASSIGN(Block body, scoped());
    s.clauses.emplace_back(std::move(cond), std::move(body));
    for (;;) {
      if (accept(Tok::Elseif)) {
        RW_TRY_ASSIGN(Expr c, expr());
        RW_TRY(expect(Tok::Then));
        RW_TRY_ASSIGN(Block b, scoped());
        s.clauses.emplace_back(std::move(c), std::move(b));
      } else if (accept(Tok::Else)) {
        RW_TRY_ASSIGN(Block b, scoped());
        s.else_body = std::move(b);
        RW_TRY(expect(Tok::End));
        return s;
      } else {
        RW_TRY(expect(Tok::End));
        return s;
      }
    }
  }

  R<Stat> local_stat() {
    const std::uint32_t fline = line();
    bump();
    Stat s;
    if (accept(Tok::Function)) {
      s.kind = SK::LocalFunction;
      RW_TRY_ASSIGN(s.name, name());
      declare(s.name, false);
      RW_TRY_ASSIGN(s.func, func_body(std::string(s.name->view()), fline, false));
      return s;
    }
    s.kind = SK::Local;
    do {
      RW_TRY_ASSIGN(LStr n, name());
      Attr attr = Attr::Plain;
      if (mode_ == 2 && accept(Tok::Lt)) {
        RW_TRY_ASSIGN(LStr a, name());
        if (a->view() == "const") {
          attr = Attr::Const;
        } else if (a->view() == "close") {
          attr = Attr::Close;
        } else {
          return fail(rw_core::cat("unknown attribute '", a->view(), "'"));
        }
        RW_TRY(expect(Tok::Gt));
      }
      s.names.emplace_back(n, attr);
    } while (accept(Tok::Comma));
    if (accept(Tok::Assign)) {
      RW_TRY_ASSIGN(s.values, expr_list());
    }
    for (const auto& [n, attr] : s.names) declare(n, attr != Attr::Plain);
    return s;
  }

  R<Stat> global_stat() {
    const std::uint32_t fline = line();
    bump();
    Stat s;
    if (accept(Tok::Function)) {
      RW_TRY_ASSIGN(LStr n, name());
      RW_TRY_ASSIGN(auto fn, func_body(std::string(n->view()), fline, false));
      Expr target = make(EK::Name);
      target.str = n;
      return assign_function(std::move(target), std::move(fn));
    }
    s.kind = SK::Global;
    auto attribute = [&]() -> R<bool> {
      if (accept(Tok::Lt)) {
        RW_TRY(name());
        RW_TRY(expect(Tok::Gt));
      }
      return true;
    };
    RW_TRY(attribute());
    if (accept(Tok::Star)) return s;
    do {
      RW_TRY_ASSIGN(LStr n, name());
      RW_TRY(attribute());
      s.names.emplace_back(n, Attr::Plain);
    } while (accept(Tok::Comma));
    if (accept(Tok::Assign)) {
      RW_TRY_ASSIGN(s.values, expr_list());
    }
    return s;
  }

  R<Stat> expr_stat() {
    RW_TRY_ASSIGN(Expr first, suffixed());
    Stat s;
    if (kind() == Tok::Assign || kind() == Tok::Comma) {
      s.kind = SK::Assign;
      s.targets.push_back(std::move(first));
      while (accept(Tok::Comma)) {
        RW_TRY_ASSIGN(Expr t, suffixed());
        s.targets.push_back(std::move(t));
      }
      RW_TRY(expect(Tok::Assign));
      RW_TRY_ASSIGN(s.values, expr_list());
      for (const Expr& t : s.targets) RW_TRY(note_assign(t));
      return s;
    }
    if (first.kind != EK::Call && first.kind != EK::MethodCall) return fail("syntax error");
    s.kind = SK::Call;
    s.targets.push_back(std::move(first));
    return s;
  }

  // ---- functions ----
  R<std::shared_ptr<Func>> func_body(const std::string& fname, std::uint32_t fline, bool method) {
    RW_TRY(enter());
    auto fn = std::make_shared<Func>();
    fn->name = value::lstr(fname);
    fn->source = source_;
    fn->line = fline;
    funcs_.push_back(FuncState{{{}}});
    auto body = [&]() -> R<bool> {
      if (method) {
        LStr self = intern("self");
        declare(self, false);
        fn->params.push_back(self);
      }
      RW_TRY(expect(Tok::LParen));
      if (kind() != Tok::RParen) {
        for (;;) {
          if (accept(Tok::Dots)) {
            fn->is_vararg = true;
            if (mode_ == 1) {
              fn->vararg_name = intern("arg");
              declare(*fn->vararg_name, false);
            } else if (kind() == Tok::Name) {
              RW_TRY_ASSIGN(LStr n, name());
              declare(n, false);
              fn->vararg_name = n;
            }
            break;
          }
          RW_TRY_ASSIGN(LStr n, name());
          declare(n, false);
          fn->params.push_back(n);
          if (!accept(Tok::Comma)) break;
        }
      }
      RW_TRY(expect(Tok::RParen));
      RW_TRY_ASSIGN(fn->body, stats());
      RW_TRY(expect(Tok::End));
      return true;
    };
    auto ok = body();
    funcs_.pop_back();
    if (!ok.ok()) return std::move(ok).error();
    leave();
    return fn;
  }

  // ---- expressions ----
  R<Expr> expr() {
    RW_TRY(enter());
    auto e = subexpr_inner(0);
    if (e.ok()) leave();
    return e;
  }

  R<Expr> operand(int limit) {
    RW_TRY(enter());
    auto e = subexpr_inner(limit);
    if (e.ok()) leave();
    return e;
  }

  R<std::vector<Expr>> expr_list() {
    std::vector<Expr> out;
    do {
      RW_TRY_ASSIGN(Expr e, expr());
      out.push_back(std::move(e));
    } while (accept(Tok::Comma));
    return out;
  }

  std::optional<UnOp> unary_op() const {
    switch (kind()) {
      case Tok::Not: return UnOp::Not;
      case Tok::Minus: return UnOp::Neg;
      case Tok::Hash: return mode_ == 2 ? std::optional(UnOp::Len) : std::nullopt;
      case Tok::Tilde: return mode_ == 2 ? std::optional(UnOp::BNot) : std::nullopt;
      default: return std::nullopt;
    }
  }

  R<Expr> subexpr_inner(int limit) {
    Expr left;
    if (auto op = unary_op()) {
      const std::uint32_t oline = line();
      bump();
      RW_TRY_ASSIGN(Expr operand_expr, operand(kUnaryPriority));
      left = make(EK::Unary);
      left.op = static_cast<std::uint8_t>(*op);
      left.line = oline;
      left.a = boxed(std::move(operand_expr));
    } else {
      RW_TRY_ASSIGN(left, simple());
    }
    // Operators of one priority chain on the left without nesting the
    // parse: only the operand counts as a level, while it is being read.
    for (;;) {
      auto info = binary_op(kind());
      if (!info || (!info->both_modes && mode_ != 2) || info->left <= limit) break;
      const std::uint32_t oline = line();
      bump();
      RW_TRY_ASSIGN(Expr right, operand(info->right));
      Expr e = make(EK::Binary);
      e.op = static_cast<std::uint8_t>(info->op);
      e.line = oline;
      e.a = boxed(std::move(left));
      e.b = boxed(std::move(right));
      left = std::move(e);
    }
    return left;
  }

  R<Expr> simple() {
    const Token& t = cur();
    switch (t.kind) {
      case Tok::Nil: bump(); return make(EK::Nil);
      case Tok::True: bump(); return make(EK::True);
      case Tok::False: bump(); return make(EK::False);
      case Tok::Number: {
        Expr e = make(EK::Number);
        e.number = t.number;
        bump();
        return e;
      }
      case Tok::Integer: {
        Expr e = make(EK::Integer);
        e.integer = t.integer;
        bump();
        return e;
      }
      case Tok::Str: {
        Expr e = make(EK::Str);
        e.str = value::lstr(t.text);
        bump();
        return e;
      }
      case Tok::Dots: {
        if (mode_ != 2) return fail("<name> or '(' expected");
        bump();
        return make(EK::Vararg);
      }
      case Tok::LBrace: return table();
      case Tok::Function: {
        const std::uint32_t fline = line();
        bump();
        RW_TRY_ASSIGN(auto fn, func_body("anonymous", fline, false));
        Expr e = make(EK::Function);
        e.func = std::move(fn);
        return e;
      }
      default: return suffixed();
    }
  }

  R<Expr> primary() {
    if (kind() == Tok::Name) {
      Expr e = make(EK::Name);
      RW_TRY_ASSIGN(e.str, name());
      return e;
    }
    if (accept(Tok::LParen)) {
      RW_TRY_ASSIGN(Expr inner, expr());
      RW_TRY(expect(Tok::RParen));
      Expr e = make(EK::Paren);
      e.a = boxed(std::move(inner));
      return e;
    }
    return fail("unexpected symbol");
  }

  R<Expr> suffixed() {
    RW_TRY_ASSIGN(Expr e, primary());
    // A run of suffixes is read in a loop: it is not nesting.
    for (;;) {
      switch (kind()) {
        case Tok::Dot: {
          bump();
          RW_TRY_ASSIGN(LStr n, name());
          e = index_by(std::move(e), n);
          break;
        }
        case Tok::LBracket: {
          bump();
          RW_TRY_ASSIGN(Expr key, expr());
          RW_TRY(expect(Tok::RBracket));
          Expr x = make(EK::Index);
          x.a = boxed(std::move(e));
          x.b = boxed(std::move(key));
          e = std::move(x);
          break;
        }
        case Tok::Colon: {
          const std::uint32_t cline = line();
          bump();
          RW_TRY_ASSIGN(LStr m, name());
          Expr x = make(EK::MethodCall);
          x.str = m;
          x.line = cline;
          Expr callee = make(EK::Name);
          callee.str = m;
          x.b = boxed(std::move(callee));
          RW_TRY_ASSIGN(x.args, call_args());
          x.a = boxed(std::move(e));
          e = std::move(x);
          break;
        }
        case Tok::LParen:
        case Tok::Str:
        case Tok::LBrace: {
          Expr x = make(EK::Call);
          x.line = line();
          RW_TRY_ASSIGN(x.args, call_args());
          x.a = boxed(std::move(e));
          e = std::move(x);
          break;
        }
        default: return e;
      }
    }
  }

  R<std::vector<Expr>> call_args() {
    std::vector<Expr> args;
    if (kind() == Tok::Str) {
      Expr e = make(EK::Str);
      e.str = value::lstr(cur().text);
      bump();
      args.push_back(std::move(e));
      return args;
    }
    if (kind() == Tok::LBrace) {
      RW_TRY_ASSIGN(Expr t, table());
      args.push_back(std::move(t));
      return args;
    }
    if (!accept(Tok::LParen)) return fail("function arguments expected");
    if (accept(Tok::RParen)) return args;
    RW_TRY_ASSIGN(args, expr_list());
    RW_TRY(expect(Tok::RParen));
    return args;
  }

  R<Expr> table() {
    RW_TRY(expect(Tok::LBrace));
    Expr t = make(EK::Table);
    while (kind() != Tok::RBrace) {
      Field f;
      if (kind() == Tok::Name && pos_ + 1 < toks_.size() && toks_[pos_ + 1].token.kind == Tok::Assign) {
        f.keyed = true;
        f.key = make(EK::Str);
        RW_TRY_ASSIGN(f.key.str, name());
        bump();  // "="
        RW_TRY_ASSIGN(f.value, expr());
      } else if (accept(Tok::LBracket)) {
        f.keyed = true;
        RW_TRY_ASSIGN(f.key, expr());
        RW_TRY(expect(Tok::RBracket));
        RW_TRY(expect(Tok::Assign));
        RW_TRY_ASSIGN(f.value, expr());
      } else {
        RW_TRY_ASSIGN(f.value, expr());
      }
      t.fields.push_back(std::move(f));
      if (!accept(Tok::Comma) && !accept(Tok::Semi)) break;
    }
    RW_TRY(expect(Tok::RBrace));
    return t;
  }

  std::vector<Lexed> toks_;
  std::size_t pos_ = 0;
  std::string chunk_;
  LStr source_;
  int mode_;
  unsigned depth_ = 0;
  std::vector<FuncState> funcs_;
  std::unordered_map<std::string, LStr> names_;
};

}  // namespace

LuaResult<ast55::Chunk> parse55(std::string_view chunk_name, std::string_view source, int dialect) {
  const int mode = dialect == 1 ? 1 : 2;
  RW_TRY_ASSIGN(std::vector<Lexed> tokens, lex::lex_as(source, static_cast<lex::Dialect>(mode)));
  P p(std::move(tokens), std::string(chunk_name), mode);
  return p.run();
}

}  // namespace rw_lua::parse55
