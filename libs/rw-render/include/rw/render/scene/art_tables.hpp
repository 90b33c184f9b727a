// The game's Lua data tables: a data file that builds one table and returns
// it, read as the list of its (key, value) pairs, and single fields of one
// row. The files are outside input (mods replace them): each runs in a fresh
// state with statement and memory budgets, so a file that loops or balloons
// fails like any script error.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rw/core/result.hpp"
#include "rw/lua/value.hpp"

namespace rw_io::vfs {
class Vfs;
}

namespace rw_render::art {

using Row = std::pair<rw_lua::Value, rw_lua::Value>;

// Statements and bytes one data file may use.
inline constexpr std::uint64_t kDataFileStatementBudget = 50'000'000;
inline constexpr std::uint64_t kDataFileMemoryBudget = std::uint64_t{256} << 20;

// The pairs of the table the file returns, in the table's storage order.
// A read failure is returned as it is; a script error is a parse error
// "PATH: ERROR"; a file that returns no table a schema error
// "PATH returns no table".
rw_core::Result<std::vector<Row>> lua_table(const rw_io::vfs::Vfs& vfs, std::string_view path);

// The row's field as text (numbers in their text form, invalid UTF-8
// replaced by U+FFFD); none for a row that is not a table and for other
// kinds. Look-ups are raw: a metatable never supplies a field.
std::optional<std::string> field(const rw_lua::Value& row, std::string_view name);
// The row's field as a number (numeric text with white space around it
// included); none otherwise.
std::optional<double> number_field(const rw_lua::Value& row, std::string_view name);

}  // namespace rw_render::art
