// The values of the music track scripts: what the text reader makes of the
// Name{...} calls of a script, and the arguments that the recording functions
// of a precompiled script pass on. These values are the scripts' own and have
// nothing to do with the Lua interpreter's values.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "rw/core/result.hpp"

namespace rw_audio::stream {

// Bounds of the text reader.
inline constexpr std::size_t kMaxScriptBytes = 4194304;
inline constexpr std::uint64_t kMaxParseSteps = 2000000;
inline constexpr unsigned kMaxNesting = 16;
// Positional items, nested declarations and call arguments kept per list.
inline constexpr std::size_t kMaxListItems = 64;

struct Value;
// Fields by name; a later field of a name replaces the earlier.
using FieldMap = std::map<std::string, Value, std::less<>>;

struct Table {
  std::vector<Value> items;
  // Nested declarations Name{...}: the name and the fields of its table.
  std::vector<std::pair<std::string, FieldMap>> decls;
  FieldMap fields;

  bool operator==(const Table&) const;
};

// A call Name(args) written as a value.
struct Call {
  std::string name;
  std::vector<Value> args;

  bool operator==(const Call&) const;
};

// A bare identifier other than a truth word.
struct Name {
  std::string text;

  bool operator==(const Name&) const = default;
};

struct Value {
  enum class Kind : std::uint8_t { Number = 0, Text = 1, Table = 2, Call = 3, Name = 4 };
  // The alternatives in Kind's order.
  std::variant<double, std::string, Table, Call, Name> v;

  Kind kind() const { return static_cast<Kind>(v.index()); }
  const double* number() const { return std::get_if<double>(&v); }
  const std::string* text() const { return std::get_if<std::string>(&v); }
  const Table* table() const { return std::get_if<Table>(&v); }
  const Call* call() const { return std::get_if<Call>(&v); }
  const Name* name() const { return std::get_if<Name>(&v); }

  // Milliseconds: a whole number (magnitude below 9e15, cut toward zero), or
  // ms(minutes, seconds, milliseconds) whose first argument is one.
  std::optional<std::int64_t> as_ms() const;

  bool operator==(const Value&) const = default;
};

// minutes × 60,000 + seconds × 1,000 + milliseconds, each step stopping at
// the signed 64-bit limits.
std::int64_t ms(std::int64_t minutes, std::int64_t seconds, std::int64_t millis);

// One Name{...} call of a text script.
struct DeclCall {
  std::string name;
  FieldMap fields;

  bool operator==(const DeclCall&) const = default;
};

// Reads the calls of a script text without running it; `addon1` and
// `addon2` are what conditions on SndAddonInstalled and SndAddon2Installed
// see. Fails only on the reader's bounds (size, steps, nesting).
rw_core::Result<std::vector<DeclCall>> parse_calls(std::string_view text, bool addon1, bool addon2);

// An argument recorded from a run of a precompiled script.
struct ScriptArg {
  enum class Kind : std::uint8_t { Number = 0, Text = 1, Word = 2, List = 3, Fields = 4 };
  Kind kind = Kind::Number;
  double number = 0;  // Number
  std::string text;   // Text and Word ("true" and "false" for truth values)
  std::vector<ScriptArg> list;
  std::vector<std::pair<std::string, ScriptArg>> fields;

  // Defined where the type is complete: the members hold the type itself.
  ScriptArg();
  ~ScriptArg();
  ScriptArg(const ScriptArg&);
  ScriptArg(ScriptArg&&) noexcept;
  ScriptArg& operator=(const ScriptArg&);
  ScriptArg& operator=(ScriptArg&&) noexcept;

  static ScriptArg of_number(double x);
  static ScriptArg of_text(std::string s);
  static ScriptArg of_word(std::string s);
  static ScriptArg of_list(std::vector<ScriptArg> items);
  static ScriptArg of_fields(std::vector<std::pair<std::string, ScriptArg>> fields);

  bool operator==(const ScriptArg&) const;
};

using ScriptFields = std::vector<std::pair<std::string, ScriptArg>>;

// Number → Number, Text → Text, Word → Name, List → a table of items,
// Fields → a table of fields.
Value script_value(const ScriptArg& arg);
// The field map of a recorded argument list; the last of a name wins.
FieldMap script_fields(const ScriptFields& args);

}  // namespace rw_audio::stream
