// The parser of the 5.x dialects: 5.0 text (mode 1) and 5.5 text (mode 2)
// into the 5.x syntax tree, with the compile-time checks of each dialect.
#pragma once

#include <string_view>

#include "rw/lua/error.hpp"
#include "rw/lua/lua55/ast.hpp"

namespace rw_lua::parse55 {

// Nested parse steps one chunk may use; one more is a syntax error.
inline constexpr unsigned kMaxDepth = 200;

// Parses one chunk in dialect 1 or 2. Errors are syntax errors reading
// "CHUNK:LINE: MESSAGE near 'TOKEN'"; lexical errors come back unchanged.
LuaResult<ast55::Chunk> parse55(std::string_view chunk_name, std::string_view source, int dialect);

}  // namespace rw_lua::parse55
