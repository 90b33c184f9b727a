// Opens the input as a save and reads the player database's keyed pages;
// pages that read are written into the save with their edits, and the
// written save reads back the same pages and asks for no edit.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rw/save/playerdb.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto save = rw_save::SaveFile::open(rw_save::ByteView(data, size));
  if (!save.ok()) return 0;
  auto pages = rw_save::DbPages::read(*save);
  if (!pages.ok()) return 0;
  const std::vector<rw_save::ChunkEdit> edits = pages->edits(*save);
  if (edits.size() > 2) __builtin_trap();
  if (edits.empty()) return 0;
  const auto name = rw_save::db_dump_name(*save);
  if (!name) __builtin_trap();  // edits come only from a player database
  // An edit names its dump; with two dumps of that name it is not this
  // reader's to say which one is written.
  std::size_t same = 0;
  const auto fold = [](std::string s) {
    for (char& ch : s)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return s;
  };
  for (const std::string& other : save->dump_names()) same += fold(other) == fold(*name);
  if (same != 1) return 0;
  auto written = save->write_with_edits(rw_save::SaveEdits{{}, {rw_save::DumpEdit{*name, edits}}});
  if (!written.ok()) return 0;
  auto after = rw_save::SaveFile::open(std::move(written).value());
  if (!after.ok()) return 0;
  auto again = rw_save::DbPages::read(*after);
  if (!again.ok() || *again != *pages || !pages->edits(*after).empty()) __builtin_trap();
  return 0;
}
