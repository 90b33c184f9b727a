// The script variables (chunk 0x07F5, version 3) and the quest book (chunk
// 0x0812, version 2) of the player-database dump.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rw/save/error.hpp"
#include "rw/save/text.hpp"

namespace rw_save {

inline constexpr std::uint16_t kScriptVarsChunk = 0x07F5;
inline constexpr std::uint16_t kQuestBookChunk = 0x0812;
inline constexpr std::uint32_t kMaxScriptVarRows = 4'194'304;

// The type byte of a variable's value: 0 nil, 1 integer, 2 string.
struct ScriptVarKind {
  std::uint8_t byte = 0;

  static const ScriptVarKind Nil;
  static const ScriptVarKind Int;
  static const ScriptVarKind Str;

  // Fails (parse) for any byte but 0, 1 and 2.
  static Result<ScriptVarKind> from_byte(std::uint8_t byte);

  bool operator==(const ScriptVarKind&) const = default;
};
inline constexpr ScriptVarKind ScriptVarKind::Nil{0};
inline constexpr ScriptVarKind ScriptVarKind::Int{1};
inline constexpr ScriptVarKind ScriptVarKind::Str{2};

// One script variable. Both texts keep the code units they were read with
// beside their UTF-8 form: the name's units are always what is written; the
// string value's units are written while they still read as `text_value`,
// and a changed `text_value` is written as its own UTF-16 encoding. So a row
// that is not changed writes back the bytes it was read from, unpaired
// surrogates and characters beyond the basic plane included.
struct ScriptVarRow {
  std::uint32_t scope = 0;  // carried as read
  std::string name;
  std::vector<std::uint16_t> name_units;
  ScriptVarKind kind;
  std::uint32_t int_value = 0;  // present whatever the kind
  std::string text_value;       // present whatever the kind
  std::vector<std::uint16_t> text_units;

  bool operator==(const ScriptVarRow&) const = default;
};

struct ScriptVarTable {
  std::vector<ScriptVarRow> rows;

  // The rows of a 0x07F5 payload in order; bytes after the last row are
  // ignored.
  static Result<ScriptVarTable> decode(ByteView payload);

  bool operator==(const ScriptVarTable&) const = default;
};

// The 0x07F5 payload of the rows.
Bytes encode_script_vars(const std::vector<ScriptVarRow>& rows);

// A row made from the script host's own values; both texts' units are their
// UTF-16 encoding. The kind byte is kept as given.
ScriptVarRow script_var_row(std::uint32_t scope, std::string_view name, std::uint8_t kind, std::uint32_t int_value,
                            std::string_view text_value);

namespace scripts {

// 18 bytes in the payload.
struct QuestRow {
  std::uint32_t owner = 0;     // whose rows the quest windows list
  std::uint32_t quest_id = 0;
  std::uint32_t state = 0;     // the windows list rows whose state is not 0
  std::array<std::uint16_t, 3> extra{};  // carried as read

  bool operator==(const QuestRow&) const = default;
};

struct QuestBook {
  std::uint32_t head = 0;  // carried as read
  std::vector<QuestRow> rows;

  // A head word, a row count n and exactly n rows; failures are of the
  // chunk kind.
  static SaveResult<QuestBook> decode(ByteView payload);
  Bytes encode() const;

  bool operator==(const QuestBook&) const = default;
};

}  // namespace scripts
}  // namespace rw_save
