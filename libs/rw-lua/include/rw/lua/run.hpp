// The front door for Lua text: picks the dialect from the chunk's first
// bytes and runs it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "rw/lua/error.hpp"
#include "rw/lua/value.hpp"
#include "rw/lua/vm.hpp"

namespace rw_lua {

// The dialect a text selects: a first line "--!lua55" or "--!lua50" after
// leading blanks (space, tab, line feed, form feed, carriage return), else
// the classic dialect.
enum class TextDialect { Classic, Lua50, Lua55 };
TextDialect dialect_of(std::string_view source);

// Runs one chunk of text and returns what it returned. Classic text is
// parsed and run by the classic interpreter, 5.5 text by the 5.x parser and
// tree interpreter, 5.0 text is loaded by load50 and called.
LuaResult<std::vector<Value>> run(State& state, std::string_view chunk_name, std::string_view source);

// Loads a 5.0 chunk without running it: bytes that begin with ESC "Lua" as
// a precompiled chunk (whose main function must capture no upvalues), any
// other bytes as 5.0 text. The function's environment is the state's 5.0
// library overlay.
LuaResult<Value> load50(State& state, std::string_view chunk_name, std::span<const std::uint8_t> bytes);
LuaResult<Value> load50(State& state, std::string_view chunk_name, std::string_view bytes);

// Runs one precompiled Lua 4.0 chunk: loads it, makes its main function a
// function value and calls it with no arguments. A malformed chunk fails
// with the loader's run-time error naming `chunk_name`.
LuaResult<std::vector<Value>> run_bytecode(State& state, std::string_view chunk_name,
                                           std::span<const std::uint8_t> bytes);

}  // namespace rw_lua
