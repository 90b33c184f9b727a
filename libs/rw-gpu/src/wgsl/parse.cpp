// Lexer, template-list discovery and parser of the WGSL front end.
#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "wgsl/syntax.hpp"

namespace rw_gpu::wgsl::detail {

void fail(Loc loc, std::string message) { throw CompileFailure{loc, std::move(message), false}; }
void unsupported(Loc loc, std::string message) {
  throw CompileFailure{loc, std::move(message), true};
}

namespace {

// Stack the front end leaves free below its deepest depth check: room for
// the largest frames between two checks and for unwinding a failure.
constexpr std::uintptr_t kStackReserve = 128 * 1024;

struct StackRange {
  std::uintptr_t low = 0, high = 0;
};

StackRange thread_stack() {
  StackRange r;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return r;
  void* addr = nullptr;
  std::size_t size = 0;
  if (pthread_attr_getstack(&attr, &addr, &size) == 0) {
    r.low = reinterpret_cast<std::uintptr_t>(addr);
    r.high = r.low + size;
  }
  pthread_attr_destroy(&attr);
  return r;
}

}  // namespace

bool stack_low() {
  thread_local const StackRange range = thread_stack();
  auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  // Running on a stack that is not the thread's own (a coroutine's, say):
  // nothing to measure against.
  if (here <= range.low || here >= range.high) return false;
  return here - range.low < kStackReserve;
}

namespace {

bool is_ident_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

const char* const kPuncts[] = {">>=", "<<=", "->", "++", "--", "&&", "||", "==", "!=", "<=", ">=",
                               "<<",  ">>",  "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "&",
                               "|",   "^",   "~",  "!",  "=",  "<",  ">",  "+",  "-",  "*",  "/",
                               "%",   "(",   ")",  "[",  "]",  "{",  "}",  ",",  ".",  ":",  ";",
                               "@"};

class Lexer {
 public:
  explicit Lexer(std::string_view t) : text_(t) {}

  std::vector<Token> run() {
    std::vector<Token> out;
    for (;;) {
      skip_blank();
      Token tok;
      tok.loc = loc_;
      if (pos_ >= text_.size()) {
        tok.kind = Tok::End;
        out.push_back(tok);
        return out;
      }
      std::size_t start = pos_;
      char c = text_[pos_];
      if (is_ident_start(c)) {
        while (pos_ < text_.size() && (is_ident_start(text_[pos_]) || is_digit(text_[pos_]))) advance();
        tok.kind = Tok::Ident;
        tok.text = text_.substr(start, pos_ - start);
        if (tok.text.size() > 1 && tok.text[0] == '_' && tok.text[1] == '_')
          fail(tok.loc, "identifiers must not begin with two underscores");
      } else if (is_digit(c) || (c == '.' && pos_ + 1 < text_.size() && is_digit(text_[pos_ + 1]))) {
        tok.kind = number();
        tok.text = text_.substr(start, pos_ - start);
        if (pos_ < text_.size() && (is_ident_start(text_[pos_]) || is_digit(text_[pos_])))
          fail(loc_, "malformed number");
      } else {
        tok.kind = Tok::Punct;
        for (const char* p : kPuncts) {
          std::size_t n = std::strlen(p);
          if (text_.substr(pos_, n) == p) {
            tok.text = text_.substr(pos_, n);
            break;
          }
        }
        if (tok.text.empty()) fail(tok.loc, "unexpected character");
        for (std::size_t i = 0; i < tok.text.size(); ++i) advance();
      }
      out.push_back(tok);
    }
  }

 private:
  void advance() {
    if (text_[pos_] == '\n') {
      ++loc_.line;
      loc_.col = 1;
    } else {
      ++loc_.col;
    }
    ++pos_;
  }

  void skip_blank() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
        advance();
      } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
        while (pos_ < text_.size() && text_[pos_] != '\n') advance();
      } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
        Loc open = loc_;
        advance();
        advance();
        int depth = 1;
        while (depth > 0) {
          if (pos_ >= text_.size()) fail(open, "unterminated block comment");
          if (text_.substr(pos_, 2) == "/*") {
            ++depth;
            advance();
          } else if (text_.substr(pos_, 2) == "*/") {
            --depth;
            advance();
          }
          advance();
        }
      } else {
        return;
      }
    }
  }

  bool at(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

  bool exponent() {
    if (!(at('e') || at('E'))) return false;
    advance();
    if (at('+') || at('-')) advance();
    if (!(pos_ < text_.size() && is_digit(text_[pos_]))) fail(loc_, "malformed exponent");
    while (pos_ < text_.size() && is_digit(text_[pos_])) advance();
    return true;
  }

  Tok number() {
    Loc start = loc_;
    if (at('0') && pos_ + 1 < text_.size() && (text_[pos_ + 1] == 'x' || text_[pos_ + 1] == 'X')) {
      advance();
      advance();
      std::size_t digits = 0;
      while (pos_ < text_.size() && is_hex(text_[pos_])) {
        advance();
        ++digits;
      }
      bool fraction = false;
      if (at('.')) {
        fraction = true;
        advance();
        while (pos_ < text_.size() && is_hex(text_[pos_])) {
          advance();
          ++digits;
        }
      }
      if (digits == 0) fail(start, "malformed hexadecimal literal");
      if (at('p') || at('P')) {
        advance();
        if (at('+') || at('-')) advance();
        if (!(pos_ < text_.size() && is_digit(text_[pos_]))) fail(loc_, "malformed exponent");
        while (pos_ < text_.size() && is_digit(text_[pos_])) advance();
        if (at('h')) unsupported(start, "f16 is not supported");
        if (at('f')) advance();
        return Tok::Float;
      }
      if (fraction) return Tok::Float;
      if (at('i') || at('u')) advance();
      return Tok::Int;
    }
    std::size_t int_digits = 0;
    bool leading_zero = at('0');
    while (pos_ < text_.size() && is_digit(text_[pos_])) {
      advance();
      ++int_digits;
    }
    bool is_float = false;
    bool fraction = false;
    if (at('.')) {
      is_float = true;
      fraction = true;
      advance();
      while (pos_ < text_.size() && is_digit(text_[pos_])) advance();
    }
    if (exponent()) {
      is_float = true;
      fraction = true;
    }
    if (at('f') || at('h')) {
      if (at('h')) unsupported(start, "f16 is not supported");
      advance();
      is_float = true;
    }
    if (!is_float) {
      if (leading_zero && int_digits > 1) fail(start, "decimal integer literals must not begin with 0");
      if (at('i') || at('u')) advance();
      return Tok::Int;
    }
    if (!fraction && leading_zero && int_digits > 1) fail(start, "malformed number");
    return Tok::Float;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  Loc loc_;
};

// Marks the '<' and '>' tokens that open and close template lists: an
// identifier followed by '<' opens a candidate; a '>' at the same bracket
// depth closes it; ';', '{', ':', '=' and the end of an enclosing bracket
// drop candidates, '&&' and '||' drop those of the current depth.
void discover_templates(std::vector<Token>& toks) {
  struct Pending {
    std::size_t index;
    int depth;
  };
  std::vector<Pending> pending;
  int depth = 0;
  for (std::size_t i = 0; i < toks.size(); ++i) {
    Token& t = toks[i];
    if (t.kind == Tok::Ident && i + 1 < toks.size() && toks[i + 1].kind == Tok::Punct &&
        toks[i + 1].text == "<") {
      pending.push_back({i + 1, depth});
      ++i;
      continue;
    }
    if (t.kind != Tok::Punct) continue;
    std::string_view s = t.text;
    if (!s.empty() && s[0] == '>' && !pending.empty() && pending.back().depth == depth) {
      toks[pending.back().index].kind = Tok::TemplateStart;
      pending.pop_back();
      if (s.size() > 1) {
        Token rest = t;
        rest.text = s.substr(1);
        rest.loc.col += 1;
        t.text = s.substr(0, 1);
        t.kind = Tok::TemplateEnd;
        toks.insert(toks.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest);
      } else {
        t.kind = Tok::TemplateEnd;
      }
      continue;
    }
    if (s == "(" || s == "[") {
      ++depth;
    } else if (s == ")" || s == "]") {
      while (!pending.empty() && pending.back().depth >= depth) pending.pop_back();
      if (depth > 0) --depth;
    } else if (s == ";" || s == "{" || s == ":" || s == "=" ||
               (s.size() == 2 && s[1] == '=' && s != "==" && s != "!=" && s != "<=" && s != ">=") ||
               s == "<<=" || s == ">>=") {
      depth = 0;
      pending.clear();
    } else if (s == "&&" || s == "||") {
      while (!pending.empty() && pending.back().depth == depth) pending.pop_back();
    }
  }
}

class Parser {
 public:
  explicit Parser(std::vector<Token> toks) : toks_(std::move(toks)) {}

  Module module() {
    Module m;
    while (!at_end()) {
      if (eat(";")) continue;
      bool directive = peek_ident("enable") || peek_ident("requires") || peek_ident("diagnostic");
      if (directive && !m.decls.empty()) fail(cur().loc, "directives must come before declarations");
      if (peek_ident("enable") || peek_ident("requires")) {
        bool enable = next().text == "enable";
        do {
          Loc at = cur().loc;
          std::string name = ident();
          if (enable) {
            m.enables.emplace_back(at, name);
          } else if (name != "pointer_composite_access" && name != "packed_4x8_integer_dot_product") {
            unsupported(at, "language feature '" + name + "' is not supported");
          }
        } while (eat(",") && !peek(";"));
        expect(";");
        continue;
      }
      if (peek_ident("diagnostic")) {
        Loc at = next().loc;
        m.diagnostics.push_back(diagnostic(at));
        expect(";");
        continue;
      }
      m.decls.push_back(global_decl());
    }
    return m;
  }

 private:
  const Token& cur() const { return toks_[pos_]; }
  bool at_end() const { return cur().kind == Tok::End; }
  const Token& next() {
    const Token& t = toks_[pos_];
    if (t.kind != Tok::End) ++pos_;
    return t;
  }
  void next_not_end() {
    if (at_end()) fail(cur().loc, "unexpected end of text");
    next();
  }
  bool peek(std::string_view p) const { return cur().kind == Tok::Punct && cur().text == p; }
  bool peek_ident(std::string_view w) const { return cur().kind == Tok::Ident && cur().text == w; }
  bool eat(std::string_view p) {
    if (!peek(p)) return false;
    next();
    return true;
  }
  bool eat_ident(std::string_view w) {
    if (!peek_ident(w)) return false;
    next();
    return true;
  }
  [[noreturn]] void unexpected(std::string_view wanted) {
    std::string got = at_end() ? std::string("end of text") : "'" + std::string(cur().text) + "'";
    fail(cur().loc, "expected " + std::string(wanted) + ", found " + got);
  }
  void expect(std::string_view p) {
    if (!eat(p)) unexpected("'" + std::string(p) + "'");
  }
  std::string ident() {
    if (cur().kind != Tok::Ident) unexpected("an identifier");
    return std::string(next().text);
  }

  struct DepthGuard {
    explicit DepthGuard(Parser& p) : p_(p) {
      if (++p_.depth_ > kMaxDepth || stack_low()) fail(p_.cur().loc, "nesting too deep");
    }
    ~DepthGuard() { --p_.depth_; }
    Parser& p_;
  };

  // `(severity, rule)` of a diagnostic directive or attribute.
  Diagnostic diagnostic(Loc at) {
    Diagnostic d;
    d.loc = at;
    expect("(");
    d.severity = ident();
    expect(",");
    d.rule = ident();
    if (eat(".")) {
      d.rule += '.';
      d.rule += ident();
    }
    eat(",");
    expect(")");
    return d;
  }

  std::vector<Attr> attrs() {
    std::vector<Attr> out;
    while (peek("@")) {
      Attr a;
      a.loc = next().loc;
      a.name = ident();
      if (eat("(")) {
        while (!eat(")")) {
          a.args.push_back(expression());
          if (!peek(")")) expect(",");
        }
      }
      out.push_back(std::move(a));
    }
    return out;
  }

  // The node's height from its operands, within the bound.
  ExprPtr grown(ExprPtr e) {
    int below = 0;
    for (const ExprPtr& a : e->args) below = std::max(below, a->height);
    for (const ExprPtr& a : e->targs) below = std::max(below, a->height);
    e->height = below + 1;
    if (e->height > kMaxExprHeight) fail(e->loc, "expression nesting too deep");
    return e;
  }

  std::vector<ExprPtr> template_list() {
    std::vector<ExprPtr> out;
    next();  // template start
    while (cur().kind != Tok::TemplateEnd) {
      out.push_back(expression());
      if (cur().kind != Tok::TemplateEnd) expect(",");
    }
    next();
    if (out.empty()) fail(cur().loc, "empty template list");
    return out;
  }

  ExprPtr type_expr() {
    DepthGuard g(*this);
    auto e = std::make_unique<Expr>();
    e->kind = Expr::Ident;
    e->loc = cur().loc;
    e->name = ident();
    if (cur().kind == Tok::TemplateStart) {
      e->targs = template_list();
      e->has_targs = true;
    }
    return grown(std::move(e));
  }

  // Struct members and function parameters: `@attrs name: type`, separated
  // by commas, between the two brackets.
  std::vector<Param> typed_names(std::string_view open, std::string_view close) {
    std::vector<Param> out;
    expect(open);
    while (!eat(close)) {
      Param p;
      p.attrs = attrs();
      p.loc = cur().loc;
      p.name = ident();
      expect(":");
      p.type = type_expr();
      out.push_back(std::move(p));
      if (!peek(close)) expect(",");
    }
    return out;
  }

  Decl global_decl() {
    Decl d;
    d.attrs = attrs();
    d.loc = cur().loc;
    if (eat_ident("struct")) {
      d.kind = Decl::Struct;
      d.name = ident();
      d.members = typed_names("{", "}");
      return d;
    }
    if (eat_ident("fn")) {
      d.kind = Decl::Fn;
      d.name = ident();
      d.members = typed_names("(", ")");
      if (eat("->")) {
        d.ret_attrs = attrs();
        d.ret_type = type_expr();
      }
      d.body = block();
      return d;
    }
    if (eat_ident("alias")) {
      d.kind = Decl::Alias;
      d.name = ident();
      expect("=");
      d.type = type_expr();
      expect(";");
      return d;
    }
    if (eat_ident("const_assert")) {
      d.kind = Decl::ConstAssert;
      d.init = expression();
      expect(";");
      return d;
    }
    if (peek_ident("var")) {
      d.kind = Decl::Var;
      var_head(d.var_targs);
      d.name = ident();
      if (eat(":")) d.type = type_expr();
      if (eat("=")) d.init = expression();
      expect(";");
      return d;
    }
    if (eat_ident("const")) {
      d.kind = Decl::Const;
    } else if (eat_ident("override")) {
      d.kind = Decl::Override;
    } else {
      unexpected("a declaration");
    }
    d.name = ident();
    if (eat(":")) d.type = type_expr();
    if (eat("=")) {
      d.init = expression();
    } else if (d.kind == Decl::Const) {
      unexpected("'='");
    }
    expect(";");
    return d;
  }

  void var_head(std::vector<ExprPtr>& targs) {
    next();  // var
    if (cur().kind == Tok::TemplateStart) targs = template_list();
  }

  std::vector<StmtPtr> block() {
    DepthGuard g(*this);
    expect("{");
    std::vector<StmtPtr> out;
    while (!eat("}")) {
      if (at_end()) unexpected("'}'");
      if (eat(";")) continue;
      out.push_back(statement());
    }
    return out;
  }

  StmtPtr make(Stmt::Kind k, Loc loc) {
    auto s = std::make_unique<Stmt>();
    s->kind = k;
    s->loc = loc;
    return s;
  }

  // Declarations, assignments, increments and calls: the statements that may
  // also stand in a for loop's header (no trailing ';').
  StmtPtr simple_statement() {
    Loc loc = cur().loc;
    if (peek_ident("var")) {
      auto s = make(Stmt::Var, loc);
      var_head(s->var_targs);
      s->name = ident();
      if (eat(":")) s->type = type_expr();
      if (eat("=")) s->a = expression();
      return s;
    }
    if (peek_ident("let") || peek_ident("const")) {
      auto s = make(next().text == "let" ? Stmt::Let : Stmt::Const, loc);
      s->name = ident();
      if (eat(":")) s->type = type_expr();
      expect("=");
      s->a = expression();
      return s;
    }
    if (peek_ident("_")) {
      next();
      auto s = make(Stmt::Phony, loc);
      expect("=");
      s->a = expression();
      return s;
    }
    ExprPtr lhs = unary();
    if (eat("++")) {
      auto s = make(Stmt::Increment, loc);
      s->a = std::move(lhs);
      return s;
    }
    if (eat("--")) {
      auto s = make(Stmt::Decrement, loc);
      s->a = std::move(lhs);
      return s;
    }
    static const char* const kAssign[] = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="};
    for (const char* op : kAssign) {
      if (peek(op)) {
        auto s = make(Stmt::Assign, loc);
        s->name = std::string(next().text);
        s->a = std::move(lhs);
        s->b = expression();
        return s;
      }
    }
    if (lhs->kind != Expr::Call) fail(loc, "expected a statement");
    auto s = make(Stmt::CallStmt, loc);
    s->a = std::move(lhs);
    return s;
  }

  StmtPtr statement() {
    DepthGuard g(*this);
    if (peek("@")) {
      std::vector<Attr> a = attrs();
      bool takes = peek("{") || peek_ident("if") || peek_ident("switch") || peek_ident("loop") ||
                   peek_ident("for") || peek_ident("while");
      if (!takes) fail(a[0].loc, "this statement takes no attributes");
      StmtPtr s = statement();
      s->attrs = std::move(a);
      return s;
    }
    Loc loc = cur().loc;
    if (peek("{")) {
      auto s = make(Stmt::Block, loc);
      s->body = block();
      return s;
    }
    if (eat_ident("return")) {
      auto s = make(Stmt::Return, loc);
      if (!peek(";")) s->a = expression();
      expect(";");
      return s;
    }
    if (eat_ident("if")) return if_rest(loc);
    if (eat_ident("switch")) {
      auto s = make(Stmt::Switch, loc);
      s->a = expression();
      expect("{");
      while (!eat("}")) {
        SwitchCase c;
        c.loc = cur().loc;
        if (eat_ident("default")) {
          c.selectors.push_back(nullptr);
        } else {
          if (!eat_ident("case")) unexpected("'case' or 'default'");
          while (!peek(":") && !peek("{")) {
            if (eat_ident("default")) {
              c.selectors.push_back(nullptr);
            } else {
              c.selectors.push_back(expression());
            }
            if (!peek(":") && !peek("{")) expect(",");
          }
        }
        eat(":");
        c.body = block();
        s->cases.push_back(std::move(c));
      }
      return s;
    }
    if (eat_ident("loop")) {
      auto s = make(Stmt::Loop, loc);
      expect("{");
      while (!eat("}")) {
        if (at_end()) unexpected("'}'");
        if (eat(";")) continue;
        if (eat_ident("continuing")) {
          expect("{");
          while (!eat("}")) {
            if (at_end()) unexpected("'}'");
            if (eat(";")) continue;
            Loc bl = cur().loc;
            if (peek_ident("break") && toks_[pos_ + 1].kind == Tok::Ident && toks_[pos_ + 1].text == "if") {
              next();
              next();
              auto b = make(Stmt::BreakIf, bl);
              b->a = expression();
              expect(";");
              expect("}");
              s->continuing.push_back(std::move(b));
              break;
            }
            s->continuing.push_back(statement());
          }
          expect("}");
          break;
        }
        s->body.push_back(statement());
      }
      return s;
    }
    if (eat_ident("for")) {
      auto s = make(Stmt::For, loc);
      expect("(");
      if (!peek(";")) s->init = simple_statement();
      expect(";");
      if (!peek(";")) s->a = expression();
      expect(";");
      if (!peek(")")) s->update = simple_statement();
      expect(")");
      s->body = block();
      return s;
    }
    if (eat_ident("while")) {
      auto s = make(Stmt::While, loc);
      s->a = expression();
      s->body = block();
      return s;
    }
    if (eat_ident("break")) {
      if (peek_ident("if")) fail(loc, "'break if' may only end a continuing block");
      expect(";");
      return make(Stmt::Break, loc);
    }
    if (eat_ident("continue")) {
      expect(";");
      return make(Stmt::Continue, loc);
    }
    if (eat_ident("discard")) {
      expect(";");
      return make(Stmt::Discard, loc);
    }
    if (eat_ident("const_assert")) {
      auto s = make(Stmt::ConstAssert, loc);
      s->a = expression();
      expect(";");
      return s;
    }
    auto s = simple_statement();
    expect(";");
    return s;
  }

  StmtPtr if_rest(Loc loc) {
    auto s = make(Stmt::If, loc);
    s->a = expression();
    s->body = block();
    if (eat_ident("else")) {
      if (peek_ident("if")) {
        Loc l = next().loc;
        DepthGuard g(*this);
        s->else_body.push_back(if_rest(l));
      } else {
        s->else_body = block();
      }
    }
    return s;
  }

  ExprPtr binary(std::string op, ExprPtr l, ExprPtr r, Loc loc) {
    auto e = std::make_unique<Expr>();
    e->kind = Expr::Binary;
    e->loc = loc;
    e->name = std::move(op);
    e->args.push_back(std::move(l));
    e->args.push_back(std::move(r));
    return grown(std::move(e));
  }

  bool peek_any(std::initializer_list<std::string_view> ops) const {
    for (auto op : ops)
      if (peek(op)) return true;
    return false;
  }

  ExprPtr expression() {
    DepthGuard g(*this);
    ExprPtr u = unary();
    for (std::string_view op : {"&", "|", "^"}) {
      if (peek(op)) {
        while (peek(op)) {
          Loc l = next().loc;
          u = binary(std::string(op), std::move(u), unary(), l);
        }
        return u;
      }
    }
    ExprPtr r = relational(std::move(u));
    for (std::string_view op : {"&&", "||"}) {
      if (peek(op)) {
        while (peek(op)) {
          Loc l = next().loc;
          r = binary(std::string(op), std::move(r), relational(unary()), l);
        }
        return r;
      }
    }
    return r;
  }

  ExprPtr relational(ExprPtr u) {
    ExprPtr s = shift(std::move(u));
    if (peek_any({"<", ">", "<=", ">=", "==", "!="})) {
      Loc l = cur().loc;
      std::string op(next().text);
      s = binary(op, std::move(s), shift(unary()), l);
    }
    return s;
  }

  ExprPtr shift(ExprPtr u) {
    if (peek_any({"<<", ">>"})) {
      Loc l = cur().loc;
      std::string op(next().text);
      return binary(op, std::move(u), unary(), l);
    }
    ExprPtr m = multiplicative(std::move(u));
    while (peek_any({"+", "-"})) {
      Loc l = cur().loc;
      std::string op(next().text);
      m = binary(op, std::move(m), multiplicative(unary()), l);
    }
    return m;
  }

  ExprPtr multiplicative(ExprPtr u) {
    while (peek_any({"*", "/", "%"})) {
      Loc l = cur().loc;
      std::string op(next().text);
      u = binary(op, std::move(u), unary(), l);
    }
    return u;
  }

  ExprPtr unary() {
    DepthGuard g(*this);
    if (peek_any({"-", "!", "~", "*", "&"})) {
      auto e = std::make_unique<Expr>();
      e->kind = Expr::Unary;
      e->loc = cur().loc;
      e->name = std::string(next().text);
      e->args.push_back(unary());
      return grown(std::move(e));
    }
    ExprPtr e = primary();
    for (;;) {
      if (peek("[")) {
        auto ix = std::make_unique<Expr>();
        ix->kind = Expr::Index;
        ix->loc = next().loc;
        ix->args.push_back(std::move(e));
        ix->args.push_back(expression());
        expect("]");
        e = grown(std::move(ix));
      } else if (peek(".")) {
        auto m = std::make_unique<Expr>();
        m->kind = Expr::Member;
        m->loc = next().loc;
        m->name = ident();
        m->args.push_back(std::move(e));
        e = grown(std::move(m));
      } else {
        return e;
      }
    }
  }

  ExprPtr primary() {
    auto e = std::make_unique<Expr>();
    e->loc = cur().loc;
    const Token& t = cur();
    if (t.kind == Tok::Int || t.kind == Tok::Float) {
      e->kind = t.kind == Tok::Int ? Expr::IntLit : Expr::FloatLit;
      e->name = std::string(next().text);
      return e;
    }
    if (eat("(")) {
      ExprPtr inner = expression();
      expect(")");
      return inner;
    }
    if (t.kind != Tok::Ident) unexpected("an expression");
    e->name = ident();
    if (e->name == "true" || e->name == "false") {
      e->kind = Expr::BoolLit;
      return e;
    }
    e->kind = Expr::Ident;
    if (cur().kind == Tok::TemplateStart) {
      e->targs = template_list();
      e->has_targs = true;
    }
    if (eat("(")) {
      e->kind = Expr::Call;
      while (!eat(")")) {
        e->args.push_back(expression());
        if (!peek(")")) expect(",");
      }
    }
    return grown(std::move(e));
  }

  std::vector<Token> toks_;
  std::size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace

std::vector<Token> tokenize(std::string_view text) {
  std::vector<Token> toks = Lexer(text).run();
  discover_templates(toks);
  return toks;
}

Module parse(std::string_view text) {
  if (text.size() > kMaxText) fail(Loc{}, "shader text too large");
  return Parser(tokenize(text)).module();
}

}  // namespace rw_gpu::wgsl::detail
