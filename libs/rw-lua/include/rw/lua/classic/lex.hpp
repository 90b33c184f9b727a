// The Lua lexer shared by the three dialects: the whole chunk becomes one
// token list before parsing starts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rw/lua/error.hpp"

namespace rw_lua::lex {

// Dialect 0 is the classic dialect, 1 the 5.0 dialect, 2 the 5.5 dialect.
using Dialect = std::uint8_t;
inline constexpr Dialect kClassic = 0;
inline constexpr Dialect k50 = 1;
inline constexpr Dialect k55 = 2;

// Token kinds in their fixed order (the order is their number).
enum class Tok : std::uint8_t {
  And, Break, Do, Else, Elseif, End, For, Function, If, In, Local, Nil, Not, Or, Repeat, Return, Then, Until, While,
  True, False,
  Goto, Global,
  Name,
  Number,
  Integer,
  Str,
  Plus, Minus, Star, Slash, Percent, Caret, Hash,
  Eq, Ne, Le, Ge, Lt, Gt, Assign,
  LParen, RParen, LBrace, RBrace, LBracket, RBracket, Semi, Comma,
  Dot, Concat, Dots, Colon,
  DoubleColon, DoubleSlash, Amp, Pipe, Tilde, Shl, Shr,
  Eof,
};

inline constexpr int kTokenKinds = 61;

// One token: its kind and, for names, strings and numbers, its payload.
struct Token {
  Tok kind = Tok::Eof;
  double number = 0;         // Number
  std::int64_t integer = 0;  // Integer
  std::string text;          // Name: the identifier; Str: the bytes

  Token() = default;
  explicit Token(Tok k) : kind(k) {}

  // The text that parser messages show for the token.
  std::string spelling() const;

  // Same kind and equal payload.
  friend bool operator==(const Token& a, const Token& b);
};

// A token and the line on which it ends.
struct Lexed {
  Token token;
  std::uint32_t line = 1;
};

// The tokens of the whole chunk, ending with one Eof, or the first lexical
// error as a syntax error "{message} at line {line}".
LuaResult<std::vector<Lexed>> lex_as(std::string_view text, Dialect dialect);

}  // namespace rw_lua::lex
