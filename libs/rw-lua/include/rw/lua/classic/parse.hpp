// The classic parser: classic text to the classic syntax tree, with every
// name resolved and the classic visibility rules enforced.
#pragma once

#include <string_view>

#include "rw/lua/classic/ast.hpp"
#include "rw/lua/error.hpp"

namespace rw_lua::parse {

// Nesting levels (statements, expressions, function bodies and chained
// operators or suffixes) one chunk may use; deeper text is a syntax error
// "chunk has too many syntax levels".
inline constexpr unsigned kMaxSyntaxLevels = 200;

// Parses one chunk; runs nothing. Errors are syntax errors whose message ends
// with ";\n  last token read: `TOKEN' at line N in CHUNK" (lexical errors
// read "MESSAGE at line N").
LuaResult<ast::Chunk> parse(std::string_view chunk_name, std::string_view text);

}  // namespace rw_lua::parse
