// Lexes any bytes in every dialect: either a token list ending in one Eof
// with non-decreasing lines, or a syntax error.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rw/lua/classic/lex.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (rw_lua::lex::Dialect d = 0; d <= 2; ++d) {
    auto r = rw_lua::lex::lex_as(text, d);
    if (!r.ok()) {
      if (r.error().kind() != rw_lua::LuaErrorKind::Syntax) __builtin_trap();
      continue;
    }
    const auto& toks = *r;
    if (toks.empty() || toks.back().token.kind != rw_lua::lex::Tok::Eof) __builtin_trap();
    std::uint32_t line = 1;
    for (std::size_t i = 0; i < toks.size(); ++i) {
      if (toks[i].line < line) __builtin_trap();
      if (i + 1 < toks.size() && toks[i].token.kind == rw_lua::lex::Tok::Eof) __builtin_trap();
      line = toks[i].line;
      (void)toks[i].token.spelling();
    }
  }
  return 0;
}
