#include "rw/save/scriptvars.hpp"

#include <algorithm>

#include "rw/core/text.hpp"
#include "util/bytes.hpp"
#include "util/utf16.hpp"

namespace rw_save {

using rw_core::cat;

namespace {

constexpr std::uint32_t kFirstRows = 4096;
constexpr std::size_t kQuestRowBytes = 18;

}  // namespace

Result<ScriptVarKind> ScriptVarKind::from_byte(std::uint8_t byte) {
  if (byte > Str.byte)
    return Error(ErrorKind::Parse,
                 cat("script-variable type byte ", unsigned{byte}, " is not 0 (Nil), 1 (int) or 2 (string)"));
  return ScriptVarKind{byte};
}

Result<ScriptVarTable> ScriptVarTable::decode(ByteView payload) {
  rw_io::Cursor c(payload);
  RW_TRY_ASSIGN(std::uint32_t count, c.u32());
  if (count > kMaxScriptVarRows)
    return Error(ErrorKind::Limit, cat(count, " script-variable rows is above the ", kMaxScriptVarRows, " ceiling"));
  ScriptVarTable table;
  table.rows.reserve(std::min(count, kFirstRows));
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto failed = [i](Error e, std::string_view what) {
      return std::move(e).context(cat("script-variable row ", i, ": the ", what, " does not decode"));
    };
    ScriptVarRow row;
    RW_TRY_ASSIGN(row.scope, c.u32());
    auto name = WStr::read(c);
    if (!name.ok()) return failed(std::move(name).error(), "name");
    RW_TRY_ASSIGN(std::uint8_t kind, c.u8());
    auto checked = ScriptVarKind::from_byte(kind);
    if (!checked.ok()) return failed(std::move(checked).error(), "type byte");
    RW_TRY_ASSIGN(row.int_value, c.u32());
    auto value = WStr::read(c);
    if (!value.ok()) return failed(std::move(value).error(), "string value");
    row.name = name->text();
    row.name_units = std::move(name->units);
    row.kind = *checked;
    row.text_value = value->text();
    row.text_units = std::move(value->units);
    table.rows.push_back(std::move(row));
  }
  return table;
}

Bytes encode_script_vars(const std::vector<ScriptVarRow>& rows) {
  Bytes out;
  util::put_u32(out, static_cast<std::uint32_t>(rows.size()));
  for (const ScriptVarRow& row : rows) {
    util::put_u32(out, row.scope);
    util::put_units(out, row.name_units);
    util::put_u8(out, row.kind.byte);
    util::put_u32(out, row.int_value);
    // The units read stand for the text as long as they still read as it.
    if (WStr{row.text_units}.text() == row.text_value) {
      util::put_units(out, row.text_units);
    } else {
      util::put_units(out, util::utf16_units(row.text_value));
    }
  }
  return out;
}

ScriptVarRow script_var_row(std::uint32_t scope, std::string_view name, std::uint8_t kind, std::uint32_t int_value,
                            std::string_view text_value) {
  ScriptVarRow row;
  row.scope = scope;
  row.name = std::string(name);
  row.name_units = util::utf16_units(name);
  row.kind = ScriptVarKind{kind};
  row.int_value = int_value;
  row.text_value = std::string(text_value);
  row.text_units = util::utf16_units(text_value);
  return row;
}

namespace scripts {

SaveResult<QuestBook> QuestBook::decode(ByteView payload) {
  if (payload.size() < 4) return SaveGameError::chunk("quest book: no head word");
  if (payload.size() < 8) return SaveGameError::chunk("quest book: no row count");
  QuestBook book;
  book.head = util::u32_at(payload, 0);
  const std::uint32_t count = util::u32_at(payload, 4);
  const std::uint64_t need = 8 + kQuestRowBytes * std::uint64_t{count};
  if (payload.size() != need)
    return SaveGameError::chunk(
        cat("quest book: ", count, " rows need ", need, " bytes, the payload has ", payload.size()));
  book.rows.resize(count);
  std::size_t at = 8;
  for (QuestRow& r : book.rows) {
    r.owner = util::u32_at(payload, at);
    r.quest_id = util::u32_at(payload, at + 4);
    r.state = util::u32_at(payload, at + 8);
    for (std::size_t k = 0; k < 3; ++k) r.extra[k] = util::u16_at(payload, at + 12 + 2 * k);
    at += kQuestRowBytes;
  }
  return book;
}

Bytes QuestBook::encode() const {
  Bytes out;
  out.reserve(8 + kQuestRowBytes * rows.size());
  util::put_u32(out, head);
  util::put_u32(out, static_cast<std::uint32_t>(rows.size()));
  for (const QuestRow& r : rows) {
    util::put_u32(out, r.owner);
    util::put_u32(out, r.quest_id);
    util::put_u32(out, r.state);
    for (std::uint16_t w : r.extra) util::put_u16(out, w);
  }
  return out;
}

}  // namespace scripts
}  // namespace rw_save
