// The game's item, head and race data files, whatever they hold, built into
// an art store's tables. The input is the three files' texts separated by NUL
// bytes. Nothing may crash, hang or grow without bound: each file runs under
// the data files' statement and memory budgets.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rw/data/database.hpp"
#include "rw/io/vfs.hpp"
#include "rw/render/scene/art.hpp"
#include "rw/render/scene/art_tables.hpp"

namespace {

// The three data files, held in memory.
class DataFiles final : public rw_io::vfs::PackageSource {
 public:
  explicit DataFiles(std::vector<std::pair<std::string, std::string>> files) : files_(std::move(files)) {}
  std::string describe() const override { return "fuzz input"; }
  std::vector<Member> entries() const override {
    std::vector<Member> out;
    for (const auto& [name, text] : files_) out.push_back({name, text.size()});
    return out;
  }
  rw_core::Result<std::vector<std::uint8_t>> read(std::string_view name) const override {
    for (const auto& [n, text] : files_) {
      if (n == name) return std::vector<std::uint8_t>(text.begin(), text.end());
    }
    return rw_core::Error(rw_core::ErrorKind::Io, "no such member");
  }

 private:
  std::vector<std::pair<std::string, std::string>> files_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const char* names[] = {"script/sql_item.lua", "script/sql_head.lua", "script/sql_race.lua"};
  std::vector<std::pair<std::string, std::string>> files;
  std::size_t at = 0;
  for (const char* name : names) {
    if (at > input.size()) break;
    const std::size_t end = std::min(input.find('\0', at), input.size());
    files.emplace_back(name, std::string(input.substr(at, end - at)));
    at = end + 1;
  }
  rw_io::vfs::Vfs vfs;
  if (!vfs.add_package("", "fuzz", std::make_shared<DataFiles>(std::move(files))).ok()) return 0;
  if (auto rows = rw_render::art::lua_table(vfs, names[0])) {
    for (const auto& [key, row] : *rows) {
      (void)rw_render::art::field(row, "meshmalecold");
      (void)rw_render::art::number_field(row, "cat");
    }
  }
  (void)rw_render::art::Art::from_vfs(std::move(vfs), rw_data::Database{});
  return 0;
}
