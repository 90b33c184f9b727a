#include "rw/lua/classic/lex.hpp"


#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "core/text_util.hpp"
#include "rw/core/result.hpp"
#include "rw/core/text.hpp"
#include "rw/lua/core/num.hpp"

namespace rw_lua::lex {

namespace {

constexpr std::array<std::string_view, kTokenKinds> kSpellings = {
    "and", "break", "do", "else", "elseif", "end", "for", "function", "if", "in", "local", "nil", "not", "or",
    "repeat", "return", "then", "until", "while", "true", "false", "goto", "global", "<name>", "<number>",
    "<integer>", "<string>", "+", "-", "*", "/", "%", "^", "#", "==", "~=", "<=", ">=", "<", ">", "=", "(", ")",
    "{", "}", "[", "]", ";", ",", ".", "..", "...", ":", "::", "//", "&", "|", "~", "<<", ">>", "<eof>"};

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_alnum(char c) { return is_alpha(c) || is_digit(c); }
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
bool is_blank(char c) { return num::is_number_blank(static_cast<unsigned char>(c)); }

// Keywords of the dialect, found by length and a direct comparison.
std::optional<Tok> keyword(std::string_view w, Dialect d) {
  const int last = d == kClassic ? static_cast<int>(Tok::While)
                                 : (d == k50 ? static_cast<int>(Tok::False) : static_cast<int>(Tok::Global));
  if (w.size() < 2 || w.size() > 8) return std::nullopt;
  for (int k = 0; k <= last; ++k) {
    if (kSpellings[static_cast<std::size_t>(k)] == w) return static_cast<Tok>(k);
  }
  return std::nullopt;
}

class Lexer {
 public:
  Lexer(std::string_view src, Dialect d) : src_(src), d_(d) {}

  LuaResult<std::vector<Lexed>> run();

 private:
  LuaError err(std::string_view msg) const { return LuaError::syntax(rw_core::cat(msg, " at line ", line_)); }
  void push(Token t) { out_.push_back(Lexed{std::move(t), line_}); }
  void push(Tok k) { push(Token(k)); }
  char at(std::size_t i) const { return i < src_.size() ? src_[i] : '\0'; }
  bool has(std::size_t i) const { return i < src_.size(); }
  void newline() {
    if (line_ < std::numeric_limits<std::uint32_t>::max()) ++line_;
  }

  LuaStatus comment();
  LuaStatus long_string();
  LuaStatus quoted(char quote);
  LuaStatus number();
  // Level of a "[" "="* "[" opening at pos_, or -1.
  long opening_level() const;
  // Reads up to the closing bracket of `level`; the position ends after it.
  bool skip_to_close(long level, std::string* contents);
  // The nested "[[ ]]" form of dialect 1.
  bool skip_nested(std::string* contents);

  std::string_view src_;
  Dialect d_;
  std::size_t pos_ = 0;
  std::uint32_t line_ = 1;
  std::vector<Lexed> out_;
};

long Lexer::opening_level() const {
  if (at(pos_) != '[') return -1;
  std::size_t i = pos_ + 1;
  while (has(i) && src_[i] == '=') ++i;
  if (at(i) != '[') return -1;
  return static_cast<long>(i - pos_ - 1);
}


bool Lexer::skip_to_close(long level, std::string* contents) {
  const std::size_t n = src_.size();
  while (pos_ < n) {
    const char c = src_[pos_];
    if (c == ']') {
      std::size_t i = pos_ + 1;
      while (i < n && src_[i] == '=') ++i;
      if (i < n && src_[i] == ']' && static_cast<long>(i - pos_ - 1) == level) {
        pos_ = i + 1;
        return true;
      }
      if (contents) contents->append(src_.substr(pos_, i - pos_));
      pos_ = i;
      continue;
    }
    if (c == '\n') newline();
    if (contents) contents->push_back(c);
    ++pos_;
  }
  return false;
}

bool Lexer::skip_nested(std::string* contents) {
  const std::size_t n = src_.size();
  int depth = 0;
  while (pos_ < n) {
    const char c = src_[pos_];
    if (c == '[' && at(pos_ + 1) == '[') {
      ++depth;
      if (contents) contents->append("[[");
      pos_ += 2;
    } else if (c == ']' && at(pos_ + 1) == ']') {
      if (depth == 0) {
        pos_ += 2;
        return true;
      }
      --depth;
      if (contents) contents->append("]]");
      pos_ += 2;
    } else {
      if (c == '\n') newline();
      if (contents) contents->push_back(c);
      ++pos_;
    }
  }
  return false;
}

LuaStatus Lexer::comment() {
  pos_ += 2;  // "--"
  if (d_ == k50) {
    if (at(pos_) == '[' && at(pos_ + 1) == '[') {
      pos_ += 2;
      if (!skip_nested(nullptr)) return err("unfinished long comment");
      return {};
    }
  } else if (const long level = opening_level(); level >= 0) {
    pos_ += static_cast<std::size_t>(level) + 2;
    if (!skip_to_close(level, nullptr)) return err("unfinished long comment");
    // The classic dialect drops the rest of the closing line too.
    if (d_ == kClassic) {
      while (pos_ < src_.size() && src_[pos_] != '\n') ++pos_;
    }
    return {};
  }
  while (pos_ < src_.size() && src_[pos_] != '\n') ++pos_;
  return {};
}

LuaStatus Lexer::long_string() {
  long level = 0;
  if (d_ == k50) {
    pos_ += 2;
  } else {
    level = opening_level();
    pos_ += static_cast<std::size_t>(level) + 2;
  }
  if (at(pos_) == '\r') ++pos_;
  if (at(pos_) == '\n') {
    newline();
    ++pos_;
  }
  Token t(Tok::Str);
  const bool closed = d_ == k50 ? skip_nested(&t.text) : skip_to_close(level, &t.text);
  if (!closed) return err("unfinished long string");
  push(std::move(t));
  return {};
}

LuaStatus Lexer::quoted(char quote) {
  ++pos_;
  Token t(Tok::Str);
  std::string& s = t.text;
  const std::size_t n = src_.size();
  for (;;) {
    if (pos_ >= n || src_[pos_] == '\n') return err("unfinished string");
    const char c = src_[pos_];
    if (c == quote) {
      ++pos_;
      break;
    }
    if (c != '\\') {
      s.push_back(c);
      ++pos_;
      continue;
    }
    ++pos_;
    if (pos_ >= n) return err("unfinished escape");
    const char e = src_[pos_];
    switch (e) {
      case '\n':
        newline();
        s.push_back('\n');
        ++pos_;
        continue;
      case '"': case '\'': case '\\':
        s.push_back(e);
        ++pos_;
        continue;
      case 'a': s.push_back('\a'); ++pos_; continue;
      case 'b': s.push_back('\b'); ++pos_; continue;
      case 'f': s.push_back('\f'); ++pos_; continue;
      case 'n': s.push_back('\n'); ++pos_; continue;
      case 'r': s.push_back('\r'); ++pos_; continue;
      case 't': s.push_back('\t'); ++pos_; continue;
      case 'v': s.push_back('\v'); ++pos_; continue;
      default: break;
    }
    if ((e == '[' || e == ']') && d_ == k50) {
      s.push_back(e);
      ++pos_;
      continue;
    }
    if (is_digit(e)) {
      int v = e - '0';
      ++pos_;
      if (is_digit(at(pos_))) {
        v = v * 10 + (src_[pos_] - '0');
        ++pos_;
        if (is_digit(at(pos_)) && v * 10 + (src_[pos_] - '0') <= 255) {
          v = v * 10 + (src_[pos_] - '0');
          ++pos_;
        }
      }
      s.push_back(static_cast<char>(static_cast<unsigned char>(v)));
      continue;
    }
    if (d_ == k55 && e == 'x') {
      const int h1 = hex_value(at(pos_ + 1));
      const int h2 = h1 >= 0 ? hex_value(at(pos_ + 2)) : -1;
      if (h1 < 0 || h2 < 0) return err("hexadecimal digit expected");
      s.push_back(static_cast<char>(static_cast<unsigned char>(h1 * 16 + h2)));
      pos_ += 3;
      continue;
    }
    if (d_ == k55 && e == 'z') {
      ++pos_;
      while (pos_ < n && is_blank(src_[pos_])) {
        if (src_[pos_] == '\n') newline();
        ++pos_;
      }
      continue;
    }
    if (d_ == k55 && e == 'u') {
      ++pos_;
      if (at(pos_) != '{') return err("missing `{` in \\u{xxxx}");
      ++pos_;
      if (hex_value(at(pos_)) < 0) return err("hexadecimal digit expected in \\u{...}");
      std::uint32_t v = 0;
      while (hex_value(at(pos_)) >= 0) {
        const std::uint64_t next = static_cast<std::uint64_t>(v) * 16 + static_cast<std::uint64_t>(hex_value(src_[pos_]));
        v = next > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(next);
        ++pos_;
      }
      if (at(pos_) != '}') return err("missing `}` in \\u{xxxx}");
      ++pos_;
      if (v > 0x10FFFF) return err("UTF-8 value too large");
      if (v < 0x80) {
        s.push_back(static_cast<char>(v));
      } else if (v < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (v >> 6)));
        s.push_back(static_cast<char>(0x80 | (v & 0x3F)));
      } else if (v < 0x10000) {
        s.push_back(static_cast<char>(0xE0 | (v >> 12)));
        s.push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (v & 0x3F)));
      } else {
        s.push_back(static_cast<char>(0xF0 | (v >> 18)));
        s.push_back(static_cast<char>(0x80 | ((v >> 12) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (v & 0x3F)));
      }
      continue;
    }
    return err("invalid escape sequence");
  }
  push(std::move(t));
  return {};
}

LuaStatus Lexer::number() {
  const std::size_t start = pos_;
  const std::size_t n = src_.size();
  auto malformed_hex = [&] { return LuaError::syntax(rw_core::cat("malformed number at line ", line_)); };
  if (d_ != k50 && src_[pos_] == '0' && (at(pos_ + 1) == 'x' || at(pos_ + 1) == 'X')) {
    pos_ += 2;
    const std::size_t run = pos_;
    while (pos_ < n && (hex_value(src_[pos_]) >= 0 || src_[pos_] == '.')) ++pos_;
    const std::string_view digits = src_.substr(run, pos_ - run);
    bool has_exp = false;
    std::int64_t exp = 0;
    if (at(pos_) == 'p' || at(pos_) == 'P') {
      has_exp = true;
      ++pos_;
      bool neg = false;
      if (at(pos_) == '+' || at(pos_) == '-') {
        neg = at(pos_) == '-';
        ++pos_;
      }
      const std::size_t ds = pos_;
      std::int64_t v = 0;
      bool fits = true;
      while (pos_ < n && is_digit(src_[pos_])) {
        if (v <= 2147483648LL) v = v * 10 + (src_[pos_] - '0');
        ++pos_;
      }
      if (pos_ == ds) return malformed_hex();
      if (v > 2147483648LL || (!neg && v > 2147483647LL)) fits = false;
      if (!fits) return malformed_hex();
      exp = neg ? -v : v;
    }
    const std::size_t dot = digits.find('.');
    if (dot != std::string_view::npos && digits.find('.', dot + 1) != std::string_view::npos) return malformed_hex();
    if (d_ == k55 && dot == std::string_view::npos && !has_exp && !digits.empty()) {
      std::uint64_t v = 0;
      bool fits = true;
      for (char c : digits) {
        if (v > (std::uint64_t{0x7FFFFFFFFFFFFFFF} >> 4)) {
          fits = false;
          break;
        }
        v = v * 16 + static_cast<std::uint64_t>(hex_value(c));
      }
      if (fits && v <= std::uint64_t{0x7FFFFFFFFFFFFFFF}) {
        Token t(Tok::Integer);
        t.integer = static_cast<std::int64_t>(v);
        push(std::move(t));
        return {};
      }
    }
    double value = 0;
    std::size_t i = 0;
    for (; i < digits.size() && digits[i] != '.'; ++i) value = value * 16 + hex_value(digits[i]);
    if (i < digits.size()) {
      int k = 0;
      for (++i; i < digits.size(); ++i) {
        ++k;
        value += std::ldexp(static_cast<double>(hex_value(digits[i])), k < 300 ? -4 * k : -1200);
      }
    }
    if (has_exp) value = std::ldexp(value, static_cast<int>(exp));
    Token t(Tok::Number);
    t.number = value;
    push(std::move(t));
    return {};
  }
  while (pos_ < n && (is_digit(src_[pos_]) || src_[pos_] == '.')) ++pos_;
  bool has_exp = false;
  if (at(pos_) == 'e' || at(pos_) == 'E') {
    has_exp = true;
    ++pos_;
    if (at(pos_) == '+' || at(pos_) == '-') ++pos_;
    while (pos_ < n && is_digit(src_[pos_])) ++pos_;
  }
  const std::string_view run = src_.substr(start, pos_ - start);
  if (d_ == k55 && !has_exp && run.find('.') == std::string_view::npos) {
    std::uint64_t v = 0;
    bool fits = true;
    for (char c : run) {
      const auto digit = static_cast<std::uint64_t>(c - '0');
      if (v > (std::uint64_t{0x7FFFFFFFFFFFFFFF} - digit) / 10) {
        fits = false;
        break;
      }
      v = v * 10 + digit;
    }
    if (fits) {
      Token t(Tok::Integer);
      t.integer = static_cast<std::int64_t>(v);
      push(std::move(t));
      return {};
    }
  }
  const auto parsed = num::parse_double_prefix(run);
  if (!parsed || parsed->second != run.size()) {
    return LuaError::syntax(rw_core::cat("malformed number '", run, "' at line ", line_));
  }
  Token t(Tok::Number);
  t.number = parsed->first;
  push(std::move(t));
  return {};
}

LuaResult<std::vector<Lexed>> Lexer::run() {
  const std::size_t n = src_.size();
  out_.reserve(n / 4 + 1);
  if (d_ == k50 && at(0) == '#') {
    while (pos_ < n && src_[pos_] != '\n') ++pos_;
  }
  while (pos_ < n) {
    const char c = src_[pos_];
    switch (c) {
      case '\n':
        newline();
        [[fallthrough]];
      case '\t': case '\f': case '\r': case ' ':
        ++pos_;
        continue;
      case '"': case '\'':
        if (auto s = quoted(c); !s) return std::move(s).error();
        continue;
      case '#': push(Tok::Hash); ++pos_; continue;
      case '%': push(Tok::Percent); ++pos_; continue;
      case '-':
        if (at(pos_ + 1) == '-') {
          if (auto s = comment(); !s) return std::move(s).error();
        } else {
          push(Tok::Minus);
          ++pos_;
        }
        continue;
      case '.':
        if (is_digit(at(pos_ + 1))) {
          if (auto s = number(); !s) return std::move(s).error();
        } else if (at(pos_ + 1) == '.') {
          if (at(pos_ + 2) == '.') {
            push(Tok::Dots);
            pos_ += 3;
          } else {
            push(Tok::Concat);
            pos_ += 2;
          }
        } else {
          push(Tok::Dot);
          ++pos_;
        }
        continue;
      case '[':
        if (d_ == k50 ? at(pos_ + 1) == '[' : opening_level() >= 0) {
          if (auto s = long_string(); !s) return std::move(s).error();
        } else {
          push(Tok::LBracket);
          ++pos_;
        }
        continue;
      default: break;
    }
    if (is_digit(c)) {
      if (auto s = number(); !s) return std::move(s).error();
      continue;
    }
    if (is_alpha(c)) {
      const std::size_t start = pos_;
      while (pos_ < n && is_alnum(src_[pos_])) ++pos_;
      const std::string_view word = src_.substr(start, pos_ - start);
      if (auto k = keyword(word, d_)) {
        push(*k);
      } else {
        Token t(Tok::Name);
        t.text = std::string(word);
        push(std::move(t));
      }
      continue;
    }
    const char c2 = at(pos_ + 1);
    Tok two = Tok::Eof;
    if (c2 == '=' && (c == '=' || c == '~' || c == '<' || c == '>')) {
      two = c == '=' ? Tok::Eq : c == '~' ? Tok::Ne : c == '<' ? Tok::Le : Tok::Ge;
    } else if (d_ == k55) {
      if (c == '/' && c2 == '/') two = Tok::DoubleSlash;
      if (c == ':' && c2 == ':') two = Tok::DoubleColon;
      if (c == '<' && c2 == '<') two = Tok::Shl;
      if (c == '>' && c2 == '>') two = Tok::Shr;
    }
    if (two != Tok::Eof) {
      push(two);
      pos_ += 2;
      continue;
    }
    Tok one = Tok::Eof;
    switch (c) {
      case '+': one = Tok::Plus; break;
      case '*': one = Tok::Star; break;
      case '/': one = Tok::Slash; break;
      case '^': one = Tok::Caret; break;
      case '=': one = Tok::Assign; break;
      case '<': one = Tok::Lt; break;
      case '>': one = Tok::Gt; break;
      case '(': one = Tok::LParen; break;
      case ')': one = Tok::RParen; break;
      case '{': one = Tok::LBrace; break;
      case '}': one = Tok::RBrace; break;
      case ']': one = Tok::RBracket; break;
      case ';': one = Tok::Semi; break;
      case ',': one = Tok::Comma; break;
      case ':': one = Tok::Colon; break;
      case '&': if (d_ == k55) one = Tok::Amp; break;
      case '|': if (d_ == k55) one = Tok::Pipe; break;
      case '~': if (d_ == k55) one = Tok::Tilde; break;
      default: break;
    }
    if (one == Tok::Eof) return err("unexpected symbol");
    push(one);
    ++pos_;
  }
  push(Tok::Eof);
  return std::move(out_);
}

}  // namespace

std::string Token::spelling() const {
  switch (kind) {
    case Tok::Name: return text;
    case Tok::Str: return detail::utf8_lossy(text);
    case Tok::Number: return num::format_number_prec(number, 16);
    case Tok::Integer: return std::to_string(integer);
    default: return std::string(kSpellings[static_cast<std::size_t>(kind)]);
  }
}

bool operator==(const Token& a, const Token& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case Tok::Name:
    case Tok::Str: return a.text == b.text;
    case Tok::Number: return a.number == b.number;
    case Tok::Integer: return a.integer == b.integer;
    default: return true;
  }
}

LuaResult<std::vector<Lexed>> lex_as(std::string_view text, Dialect dialect) {
  return Lexer(text, dialect).run();
}

}  // namespace rw_lua::lex
