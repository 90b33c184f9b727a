#include "rw/assets/gamedata_modrecord.hpp"

#include <algorithm>

#include "rw/core/text.hpp"
#include "text_util.hpp"

namespace rw_assets::config {

namespace {

std::string text_of(const DesBlock& block, std::string_view key) {
  const DesRecord* r = block.record(key);
  return r != nullptr ? std::string(trim(r->value)) : std::string();
}

std::optional<std::uint32_t> size_of(const DesBlock& block, std::string_view key) {
  const DesRecord* r = block.record(key);
  return r != nullptr ? r->as_u32() : std::nullopt;
}

std::optional<std::string> md5_of(const DesBlock& block, std::string_view key) {
  const DesRecord* r = block.record(key);
  if (r == nullptr) return std::nullopt;
  std::string_view v = trim(r->value);
  while (!v.empty() && v.front() == '"') v.remove_prefix(1);
  while (!v.empty() && v.back() == '"') v.remove_suffix(1);
  const bool hex = v.size() == 32 && std::all_of(v.begin(), v.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
  if (!hex) return std::nullopt;
  return rw_core::ascii_lower(v);
}

}  // namespace

ModRecord read_record(const DesBlock& block) {
  return ModRecord{text_of(block, "Name"),           text_of(block, "Location"), size_of(block, "AssetsSize"),
                   md5_of(block, "AssetsMD5"),       size_of(block, "DataSize"), md5_of(block, "DataMD5")};
}

std::vector<ModRecord> read_records(const DesBlock& list) {
  std::vector<ModRecord> out;
  for (const DesBlock* child : list.children()) out.push_back(read_record(*child));
  return out;
}

}  // namespace rw_assets::config
